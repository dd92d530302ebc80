// Resource files on sidecar forks: the calls and their statuses, the chain of open files, and
// what a read-only folder or sidecar, a full disk and a failed write leave behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CustomIcons.h"
#include "ResourceManager.h"
#include "tests/platform/appledouble/ForkFixtures.h"

namespace {

using namespace forktest;

// The caller owns the handle until AddResource accepts it; from then on it belongs to the resource
// file, and closing the file frees it. A refused AddResource leaves it with the caller.
Handle HandleOf(const std::string& text) {
  Handle h = NewHandle(Size(text.size()));
  if (h && !text.empty()) std::memcpy(*h, text.data(), text.size());
  return h;
}

// A null handle gives a marker text, so a missing resource fails the comparison with a readable
// message instead of a crash.
std::string TextOf(Handle h) { return h ? std::string(*h, size_t(GetHandleSize(h))) : "<none>"; }

class ResourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    handles_ = platform::LiveHandleCount();
    descriptors_ = OpenDescriptorCount();
  }
  void TearDown() override {
    EXPECT_EQ(OpenDescriptorCount(), descriptors_);
    EXPECT_EQ(platform::OpenResourceFileCount(), 0);
    EXPECT_EQ(platform::LiveHandleCount(), handles_);
  }
  // A fork holding TEXT 128 "first" in file.txt, written by this Resource Manager.
  void MakeFork(const std::string& name, const std::string& text = "first") {
    const FSSpec spec = dir_.Spec(name);
    FSpCreateResFile(&spec, FourCC("ttxt"), FourCC("TEXT"), 0);
    // dupFNErr is accepted because the file may already have a fork, as when
    // CreateAddReadBackRemoveAndCount has made an empty one first.
    ASSERT_TRUE(ResError() == noErr || ResError() == dupFNErr) << ResError();
    const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_GT(file, 0);
    AddResource(HandleOf(text), FourCC("TEXT"), 128,
                reinterpret_cast<const unsigned char*>("\4Icon"));
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(file);
    ASSERT_EQ(ResError(), noErr);
  }
  ForkFolder dir_;
  long handles_ = 0, descriptors_ = 0;
};

TEST_F(ResourceFiles, CreateAddReadBackRemoveAndCount) {
  const FSSpec spec = dir_.Spec("new.txt");  // missing: made with its type and creator
  FSpCreateResFile(&spec, FourCC("ttxt"), FourCC("TEXT"), 0);
  ASSERT_EQ(ResError(), noErr);
  ASSERT_TRUE(Exists(dir_.Path("new.txt")));
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, FourCC("TEXT"));
  EXPECT_EQ(info.fdCreator, FourCC("ttxt"));
  FSpCreateResFile(&spec, 0, 0, 0);
  EXPECT_EQ(ResError(), dupFNErr);  // an empty map is a fork
  MakeFork("new.txt");

  const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
  ASSERT_GT(file, 0);
  EXPECT_EQ(CurResFile(), file);
  EXPECT_EQ(Count1Types(), 1);
  Handle text = GetResource(FourCC("TEXT"), 128);
  EXPECT_EQ(TextOf(text), "first");
  EXPECT_EQ(GetResource(FourCC("TEXT"), 128), text);  // loaded once
  EXPECT_EQ(GetResource(FourCC("TEXT"), 129), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  AddResource(text, FourCC("TEXT"), 130, nullptr);  // owned already
  EXPECT_EQ(ResError(), addResFailed);
  Handle other = HandleOf("second");
  // The refusal leaves other with the test, which can then add it under a different type and id.
  AddResource(other, FourCC("TEXT"), 128, nullptr);  // the id is taken
  EXPECT_EQ(ResError(), addResFailed);
  AddResource(other, FourCC("icns"), kCustomIconResource,
              reinterpret_cast<const unsigned char*>(""));
  ASSERT_EQ(ResError(), noErr);
  EXPECT_EQ(Count1Types(), 2);
  // Removing detaches the handle without freeing it, so the test has to dispose it below. A second
  // removal finds that it is no longer a resource and fails.
  RemoveResource(text);
  ASSERT_EQ(ResError(), noErr);
  RemoveResource(text);
  EXPECT_EQ(ResError(), rmvResFailed);
  DisposeHandle(text);
  EXPECT_EQ(Count1Types(), 1);
  // Closing writes the changes out, and reopening below reads them back: TEXT 128 gone, the icns
  // resource present.
  CloseResFile(file);
  ASSERT_EQ(ResError(), noErr);
  CloseResFile(file);
  EXPECT_EQ(ResError(), resFNotFound);

  const ResFileRefNum again = FSpOpenResFile(&spec, fsRdPerm);
  ASSERT_GT(again, 0);
  EXPECT_EQ(Get1Resource(FourCC("TEXT"), 128), nullptr);
  EXPECT_EQ(TextOf(Get1Resource(FourCC("icns"), kCustomIconResource)), "second");
  Handle refused = HandleOf("x");
  AddResource(refused, FourCC("TEXT"), 1, nullptr);  // read-only: refused, not taken
  EXPECT_EQ(ResError(), addResFailed);
  CloseResFile(again);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_TRUE(platform::IsLiveHandle(refused));
  DisposeHandle(refused);
}

