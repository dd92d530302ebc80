// Sidecar layouts: the platform's own (with an extended-attribute block that must survive a
// rewrite), the compact one, and damaged sidecars and forks, one file per fault.
#include <gtest/gtest.h>

#include "CustomIcons.h"
#include "ResourceManager.h"
#include "platform/resources/ResourceFork.h"
#include "tests/platform/appledouble/ForkFixtures.h"
#include "tests/support/GuardPage.h"

namespace {

using namespace forktest;
namespace ad = platform::appledouble;
namespace rs = platform::resources;

TEST(SidecarLayout, NewSidecarsHaveThePlatformLayout) {
  const Bytes bytes = ad::SerializeSidecar(ad::NewSidecar());
  ASSERT_EQ(bytes.size(), 0xEE2u);
  EXPECT_EQ(Get32(bytes, 0), 0x00051607u);
  EXPECT_EQ(Get32(bytes, 4), 0x00020000u);
  // The entry count is a big-endian 16-bit number at offsets 24 and 25, so this is its low byte.
  EXPECT_EQ(bytes[25], 2);
  const std::vector<uint32_t> table = {Get32(bytes, 26), Get32(bytes, 30), Get32(bytes, 34),
                                       Get32(bytes, 38), Get32(bytes, 42), Get32(bytes, 46)};
  // Each table row is entry id, offset and length. The table starts at 26 and two rows of 12 bytes
  // end at 50, which is 0x32, where entry 9 begins. 0x32 + 0xEB0 = 0xEE2 is where the empty fork,
  // entry 2, begins, and also the file size checked above.
  EXPECT_EQ(table, (std::vector<uint32_t>{9, 0x32, 0xEB0, 2, 0xEE2, 0}));
  // Finder info takes 32 bytes from 0x32 to 0x52, and two bytes of padding put the attribute
  // header at 0x54.
  EXPECT_EQ(std::string(bytes.begin() + 0x54, bytes.begin() + 0x58), "ATTR");
}

// A sidecar with a filled attribute block goes through two rewrites, one by FSpSetFInfo and one by
// CloseResFile. The second also makes the fork grow, so a writer that moved or trimmed the block
// to make room would be caught.
TEST(SidecarLayout, PlatformLayoutKeepsItsAttributeBlockThroughRewrites) {
  ForkFolder dir;
  const Bytes fork = ReadBytes(FixtureDir() + "/sound/custom-icon.rsrc");
  const Bytes before = PlatformSidecarWithAttribute(fork);
  WriteBytes(dir.SidecarOf("file.txt"), before);
  const FSSpec spec = dir.Spec("file.txt");

  FInfo info;
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, FourCC("TEXT"));
  info.fdFlags = kHasCustomIcon;
  ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
  ASSERT_GT(file, 0) << ResError();
  static const char kText[] = "a bigger fork than before";
  Handle h = NewHandle(sizeof kText);
  std::memcpy(*h, kText, sizeof kText);
  // From here the resource map owns the handle, so the test must not dispose of it. CloseResFile
  // writes the new resource out and frees it.
  AddResource(h, FourCC("TEXT"), 129, nullptr);
  ASSERT_EQ(ResError(), noErr);
  CloseResFile(file);
  ASSERT_EQ(ResError(), noErr);

  const Bytes after = ReadBytes(dir.SidecarOf("file.txt"));
  ASSERT_GT(after.size(), before.size());
  // Same table positions, the same attribute block byte for byte, the flags changed.
  EXPECT_EQ(Get32(after, 30), 0x32u);
  EXPECT_EQ(Get32(after, 34), 0xEB0u);
  EXPECT_EQ(Get32(after, 42), 0xEE2u);
  // The range runs from the end of the 32 bytes of Finder info to the start of the fork, 0xEE2 -
  // 0x52 = 3728 bytes. The flags lie before it, so they may differ without breaking the
  // comparison.
  EXPECT_TRUE(std::equal(before.begin() + 0x52, before.begin() + 0xEE2, after.begin() + 0x52));
  // Type and creator fill the first eight bytes of Finder info. The big-endian flags follow, and
  // kHasCustomIcon, 0x0400, has its set bit in the first of their two bytes.
  EXPECT_EQ(after[0x32 + 8], 0x04);
  rs::ResourceFork parsed;
  const Bytes newFork = RawEntry(after, 2);
  ASSERT_TRUE(rs::ParseResourceFork(newFork.data(), newFork.size(), &parsed));
  // The two resources the fork came with, and TEXT 129.
  EXPECT_EQ(parsed.resources.size(), 3u);
}

