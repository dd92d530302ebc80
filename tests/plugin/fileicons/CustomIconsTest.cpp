// AddCustomIconQOX, RemoveCustomIconFromFileQOX and FinderUpdateQOX on files in a scratch
// folder: what the fork and the Finder flags hold afterwards, the Finder's event and the folder
// notification, and every status on the way.
#include "tests/plugin/fileicons/CustomIconTesting.h"

#include "AliasManager.h"
#include "AppleEvents.h"

namespace {

using namespace customicontest;
using testsupport::Filled;

const Bytes kIcon(8, 1), kMask(8, 2);  // contents do not matter to the fork

// Three old-style members and one 32-bit member, so the compat tests can see which of them get
// resources of their own. The sizes follow the formats: 'ICN#' is 32 x 32 one-bit pixels plus a
// mask, 128 + 128 = 256 bytes, and 'icl8' is 32 x 32 bytes, 1024.
Value ClassicFamily(CustomIconTest& t) {
  return t.Family({{FourCC("ICN#"), Filled(256, 0x0F)}, {FourCC("icl8"), Filled(1024, 7)},
                   {FourCC("ics#"), Filled(64, 0xF0)}, {FourCC("il32"), Filled(4096, 9)}});
}

TEST_F(CustomIconTest, ANilFamilyGivesMinusOneAndLeavesTheFileAlone) {
  EXPECT_EQ(Add(dir_.Path("file.txt"), Value(), true), -1);
  EXPECT_FALSE(forktest::Exists(dir_.SidecarOf("file.txt")));
  EXPECT_TRUE(platform::TakeFileNotifications().empty());
}

TEST_F(CustomIconTest, AFileWithoutForkGetsOneWithItsOwnCreatorAndType) {
  // The inited flag is set beforehand so that the exact comparison of the flags below proves it
  // was cleared.
  SetInfo("file.txt", FInfo{FourCC("TEXT"), FourCC("ttxt"), kHasBeenInited, {0, 0}, 0});
  Value family = ClassicFamily(*this);
  ASSERT_EQ(Add(dir_.Path("file.txt"), family, false), 0);

  platform::resources::ResourceFork fork;
  ASSERT_TRUE(ForkOf("file.txt", &fork));
  ASSERT_EQ(Listing(fork), std::vector<std::string>{"icns -16455"});
  EXPECT_EQ(fork.resources[0].data, FamilyBytes(family));
  const FInfo info = InfoOf("file.txt");
  EXPECT_EQ(info.fdType, FourCC("TEXT"));
  EXPECT_EQ(info.fdCreator, FourCC("ttxt"));
  EXPECT_EQ(info.fdFlags, kHasCustomIcon);  // inited cleared, so the Finder looks again

  IconFamilyHandle read = nullptr;
  // Reads the icon back by path, apart from the fork parser used above. The handle belongs to the
  // caller, who disposes of it.
  ASSERT_EQ(platform::CopyCustomIconFamily(dir_.Path("file.txt").c_str(), &read), noErr);
  EXPECT_EQ(Bytes(*read, *read + GetHandleSize(read)), FamilyBytes(family));
  DisposeHandle(read);
}

TEST_F(CustomIconTest, AnExistingIconIsReplacedAndOtherResourcesStay) {
  {
    const FSSpec spec = dir_.Spec("file.txt");
    FSpCreateResFile(&spec, 0, 0, 0);
    const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_GT(file, 0);
    Handle text = NewHandle(3), old = NewHandle(5);
    // From here the handles belong to the open resource file, which is why the test does not
    // dispose of them.
    AddResource(text, FourCC("TEXT"), 128, nullptr);
    AddResource(old, FourCC("icns"), -16455, nullptr);
    CloseResFile(file);
    // ResError gives the status of the last Resource Manager call, here the close that writes the
    // fork.
    ASSERT_EQ(ResError(), noErr);
  }
  Value family = Family({{FourCC("is32"), Filled(768, 3)}, {FourCC("s8mk"), Filled(256, 255)}});
  ASSERT_EQ(Add(dir_.Path("file.txt"), family, false), 0);
  platform::resources::ResourceFork fork;
  ASSERT_TRUE(ForkOf("file.txt", &fork));
  // One 'icns' is left, not two, and it stands after the resource that was kept, so index 1 below
  // is the new icon.
  EXPECT_EQ(Listing(fork), (std::vector<std::string>{"TEXT 128", "icns -16455"}));
  EXPECT_EQ(fork.resources[1].data, FamilyBytes(family));
}

TEST_F(CustomIconTest, CompatWritesTheOldStyleMembersTheFamilyHas) {
  ASSERT_EQ(Add(dir_.Path("file.txt"), ClassicFamily(*this), true), 0);
  platform::resources::ResourceFork fork;
  ASSERT_TRUE(ForkOf("file.txt", &fork));
  // 'il32' gets no resource of its own; it is found inside 'icns' alone. The old-style resources
  // share the icon's id and carry a name, which 'icns' does not.
  EXPECT_EQ(Listing(fork), (std::vector<std::string>{"icns -16455", "icl8 -16455 Icon",
                                                     "ICN# -16455 Icon", "ics# -16455 Icon"}));
  EXPECT_EQ(fork.resources[1].data, Filled(1024, 7));

  // Only 32-bit members: nothing beside 'icns'.
  dir_.AddFile("modern.png");
  Value modern = Family({{FourCC("is32"), Filled(768, 3)}, {FourCC("s8mk"), Filled(256, 255)},
                         {FourCC("il32"), Filled(3072, 4)}, {FourCC("l8mk"), Filled(1024, 255)}});
  ASSERT_EQ(Add(dir_.Path("modern.png"), modern, true), 0);
  ASSERT_TRUE(ForkOf("modern.png", &fork));
  EXPECT_EQ(Listing(fork), std::vector<std::string>{"icns -16455"});
}

// The mended fault: an item whose Finder information cannot be read used to give 0 though
// nothing was written.
TEST_F(CustomIconTest, FinderInformationThatCannotBeReadIsAFailureAndChangesNothing) {
  // A folder has no file Finder information, so the read fails before a fork is made and no
  // sidecar may appear.
  ASSERT_EQ(::mkdir(dir_.Path("folder").c_str(), 0755), 0);
  EXPECT_EQ(Add(dir_.Path("folder"), ClassicFamily(*this), false), fnfErr);
  EXPECT_FALSE(forktest::Exists(dir_.SidecarOf("folder")));

  const Bytes damaged =
      forktest::ReadBytes(forktest::FixtureDir() + "/malformed/sidecar-entries-overlap.bin");
  forktest::WriteBytes(dir_.SidecarOf("file.txt"), damaged);
  EXPECT_EQ(Add(dir_.Path("file.txt"), ClassicFamily(*this), false), ioErr);
  // The damaged sidecar must come through byte for byte: the failure has to come before any write.
  EXPECT_EQ(forktest::ReadBytes(dir_.SidecarOf("file.txt")), damaged);
  EXPECT_TRUE(platform::TakeFileNotifications().empty());
}

TEST_F(CustomIconTest, ItemsWithoutAnFSSpecGiveMinusOne) {
  host().Withhold("REALFSSpecFromFolderItem");  // before the plug-in first looks it up
  EXPECT_EQ(FinderUpdate(dir_.Path("file.txt")), -1);
  host().Offer("REALFSSpecFromFolderItem");
  EXPECT_EQ(Add(dir_.Path("no folder/file"), ClassicFamily(*this), false), -1);
  EXPECT_EQ(Remove(dir_.Path("no folder/file")), -1);
  EXPECT_EQ(FinderUpdate(dir_.Path("no folder/file")), -1);
  // A file not made yet has an FSSpec but no FSRef.
  EXPECT_EQ(FinderUpdate(dir_.Path("missing")), fnfErr);
  EXPECT_TRUE(platform::TakeFileNotifications().empty());
}

TEST_F(CustomIconTest, RemovingTheOnlyResourcesEmptiesTheForkAndClearsTheFlag) {
  ASSERT_EQ(Add(dir_.Path("file.txt"), ClassicFamily(*this), true), 0);
  FInfo info = InfoOf("file.txt");
  // Of the three flags now set, removal must clear the custom icon and inited flags and leave the
  // stationery flag.
  info.fdFlags |= kHasBeenInited | kIsStationery;
  SetInfo("file.txt", info);
  ASSERT_GT(ForkLength("file.txt"), 0u);
  // The status is that of the Finder update at the end. The removal itself is done by then, as the
  // checks below show.
  EXPECT_EQ(Remove(dir_.Path("file.txt")), procNotFound);  // no Finder running
  EXPECT_EQ(ForkLength("file.txt"), 0u);
  EXPECT_EQ(InfoOf("file.txt").fdFlags, kIsStationery);
}

TEST_F(CustomIconTest, RemovingKeepsOtherResourcesAndAForkWithoutIconsKeepsItsLength) {
  const FSSpec spec = dir_.Spec("file.txt");
  FSpCreateResFile(&spec, 0, 0, 0);
  ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
  // The file just opened is the current one, so the resource goes into it.
  AddResource(NewHandleClear(40), FourCC("TEXT"), 128, nullptr);
  CloseResFile(file);
  const size_t length = ForkLength("file.txt");
  EXPECT_EQ(Remove(dir_.Path("file.txt")), procNotFound);
  // With no icon to take out, the resource stays and the fork keeps its size.
  EXPECT_EQ(ForkLength("file.txt"), length);

  ASSERT_EQ(Add(dir_.Path("file.txt"), ClassicFamily(*this), true), 0);
  EXPECT_EQ(Remove(dir_.Path("file.txt")), procNotFound);
  platform::resources::ResourceFork fork;
  ASSERT_TRUE(ForkOf("file.txt", &fork));
  EXPECT_EQ(Listing(fork), std::vector<std::string>{"TEXT 128"});
  // Adding four icon resources and removing them again brings the fork back to the length it had
  // with the text alone, so no space stays behind.
  EXPECT_EQ(ForkLength("file.txt"), length);
  EXPECT_EQ(InfoOf("file.txt").fdFlags & kHasCustomIcon, 0);
}

TEST_F(CustomIconTest, RemovingFromAFileWithoutForkGivesMinusTwenty) {
  // There is no fork to open, and removal must not create one: the status comes back and no
  // sidecar appears.
  EXPECT_EQ(Remove(dir_.Path("file.txt")), -20);
  EXPECT_FALSE(forktest::Exists(dir_.SidecarOf("file.txt")));
}

TEST_F(CustomIconTest, TheFinderGetsAnUpdateNamingTheItemAndTheFolderIsNotified) {
  const ProcessSerialNumber finder = platform::StartFinderStandIn();
  ASSERT_EQ(Add(dir_.Path("file.txt"), ClassicFamily(*this), false), 0);
  EXPECT_EQ(FinderUpdate(dir_.Path("file.txt")), 0);

  const auto events = platform::EventsReceivedBy(finder);
  // One event from adding the icon and one from the explicit update; the notifications below come
  // in the same two.
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    EXPECT_EQ(event.eventClass, FourCC("fndr"));
    EXPECT_EQ(event.eventID, FourCC("fupd"));
    EXPECT_EQ(event.sendMode, kAENoReply);
    EXPECT_EQ(event.priority, kAENormalPriority);
    EXPECT_EQ(event.timeOut, kNoTimeOut);
    EXPECT_EQ(event.transactionID, kAnyTransactionID);
    // Asserted before the parameter is fetched, because at() throws when the key is missing.
    ASSERT_EQ(event.parameters.count(keyDirectObject), 1u);
    const auto& object = event.parameters.at(keyDirectObject);
    EXPECT_EQ(object.first, typeAlias);
    std::string named;
    // The event names the file by an alias record, so the record is resolved back to a path to
    // compare.
    ASSERT_TRUE(platform::PathFromAliasRecord(object.second.data(), object.second.size(), named));
    EXPECT_EQ(named, dir_.Path("file.txt"));
  }
  const auto notes = platform::TakeFileNotifications();
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].path, dir_.folder());
  EXPECT_EQ(notes[0].message, kFNDirectoryModifiedMessage);
  EXPECT_EQ(notes[0].flags, 0u);
}