TEST_F(ResourceFiles, GetResourceSearchesTheChainAndGet1ResourceOnlyTheCurrentFile) {
  MakeFork("file.txt", "older");
  dir_.AddFile("b.txt");
  MakeFork("b.txt", "newer");
  const FSSpec a = dir_.Spec("file.txt"), b = dir_.Spec("b.txt");
  const ResFileRefNum first = FSpOpenResFile(&a, fsRdPerm);
  const ResFileRefNum second = FSpOpenResFile(&b, fsRdPerm);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(CurResFile(), second);
  // The search starts at the current file, the one opened last, so b.txt answers before file.txt
  // although both hold TEXT 128.
  EXPECT_EQ(TextOf(GetResource(FourCC("TEXT"), 128)), "newer");
  UseResFile(first);
  EXPECT_EQ(TextOf(Get1Resource(FourCC("TEXT"), 128)), "older");
  UseResFile(4242);
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(CurResFile(), first);
  // Closing the current file makes the other open one current; with none left, counting types
  // gives 0 and resFNotFound.
  CloseResFile(first);
  EXPECT_EQ(CurResFile(), second);
  CloseResFile(second);
  EXPECT_EQ(Count1Types(), 0);
  EXPECT_EQ(ResError(), resFNotFound);

  const FSSpec none = dir_.Spec("none.txt");
  dir_.AddFile("none.txt");
  // With a valid permission the missing fork gives eofErr; 9 is not a valid one and gives paramErr
  // on the same file.
  EXPECT_EQ(FSpOpenResFile(&none, fsRdWrPerm), -1);
  EXPECT_EQ(ResError(), eofErr);
  EXPECT_EQ(FSpOpenResFile(&none, 9), -1);
  EXPECT_EQ(ResError(), paramErr);
}

TEST_F(ResourceFiles, CustomIconFamilyNeedsTheFlagAndTheResource) {
  const std::string path = dir_.Path("file.txt");
  IconFamilyHandle family = nullptr;
  EXPECT_EQ(platform::CopyCustomIconFamily(path.c_str(), &family), resNotFound);  // no sidecar
  MakeFork("file.txt");
  EXPECT_EQ(platform::CopyCustomIconFamily(path.c_str(), &family), resNotFound);  // no 'icns'
  const FSSpec spec = dir_.Spec("file.txt");
  const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
  // The text contains zero bytes, so its length of 8 is passed explicitly; otherwise the string
  // would end after icns. The last four bytes are a big-endian 8, the length of the whole family.
  AddResource(HandleOf(std::string("icns\0\0\0\x08", 8)), FourCC("icns"), kCustomIconResource,
              nullptr);
  CloseResFile(file);
  EXPECT_EQ(platform::CopyCustomIconFamily(path.c_str(), &family), resNotFound);  // no flag
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  // Read, set one bit, write back: the type, creator and other flags stay as they were.
  info.fdFlags |= kHasCustomIcon;
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  ASSERT_EQ(platform::CopyCustomIconFamily(path.c_str(), &family), noErr);
  EXPECT_EQ(TextOf(family), std::string("icns\0\0\0\x08", 8));
  // The family is the caller's own and not tied to an open resource file; left undisposed, it
  // would fail the handle count in TearDown.
  DisposeHandle(family);
  EXPECT_EQ(platform::CopyCustomIconFamily(dir_.folder().c_str(), &family), fnfErr);
}

// Keeps what the sidecar holds now, to compare after a failed change.
struct SidecarSnapshot {
  explicit SidecarSnapshot(const std::string& path) : path(path), bytes(ReadBytes(path)) {}
  bool Unchanged() const { return ReadBytes(path) == bytes; }
  std::string path;
  Bytes bytes;
};