TEST(SidecarLayout, CompactLayoutIsReadAndRewritten) {
  ForkFolder dir;
  WriteBytes(dir.SidecarOf("file.txt"), ReadBytes(FixtureDir() + "/sound/compact-layout.bin"));
  const FSSpec spec = dir.Spec("file.txt");
  FInfo info;
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdCreator, FourCC("ttxt"));
  EXPECT_EQ(info.fdFlags, kHasCustomIcon);

  IconFamilyHandle family = nullptr;
  ASSERT_EQ(platform::CopyCustomIconFamily(dir.Path("file.txt").c_str(), &family), noErr);
  // Eight bytes are just the family's own type and length fields, with no icon elements behind
  // them. The handle belongs to the caller, hence the disposal.
  EXPECT_EQ(GetHandleSize(family), 8);
  DisposeHandle(family);

  const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
  ASSERT_GT(file, 0) << ResError();
  Handle icon = Get1Resource(FourCC("icns"), kCustomIconResource);
  ASSERT_NE(icon, nullptr);
  // RemoveResource only detaches the handle from the map. It no longer belongs to the file, so the
  // test has to free it before closing.
  RemoveResource(icon);
  DisposeHandle(icon);
  CloseResFile(file);
  ASSERT_EQ(ResError(), noErr);
  EXPECT_EQ(platform::CopyCustomIconFamily(dir.Path("file.txt").c_str(), &family), resNotFound);
  // Finder info has to come through the rewrite that closing the changed fork caused.
  ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
  EXPECT_EQ(info.fdType, FourCC("TEXT"));
}

TEST(SidecarLayout, TheWriterGivesBackTheForkAReferenceWriterMade) {
  for (const std::string& name : FixtureNames("sound", "")) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadBytes(FixtureDir() + "/sound/" + name);
    // Names with ".rsrc" hold a bare fork and the others a whole sidecar. Comparing bytes rather
    // than parsed values also pins the order of entries, the offsets and the padding.
    if (name.find(".rsrc") != std::string::npos) {
      rs::ResourceFork fork;
      ASSERT_TRUE(rs::ParseResourceFork(bytes.data(), bytes.size(), &fork));
      Bytes again;
      ASSERT_TRUE(rs::SerializeResourceFork(fork, &again));
      EXPECT_EQ(again, bytes);
    } else {
      ad::Sidecar sidecar;
      ASSERT_TRUE(ad::ParseSidecar(bytes.data(), bytes.size(), &sidecar));
      EXPECT_EQ(ad::SerializeSidecar(sidecar), bytes);
    }
  }
}

TEST(SidecarLayout, ThePlatformsEmptyForkPlaceholderIsNoFork) {
  // The placeholder is a 256-byte header area followed by a 30-byte map. Data and map both start
  // at 256 and the data length stays 0.
  Bytes placeholder(286, 0);
  Put32(placeholder, 0, 256), Put32(placeholder, 4, 256), Put32(placeholder, 12, 30);
  // The text fills bytes 16 to 61 without a terminator, and IsEmptyFork depends on it, as the
  // changed copy below shows.
  std::memcpy(&placeholder[16], "This resource fork intentionally left blank   ", 46);
  Put32(placeholder, 256, 256), Put32(placeholder, 260, 256), Put32(placeholder, 268, 30);
  Put16(placeholder, 256 + 24, 28), Put16(placeholder, 256 + 26, 30);
  // The map stores the number of types less one, so 0xFFFF means no types. The type list is at 28
  // in the map and its two-byte count ends at 30, where the name list would start.
  Put16(placeholder, 256 + 28, 0xFFFF);
  EXPECT_TRUE(rs::IsEmptyFork(placeholder.data(), placeholder.size()));
  Bytes other = placeholder;
  // Byte 20 is the space after "This". One changed character is enough to make the fork count as a
  // real one.
  other[20] = 'X';
  EXPECT_FALSE(rs::IsEmptyFork(other.data(), other.size()));

  ForkFolder dir;
  ad::Sidecar sidecar = ad::NewSidecar();
  sidecar.Get(ad::kResourceForkEntry).bytes = placeholder;
  WriteBytes(dir.SidecarOf("file.txt"), ad::SerializeSidecar(sidecar));
  const FSSpec spec = dir.Spec("file.txt");
  EXPECT_EQ(FSpOpenResFile(&spec, fsRdWrPerm), -1);
  EXPECT_EQ(ResError(), eofErr);
  // Because the placeholder counts as no fork, creating one succeeds here. A fork that exists,
  // even a damaged one, gives dupFNErr instead, as the malformed forks below show.
  FSpCreateResFile(&spec, FourCC("ttxt"), FourCC("TEXT"), 0);
  EXPECT_EQ(ResError(), noErr);
  const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
  ASSERT_GT(file, 0);
  EXPECT_EQ(Count1Types(), 0);
  CloseResFile(file);
}

