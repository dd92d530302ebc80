// Finder information and resource fork lengths kept in sidecars, and recorded notifications.
#include <gtest/gtest.h>

#include "tests/platform/appledouble/ForkFixtures.h"

namespace {

using namespace forktest;

// Sets and reads Finder information, resource fork lengths and notifications through the File
// Manager calls, and checks the results against the sidecar files on disk. Each test builds its
// own folder, turns names into specs and passes those to the calls; raw sidecar bytes are read
// separately, so a matching error in writer and reader would still show. Open forks and recorded
// notifications are counted across the process, so forks have to be closed and old notifications
// taken before new ones are counted.
TEST(FinderInfo, AFileWithoutSidecarHasNoneAndSettingItWritesOne) {
  ForkFolder dir;
  const FSSpec spec = dir.Spec("file.txt");
  FInfo info;
  // Filled with a non-zero pattern, so the zeros expected below can only come from the call
  // itself.
  std::memset(&info, 0x55, sizeof info);
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, 0u);
  EXPECT_EQ(info.fdCreator, 0u);
  EXPECT_EQ(info.fdFlags, 0u);
  EXPECT_FALSE(Exists(dir.SidecarOf("file.txt")));

  info = FInfo{FourCC("TEXT"), FourCC("ttxt"), kHasCustomIcon, {-3, 7}, 0};
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  const Bytes sidecar = ReadBytes(dir.SidecarOf("file.txt"));
  // Entry 9 is the Finder information in the AppleDouble format.
  const Bytes entry = RawEntry(sidecar, 9);
  ASSERT_GE(entry.size(), 16u);
  EXPECT_EQ(std::string(entry.begin(), entry.begin() + 8), "TEXTttxt");
  // Numbers are stored with the high byte first: the flag kHasCustomIcon, 0x0400, starts with 04,
  // and the coordinate -3 is FF FD in bytes 10 and 11.
  EXPECT_EQ(entry[8], 0x04);
  EXPECT_EQ(entry[10], 0xFF);
  EXPECT_EQ(entry[11], 0xFD);

  FInfo back{};
  ASSERT_EQ(FSpGetFInfo(&spec, &back), noErr);
  EXPECT_EQ(std::memcmp(&back, &info, sizeof info), 0);
}

// A folder and a missing file give fnfErr, an unknown parent folder gives dirNFErr and a null spec
// gives paramErr. The refused write to the folder must leave no sidecar behind.
TEST(FinderInfo, FoldersMissingFilesAndUnknownSpecsHaveNone) {
  ForkFolder dir;
  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0755), 0);
  FInfo info{};
  const FSSpec folder = dir.Spec("folder");
  EXPECT_EQ(FSpGetFInfo(&folder, &info), fnfErr);
  EXPECT_EQ(FSpSetFInfo(&folder, &info), fnfErr);
  FSSpec missing;
  // The spec is filled in even though the result is fnfErr; the next call relies on that to name a
  // missing file in a known folder.
  ASSERT_EQ(platform::FSSpecFromPath(dir.Path("missing").c_str(), &missing), fnfErr);
  EXPECT_EQ(FSpGetFInfo(&missing, &info), fnfErr);
  FSSpec madeUp = missing;
  madeUp.parID = 0x7FFF0000;
  EXPECT_EQ(FSpGetFInfo(&madeUp, &info), dirNFErr);
  EXPECT_EQ(FSpGetFInfo(nullptr, &info), paramErr);
  EXPECT_FALSE(Exists(dir.SidecarOf("folder")));
}

