// Process list, alias records and Apple events delivered to stand-in processes.
#include <gtest/gtest.h>

#include "AliasManager.h"
#include "AppleEvents.h"
#include "MemoryManager.h"
#include "tests/platform/appledouble/ForkFixtures.h"

namespace {

// Notes the descriptor and handle counts before each test and expects the same numbers afterwards,
// so a test that leaks either one fails even if its own checks pass.
class StandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    descs_ = platform::LiveAEDescCount();
    handles_ = platform::LiveHandleCount();
  }
  void TearDown() override {
    platform::StopAllStandInProcesses();
    platform::FailAppleEventCallAfter(0, noErr);
    EXPECT_EQ(platform::LiveAEDescCount(), descs_);
    EXPECT_EQ(platform::LiveHandleCount(), handles_);
  }
  long descs_ = 0, handles_ = 0;
};

// Types and signatures of the processes in list order.
std::vector<std::pair<OSType, OSType>> ProcessList(OSErr* end) {
  // Walks the list from kNoProcess, with GetNextProcess advancing the serial number in place. The
  // status that ended the walk is left in *end and is procNotFound after a complete one. If the
  // details of a process cannot be read, *end stays noErr, so callers that check it notice the
  // short list.
  std::vector<std::pair<OSType, OSType>> list;
  ProcessSerialNumber psn{0, kNoProcess};
  while ((*end = GetNextProcess(&psn)) == noErr) {
    ProcessInfoRec info{};
    unsigned char name[32];
    // The caller states the size of the record and supplies the name buffer, which has room for a
    // length byte and 31 characters.
    info.processInfoLength = sizeof info;
    info.processName = name;
    if (GetProcessInformation(&psn, &info) != noErr) break;
    list.emplace_back(info.processType, info.processSignature);
  }
  return list;
}

TEST_F(StandIns, TheProcessListIsThisProcessAndTheStandInsRunning) {
  OSErr end = noErr;
  EXPECT_EQ(ProcessList(&end).size(), 1u);
  EXPECT_EQ(end, procNotFound);
  const ProcessSerialNumber finder = platform::StartFinderStandIn();
  const auto list = ProcessList(&end);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], std::make_pair(OSType(FourCC("FNDR")), OSType(FourCC("MACS"))));
  EXPECT_EQ(end, procNotFound);

  ProcessInfoRec info{};
  // The process is still running, so the paramErr comes from the length and not from the serial
  // number. With the full size, further down, the same record gets as far as procNotFound.
  info.processInfoLength = 56;
  EXPECT_EQ(GetProcessInformation(&finder, &info), paramErr);
  EXPECT_TRUE(platform::StopStandInProcess(finder));
  EXPECT_FALSE(platform::StopStandInProcess(finder));
  info.processInfoLength = sizeof info;
  EXPECT_EQ(GetProcessInformation(&finder, &info), procNotFound);
  // GetNextProcess writes to its argument, so it gets a copy. Starting from a process that has
  // ended is paramErr, which callers can tell from the procNotFound at the end of the list.
  ProcessSerialNumber stale = finder;
  EXPECT_EQ(GetNextProcess(&stale), paramErr);
}

TEST_F(StandIns, AliasRecordsNameTheirItem) {
  forktest::ForkFolder dir;
  const FSSpec spec = dir.Spec("file.txt");
  AliasHandle alias = nullptr;
  ASSERT_EQ(NewAlias(nullptr, &spec, &alias), noErr);
  Handle h = reinterpret_cast<Handle>(alias);
  std::string path;
  ASSERT_TRUE(platform::PathFromAliasRecord(*h, size_t(GetHandleSize(h)), path));
  EXPECT_EQ(path, dir.Path("file.txt"));
  // A record one byte short of its real size has to be refused and not read past its end.
  EXPECT_FALSE(platform::PathFromAliasRecord(*h, size_t(GetHandleSize(h)) - 1, path));
  DisposeHandle(h);
  const FSSpec missing = dir.Spec("missing");
  EXPECT_EQ(NewAlias(nullptr, &missing, &alias), fnfErr);
  // The variable still held the handle disposed of above, so the null was written by the failing
  // call.
  EXPECT_EQ(alias, nullptr);
}