TEST_F(CustomIconTest, FinderUpdateWithoutAFinderGivesTheSearchStatusAfterNotifying) {
  // Another process of the Finder's type but not its signature is passed over.
  platform::StartStandInProcess("other", FourCC("FNDR"), FourCC("XXXX"));
  // The notification goes out before the Finder is searched for, so one is found below although
  // the call reports a failure.
  EXPECT_EQ(FinderUpdate(dir_.Path("file.txt")), procNotFound);
  const auto notes = platform::TakeFileNotifications();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].path, dir_.folder());
  // Adding does not report the Finder's absence.
  EXPECT_EQ(Add(dir_.Path("file.txt"), ClassicFamily(*this), false), 0);
}

TEST_F(CustomIconTest, EachFailingStepOfTheFinderUpdateGivesItsStatusWithoutLeaks) {
  // The Finder must be running, or the search would end the update before the calls that are made
  // to fail.
  const ProcessSerialNumber finder = platform::StartFinderStandIn();
  // Each round makes a later Apple Event call fail, from the first to the fourth, and expects that
  // call's status to come back unchanged. TearDown checks that no descriptor stayed open.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    platform::FailAppleEventCallAfter(n, -1712);
    EXPECT_EQ(FinderUpdate(dir_.Path("file.txt")), -1712);
  }
  platform::FailHandleAllocationAfter(1);  // the alias record
  EXPECT_EQ(FinderUpdate(dir_.Path("file.txt")), memFullErr);
  // None of the five failed updates may have delivered an event.
  EXPECT_TRUE(platform::EventsReceivedBy(finder).empty());
}