// Names as the platform stores them: decomposed accents, and a carriage return at the end.
TEST(FinderInfo, NamesWithDecomposedAccentsAndACarriageReturnGetTheirOwnSidecar) {
  ForkFolder dir;
  // The first name ends its stem with a plain e, byte 65, followed by the combining acute accent
  // U+0301, which is CC 81 in UTF-8.
  for (const std::string& name : {std::string("Caf\x65\xCC\x81.txt"), std::string("Icon\r")}) {
    SCOPED_TRACE(name);
    dir.AddFile(name);
    const FSSpec spec = dir.Spec(name);
    FInfo info{FourCC("TEXT"), FourCC("ttxt"), kHasCustomIcon, {0, 0}, 0};
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
    EXPECT_EQ(RawEntry(ReadBytes(dir.SidecarOf(name)), 9).at(8), 0x04);
    FInfo back{};
    ASSERT_EQ(FSpGetFInfo(&spec, &back), noErr);
    EXPECT_EQ(back.fdFlags, kHasCustomIcon);
  }
}

// Walks one file through three openings: without a sidecar, read-only with a fixture as sidecar,
// and writable to cut the fork to nothing. The order matters, since each stage depends on the
// sidecar the one before it left.
TEST(ResourceForkAccess, LengthIsTheSidecarsForkAndSettingItKeepsTheRest) {
  ForkFolder dir;
  const FSSpec spec = dir.Spec("file.txt");
  SInt16 ref = 0;
  SInt32 length = -1;
  ASSERT_EQ(FSpOpenRF(&spec, fsCurPerm, &ref), noErr);
  EXPECT_EQ(GetEOF(ref, &length), noErr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(SetEOF(ref, 0), noErr);
  EXPECT_FALSE(Exists(dir.SidecarOf("file.txt")));  // nothing to write for an empty fork
  EXPECT_EQ(platform::OpenForkCount(), 1);
  ASSERT_EQ(FSClose(ref), noErr);
  // Closing ended the reference number, so a second close and a length query are both refused.
  EXPECT_EQ(FSClose(ref), rfNumErr);
  EXPECT_EQ(GetEOF(ref, &length), rfNumErr);

  // The fixture becomes the file's sidecar, with a resource fork of 352 bytes and Finder
  // information that must outlast the truncation below.
  WriteBytes(dir.SidecarOf("file.txt"), ReadBytes(FixtureDir() + "/sound/compact-layout.bin"));
  ASSERT_EQ(FSpOpenRF(&spec, fsRdPerm, &ref), noErr);
  EXPECT_EQ(GetEOF(ref, &length), noErr);
  EXPECT_EQ(length, 352);
  // The fork was opened for reading only, so even shortening it is refused.
  EXPECT_EQ(SetEOF(ref, 0), wrPermErr);
  ASSERT_EQ(FSClose(ref), noErr);

  ASSERT_EQ(FSpOpenRF(&spec, fsCurPerm, &ref), noErr);
  // A negative length is rejected without harming the open fork, which the next call goes on to
  // truncate.
  EXPECT_EQ(SetEOF(ref, -1), paramErr);
  ASSERT_EQ(SetEOF(ref, 0), noErr);
  EXPECT_EQ(GetEOF(ref, &length), noErr);
  EXPECT_EQ(length, 0);
  ASSERT_EQ(FSClose(ref), noErr);
  FInfo info{};
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdFlags, kHasCustomIcon);  // the Finder information stayed
  EXPECT_EQ(platform::OpenForkCount(), 0);
}

TEST(FileNotifications, AreRecordedWithThePathTheyName) {
  ForkFolder dir;
  // Empties the list first, so that the count below covers only this test's calls.
  platform::TakeFileNotifications();
  FSRef folder;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(dir.folder().c_str()), &folder, nullptr),
            noErr);
  EXPECT_EQ(FNNotify(&folder, kFNDirectoryModifiedMessage, 0), noErr);
  FSRef madeUp;
  // This reference was not obtained from a path. It is refused and not recorded, which is why
  // exactly one notification is expected.
  std::memset(&madeUp, 0, sizeof madeUp);
  EXPECT_EQ(FNNotify(&madeUp, kFNDirectoryModifiedMessage, 0), paramErr);
  const auto sent = platform::TakeFileNotifications();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, dir.folder());
  EXPECT_EQ(sent[0].message, kFNDirectoryModifiedMessage);
  EXPECT_TRUE(platform::TakeFileNotifications().empty());
}

}  // namespace