// Each file in malformed/ breaks one rule; parsing refuses it without a read outside its bytes,
// and every call that meets it gives a status and leaves the sidecar as it was.
TEST(MalformedSidecars, AreRefusedWithoutReadingPastTheirBytes) {
  const std::vector<std::string> sidecars = FixtureNames("malformed", "sidecar-");
  const std::vector<std::string> forks = FixtureNames("malformed", "fork-");
  // Without these lower bounds an empty or misplaced fixture folder would let both loops pass
  // without testing anything.
  ASSERT_GE(sidecars.size(), 9u);
  ASSERT_GE(forks.size(), 19u);
  for (const std::string& name : sidecars) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadBytes(FixtureDir() + "/malformed/" + name);
    // Each image is parsed once with the guard behind it and once with the guard in front, since
    // either placement alone catches stray reads in one direction only.
    for (auto side : {testsupport::GuardSide::kAfter, testsupport::GuardSide::kBefore}) {
      testsupport::GuardedBytes guarded(bytes, side);
      ad::Sidecar sidecar;
      EXPECT_FALSE(ad::ParseSidecar(guarded.data(), guarded.size(), &sidecar));
    }
    ForkFolder dir;
    WriteBytes(dir.SidecarOf("file.txt"), bytes);
    const FSSpec spec = dir.Spec("file.txt");
    FInfo info{};
    EXPECT_EQ(FSpGetFInfo(&spec, &info), ioErr);
    // Setting the info has to fail too. Writing a fresh sidecar over one that could not be parsed
    // would lose whatever it still holds.
    EXPECT_EQ(FSpSetFInfo(&spec, &info), ioErr);
    EXPECT_EQ(FSpOpenResFile(&spec, fsRdWrPerm), -1);
    EXPECT_EQ(ResError(), ioErr);
    EXPECT_EQ(ReadBytes(dir.SidecarOf("file.txt")), bytes);
  }
  for (const std::string& name : forks) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadBytes(FixtureDir() + "/malformed/" + name);
    for (auto side : {testsupport::GuardSide::kAfter, testsupport::GuardSide::kBefore}) {
      testsupport::GuardedBytes guarded(bytes, side);
      rs::ResourceFork fork;
      EXPECT_FALSE(rs::ParseResourceFork(guarded.data(), guarded.size(), &fork));
    }
    ForkFolder dir;
    ad::Sidecar sidecar = ad::NewSidecar();
    // This is the high byte of the flags, 0x04. It marks the file as having a custom icon, so the
    // icon lookup below has a reason to go to the damaged fork.
    sidecar.Get(ad::kFinderInfoEntry).bytes[8] = kHasCustomIcon >> 8;
    sidecar.Get(ad::kResourceForkEntry).bytes = bytes;
    const Bytes whole = ad::SerializeSidecar(sidecar);
    WriteBytes(dir.SidecarOf("file.txt"), whole);
    const FSSpec spec = dir.Spec("file.txt");
    EXPECT_EQ(FSpOpenResFile(&spec, fsRdWrPerm), -1);
    // The sidecar around the fork is sound here, so the error is mapReadErr and not the ioErr of a
    // broken sidecar.
    EXPECT_EQ(ResError(), mapReadErr);
    FSpCreateResFile(&spec, 0, 0, 0);
    EXPECT_EQ(ResError(), dupFNErr);
    IconFamilyHandle family = nullptr;
    EXPECT_EQ(platform::CopyCustomIconFamily(dir.Path("file.txt").c_str(), &family), mapReadErr);
    EXPECT_EQ(family, nullptr);
    EXPECT_EQ(ReadBytes(dir.SidecarOf("file.txt")), whole);
  }
  // Failed opens must not leave an entry in the table of open files.
  EXPECT_EQ(platform::OpenResourceFileCount(), 0);
}

}  // namespace