TEST_F(CustomIconTest, FailuresWhileWritingGiveTheirStatusAndNoFlag) {
  Value family = ClassicFamily(*this);
  platform::FailHandleAllocationAfter(1);  // the copy of the family
  EXPECT_EQ(Add(dir_.Path("file.txt"), family, false), memFullErr);
  // The flag is set after the icon is written, so a failure before that leaves the flags at zero
  // and the Finder is not told of an icon that is not there.
  EXPECT_EQ(InfoOf("file.txt").fdFlags, 0);

  dir_.AddFile("b.txt");
  platform::FailSidecarWriteAfter(2, ioErr);  // the fork made, then its write on closing
  EXPECT_EQ(Add(dir_.Path("b.txt"), family, false), ioErr);
  EXPECT_EQ(InfoOf("b.txt").fdFlags, 0);
  platform::resources::ResourceFork fork;
  ASSERT_TRUE(ForkOf("b.txt", &fork));
  // The first write made an empty fork and the second one, which would have stored the icon,
  // failed. The empty fork stays.
  EXPECT_TRUE(fork.resources.empty());

  // The same count now hits a later step: the fork already exists, so the first write is the one
  // on closing and the second is the Finder information.
  platform::FailSidecarWriteAfter(2, dskFulErr);  // the Finder information
  EXPECT_EQ(Add(dir_.Path("b.txt"), family, false), dskFulErr);
  EXPECT_EQ(InfoOf("b.txt").fdFlags, 0);
  // None of the three failed attempts may announce a change to the folder.
  EXPECT_TRUE(platform::TakeFileNotifications().empty());
}