bool NoTemporaryFilesIn(const std::string& folder) {
  bool none = true;
  if (DIR* dir = opendir(folder.c_str())) {
    // rfind with a start of 0 can match only at the beginning, so a result other than 0 means the
    // name lacks the prefix.
    while (dirent* entry = readdir(dir))
      none = none && std::string(entry->d_name).rfind(".sidecar-", 0) != 0;
    closedir(dir);
  }
  return none;
}

TEST_F(ResourceFiles, ReadOnlyFolderOrSidecarGivesAStatusAndKeepsTheSidecar) {
  MakeFork("file.txt");
  const FSSpec spec = dir_.Spec("file.txt");
  const SidecarSnapshot before(dir_.SidecarOf("file.txt"));
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  info.fdFlags = kHasCustomIcon;

  // The folder is still writable at this point, so a new sidecar could be put in place of the
  // read-only one; the calls must refuse all the same.
  ASSERT_EQ(::chmod(dir_.SidecarOf("file.txt").c_str(), 0444), 0);
  EXPECT_EQ(FSpOpenResFile(&spec, fsRdWrPerm), -1);
  EXPECT_EQ(ResError(), permErr);
  EXPECT_EQ(FSpSetFInfo(&spec, &info), permErr);
  const ResFileRefNum reading = FSpOpenResFile(&spec, fsRdPerm);  // reading is allowed
  EXPECT_GT(reading, 0);
  CloseResFile(reading);
  EXPECT_TRUE(before.Unchanged());
  ASSERT_EQ(::chmod(dir_.SidecarOf("file.txt").c_str(), 0644), 0);

  ASSERT_EQ(::chmod(dir_.folder().c_str(), 0555), 0);
  EXPECT_EQ(FSpOpenResFile(&spec, fsRdWrPerm), -1);
  EXPECT_EQ(ResError(), permErr);
  EXPECT_EQ(FSpSetFInfo(&spec, &info), permErr);
  SInt16 fork = 0;
  EXPECT_EQ(FSpOpenRF(&spec, fsRdWrPerm, &fork), permErr);
  // Restored before the checks, because files cannot be removed from a folder without write
  // permission on it.
  ASSERT_EQ(::chmod(dir_.folder().c_str(), 0755), 0);
  EXPECT_TRUE(before.Unchanged());
  EXPECT_TRUE(NoTemporaryFilesIn(dir_.folder()));
}

TEST_F(ResourceFiles, AFailedWriteOnClosingGivesItsStatusAndKeepsTheOldFork) {
  MakeFork("file.txt");
  const FSSpec spec = dir_.Spec("file.txt");
  const SidecarSnapshot before(dir_.SidecarOf("file.txt"));
  const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
  ASSERT_GT(file, 0);
  AddResource(HandleOf("new"), FourCC("TEXT"), 200, nullptr);
  // Armed only after the fork has been made and opened, so that the failure falls on the write
  // done by CloseResFile. The file must still end up closed, as TearDown expects none open.
  platform::FailSidecarWriteAfter(1, ioErr);
  CloseResFile(file);
  EXPECT_EQ(ResError(), ioErr);
  EXPECT_TRUE(before.Unchanged());
}

// The size limit stands in for a full disk; it runs in a child so the limit ends with it.
TEST_F(ResourceFiles, AFullDiskGivesDiskFullAndKeepsTheOldSidecar) {
  MakeFork("file.txt");
  const FSSpec spec = dir_.Spec("file.txt");
  const SidecarSnapshot before(dir_.SidecarOf("file.txt"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
  // ignored the write fails with an error instead, and that must come out as dskFulErr.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 64 KiB leaves room for the small fork made above but not for the 200 KiB resource.
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
    // _exit skips destructors and GoogleTest's teardown, so the child cannot clear away the folder
    // the parent still checks. Status 2 means the open failed, 1 that closing gave some other
    // result.
    if (file <= 0) ::_exit(2);
    AddResource(HandleOf(std::string(200 * 1024, 'x')), FourCC("TEXT"), 200, nullptr);
    CloseResFile(file);
    ::_exit(ResError() == dskFulErr ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see dskFulErr";
  EXPECT_TRUE(before.Unchanged());
  EXPECT_TRUE(NoTemporaryFilesIn(dir_.folder()));
}

}  // namespace