// Builds the event in steps, each run only while err is noErr, and returns the first error. All
// four descriptors start as null ones, so the disposals can run on every path, and their results
// are dropped so that they cannot hide that error.
OSErr SendUpdate(const ProcessSerialNumber& to, const std::string& alias) {
  AEDesc target{typeNull, nullptr}, event{typeNull, nullptr}, object{typeNull, nullptr},
      reply{typeNull, nullptr};
  OSErr err = AECreateDesc(typeProcessSerialNumber, &to, sizeof to, &target);
  if (err == noErr)
    err = AECreateAppleEvent(FourCC("fndr"), FourCC("fupd"), &target, kAutoGenerateReturnID,
                             kAnyTransactionID, &event);
  // The event is addressed by now, so the target descriptor is not needed for the later steps.
  AEDisposeDesc(&target);
  if (err == noErr) err = AECreateDesc(typeAlias, alias.data(), Size(alias.size()), &object);
  if (err == noErr) err = AEPutParamDesc(&event, keyDirectObject, &object);
  AEDisposeDesc(&object);
  if (err == noErr)
    err = AESend(&event, &reply, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
  AEDisposeDesc(&reply);
  AEDisposeDesc(&event);
  return err;
}

TEST_F(StandIns, EventsReachTheStandInThatKeepsThem) {
  const ProcessSerialNumber finder = platform::StartFinderStandIn();
  ASSERT_EQ(SendUpdate(finder, "an alias"), noErr);
  const auto events = platform::EventsReceivedBy(finder);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].eventClass, FourCC("fndr"));
  EXPECT_EQ(events[0].eventID, FourCC("fupd"));
  // The constant only asks for an id to be made up. The event that arrives must carry a real one.
  EXPECT_NE(events[0].returnID, kAutoGenerateReturnID);
  EXPECT_EQ(events[0].sendMode, kAENoReply);
  EXPECT_EQ(events[0].timeOut, kNoTimeOut);
  ASSERT_EQ(events[0].parameters.count(keyDirectObject), 1u);
  const auto& object = events[0].parameters.at(keyDirectObject);
  EXPECT_EQ(object.first, typeAlias);
  // The bytes arrive as they were sent. They are plain text under typeAlias, so nothing on the way
  // can have insisted on a real alias record.
  EXPECT_EQ(std::string(object.second.begin(), object.second.end()), "an alias");

  platform::StopStandInProcess(finder);
  EXPECT_EQ(SendUpdate(finder, "x"), procNotFound);
}

TEST_F(StandIns, EveryInjectedFailureGivesItsStatusAndLeavesNoDescriptor) {
  const ProcessSerialNumber finder = platform::StartFinderStandIn();
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    platform::FailAppleEventCallAfter(n, -1712);
    EXPECT_EQ(SendUpdate(finder, "x"), -1712);
    // Checking in each round ties a leaked descriptor to the call that failed, where TearDown
    // could only report the sum.
    EXPECT_EQ(platform::LiveAEDescCount(), descs_);
  }
  EXPECT_TRUE(platform::EventsReceivedBy(finder).empty());
}

TEST_F(StandIns, DescriptorsAreCheckedAndResetWhenDisposed) {
  AEDesc desc{typeNull, nullptr};
  ASSERT_EQ(AECreateDesc(FourCC("TEXT"), "abc", 3, &desc), noErr);
  // This copies the struct and not the data: both variables name one descriptor, so the live count
  // rises by one. Disposing through desc resets desc only and leaves copy stale.
  AEDesc copy = desc;
  EXPECT_EQ(platform::LiveAEDescCount(), descs_ + 1);
  ASSERT_EQ(AEDisposeDesc(&desc), noErr);
  EXPECT_EQ(desc.descriptorType, typeNull);
  EXPECT_EQ(desc.dataHandle, nullptr);
  EXPECT_EQ(AEDisposeDesc(&copy), errAENotAEDesc);  // stale
  AEDesc event{typeNull, nullptr};
  EXPECT_EQ(AECreateAppleEvent(FourCC("fndr"), FourCC("fupd"), &copy, -1, 0, &event),
            errAENotAEDesc);
  ASSERT_EQ(AECreateDesc(FourCC("TEXT"), "abc", 3, &desc), noErr);
  // This descriptor is live, but TEXT is not a type that can address an event, so the error
  // differs from the one for the stale copy.
  EXPECT_EQ(AECreateAppleEvent(FourCC("fndr"), FourCC("fupd"), &desc, -1, 0, &event),
            errAEWrongDataType);
  // Parameters can only be put into an event, and desc is a plain descriptor.
  EXPECT_EQ(AEPutParamDesc(&desc, keyDirectObject, &desc), errAENotAEDesc);
  EXPECT_EQ(AECreateDesc(FourCC("TEXT"), nullptr, 3, &event), paramErr);
  AEDisposeDesc(&desc);
}

}  // namespace