TEST_F(CustomIconTest, ReadOnlyFolderAndSidecarGiveAStatusAndKeepTheOldSidecar) {
  ASSERT_EQ(Add(dir_.Path("file.txt"), ClassicFamily(*this), false), 0);
  const Bytes before = forktest::ReadBytes(dir_.SidecarOf("file.txt"));
  Value other = Family({{FourCC("is32"), Filled(768, 3)}});
  ASSERT_EQ(::chmod(dir_.SidecarOf("file.txt").c_str(), 0444), 0);
  // The sidecar cannot be opened for writing, so both adding and removing stop before they change
  // anything.
  EXPECT_EQ(Add(dir_.Path("file.txt"), other, false), -20);
  EXPECT_EQ(Remove(dir_.Path("file.txt")), -20);
  ASSERT_EQ(::chmod(dir_.SidecarOf("file.txt").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir_.folder().c_str(), 0555), 0);
  // Here the sidecar itself is writable again and the folder is not, which is refused with the
  // same status.
  EXPECT_EQ(Add(dir_.Path("file.txt"), other, false), -20);
  dir_.AddFile("c.txt");  // before the folder locks, below: no fork to create
  ASSERT_EQ(::chmod(dir_.folder().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir_.folder().c_str(), 0555), 0);
  EXPECT_EQ(Add(dir_.Path("c.txt"), other, false), permErr);
  // The folder is made writable again so that the scratch files in it can be deleted.
  ASSERT_EQ(::chmod(dir_.folder().c_str(), 0755), 0);
  EXPECT_EQ(forktest::ReadBytes(dir_.SidecarOf("file.txt")), before);
  EXPECT_FALSE(forktest::Exists(dir_.SidecarOf("c.txt")));
}

// The bytes CC 81 are the UTF-8 form of the combining acute accent, a character of its own after
// the "e". Both names must lead to the same sidecar through adding, reading back and removing,
// with no change of form on the way.
TEST_F(CustomIconTest, NamesWithDecomposedAccentsAndACarriageReturnWork) {
  // "Resume" with the accent decomposed, and a name ending in a carriage return.
  for (const std::string& name : {std::string("Resume\xCC\x81.txt"), std::string("Notes\r")}) {
    SCOPED_TRACE(name);
    dir_.AddFile(name);
    ASSERT_EQ(Add(dir_.Path(name), ClassicFamily(*this), false), 0);
    IconFamilyHandle read = nullptr;
    ASSERT_EQ(platform::CopyCustomIconFamily(dir_.Path(name).c_str(), &read), noErr);
    DisposeHandle(read);
    EXPECT_EQ(Remove(dir_.Path(name)), procNotFound);
    // An empty fork shows that removal found the very sidecar that adding wrote.
    EXPECT_EQ(ForkLength(name), 0u);
  }
}

}  // namespace
