// GetIconFamilyData and SetIconFamilyData on handles: the family form written, replacing and
// appending, statuses, and that a failing call changes nothing.
#include "IconServices.h"
#include "MemoryManager.h"
#include "testkit/IconFamilyBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace icnstest;

// Builds families in handles, reads or sets one member at a time and mostly compares the whole
// result byte for byte, so a wrong length field, a changed order or a stray byte shows as clearly
// as wrong data. The fixture counts live handles before each test and again after the body has
// ended and its OwnedHandle locals are gone. Tests that need an allocation to fail arm the failure
// just before the call in question, and TearDown disarms it so that it cannot reach the next test.
class IconFamilyDataTest : public ::testing::Test {
 protected:
  void SetUp() override { handlesBefore_ = platform::LiveHandleCount(); }
  void TearDown() override {
    platform::FailHandleAllocationAfter(0);
    EXPECT_EQ(platform::LiveHandleCount(), handlesBefore_) << "handles leaked";
  }

 private:
  long handlesBefore_ = 0;
};

Bytes Filled(size_t n, uint8_t value) { return Bytes(n, value); }

TEST_F(IconFamilyDataTest, EmptyHandleIsAnEmptyFamily) {
  OwnedHandle family, member(Filled(3, 9));
  EXPECT_EQ(GetIconFamilyData(family.get(), kLarge8BitData, member.get()), noIconDataAvailableErr);
  EXPECT_EQ(member.bytes(), Filled(3, 9)) << "a failed read leaves the handle alone";

  OwnedHandle data(Bytes{1, 2, 3});
  ASSERT_EQ(SetIconFamilyData(family.get(), FourCC("abcd"), data.get()), noErr);
  // Lengths are big-endian and count their own headers: the element is 8 + 3 = 11 bytes, and the
  // family 8 + 11 = 19.
  EXPECT_EQ(family.bytes(), (Bytes{'i', 'c', 'n', 's', 0, 0, 0, 19, 'a', 'b', 'c', 'd', 0, 0, 0,
                                   11, 1, 2, 3}));
}

TEST_F(IconFamilyDataTest, SetReplacesInPlaceAndAppendsKeepingTheTotalLength) {
  OwnedHandle family(Family({{kSmall8BitMask, Filled(256, 1)},
                             {kLarge8BitData, Filled(1024, 2)},
                             {FourCC("name"), Bytes{'x'}}}));
  OwnedHandle shorter(Filled(10, 7)), appended(Filled(256, 5));
  // Shrinks an element in the middle from 1024 bytes to 10, so the 'name' element after it has to
  // move down with no gap left.
  ASSERT_EQ(SetIconFamilyData(family.get(), kLarge8BitData, shorter.get()), noErr);
  ASSERT_EQ(SetIconFamilyData(family.get(), kSmall8BitData, appended.get()), noErr);
  EXPECT_EQ(family.bytes(), Family({{kSmall8BitMask, Filled(256, 1)},
                                    {kLarge8BitData, Filled(10, 7)},
                                    {FourCC("name"), Bytes{'x'}},
                                    {kSmall8BitData, Filled(256, 5)}}));

  OwnedHandle longer(Filled(2000, 8));
  // Grows the first element from 256 bytes to 2000, so everything behind it has to move up without
  // being overwritten.
  ASSERT_EQ(SetIconFamilyData(family.get(), kSmall8BitMask, longer.get()), noErr);
  const Bytes after = family.bytes();
  // Offset 4 holds the total length, which must match the handle's real size; offset 8 holds the
  // type of the first element.
  EXPECT_EQ(BigEndian32At(after, 4), after.size());
  EXPECT_EQ(BigEndian32At(after, 8), kSmall8BitMask) << "replaced where it was";
  OwnedHandle out;
  ASSERT_EQ(GetIconFamilyData(family.get(), kSmall8BitMask, out.get()), noErr);
  EXPECT_EQ(out.bytes(), Filled(2000, 8));
}

TEST_F(IconFamilyDataTest, SetRewritesTheTableOfContents) {
  // The table lists type and element length of everything after it.
  OwnedHandle family(Family({{kIconFamilyTableOfContentsType, Bytes(8, 0)},
                             {kSmall8BitMask, Filled(256, 1)}}));
  OwnedHandle member(Filled(16, 3)), replacement(Filled(20, 4));
  // Adding a member makes the table itself longer, from one 8-byte entry to two, so the elements
  // behind it move as well.
  ASSERT_EQ(SetIconFamilyData(family.get(), FourCC("abcd"), member.get()), noErr);
  ASSERT_EQ(SetIconFamilyData(family.get(), kSmall8BitMask, replacement.get()), noErr);
  Bytes toc;
  PutBigEndian32(&toc, kSmall8BitMask);
  // The table records element lengths with the 8-byte header included: 20 + 8 = 28 here and 16 + 8
  // = 24 for 'abcd'.
  PutBigEndian32(&toc, 28);
  PutBigEndian32(&toc, FourCC("abcd"));
  PutBigEndian32(&toc, 24);
  EXPECT_EQ(family.bytes(), Family({{kIconFamilyTableOfContentsType, toc},
                                    {kSmall8BitMask, Filled(20, 4)},
                                    {FourCC("abcd"), Filled(16, 3)}}));
  // The table is derived from the other elements, so a caller may not set it directly.
  EXPECT_EQ(SetIconFamilyData(family.get(), kIconFamilyTableOfContentsType, member.get()), paramErr);
}

TEST_F(IconFamilyDataTest, EveryCatalogueMemberRoundTripsUncompressed) {
  struct Case {
    OSType type;
    size_t length;
  };
  // Lengths follow from side and depth: 48 x 48 pixels take 1152 bytes at 4 bits and 9216 at 32
  // bits. The 1-bit members hold an image and a mask, 2 x 288 = 576 bytes at 48 pixels.
  const Case cases[] = {
      {kThumbnail32BitData, 65536}, {kThumbnail8BitMask, 16384}, {kHuge1BitMask, 576},
      {kHuge4BitData, 1152},        {kHuge8BitData, 2304},       {kHuge32BitData, 9216},
      {kHuge8BitMask, 2304},        {kLarge1BitMask, 256},       {kLarge4BitData, 512},
      {kLarge8BitData, 1024},       {kLarge32BitData, 4096},     {kLarge8BitMask, 1024},
      {kSmall1BitMask, 64},         {kSmall4BitData, 128},       {kSmall8BitData, 256},
      {kSmall32BitData, 1024},      {kSmall8BitMask, 256},       {kIcon16PixelARGBData, 1024},
      {kIcon32PixelARGBData, 4096}, {kIcon48PixelARGBData, 9216}, {kIcon128PixelARGBData, 65536},
      {kIcon256PixelARGBData, 262144}, {kIcon512PixelARGBData, 1048576},
      {kIcon1024PixelARGBData, 4194304},
  };
  // One family serves the whole loop, so each member is set and found behind all the earlier ones.
  OwnedHandle family;
  unsigned seed = 1;
  for (const Case& c : cases) {
    Bytes data(c.length);
    // The seed shifts the pattern for each member, so an answer taken from a different member
    // would not match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + seed);
    // Raw pixels that happen to begin like a coded payload are still raw pixels.
    if (seed % 3 == 0) std::memcpy(data.data(), "ARGB", 4);
    // Seeds 1, 4, 7 and so on begin like a PNG, seeds 3, 6, 9 like 'ARGB' planes, and the rest
    // like neither. The shortest member is 64 bytes, so either prefix fits.
    if (seed % 3 == 1) std::memcpy(data.data(), "\x89PNG\r\n\x1a\n", 8);
    OwnedHandle in(data), out;
    ASSERT_EQ(SetIconFamilyData(family.get(), c.type, in.get()), noErr);
    ASSERT_EQ(GetIconFamilyData(family.get(), c.type, out.get()), noErr);
    EXPECT_EQ(out.bytes(), data) << TypeName(c.type);
    ++seed;
  }
}

TEST_F(IconFamilyDataTest, ShortMembersAreAnsweredAsStoredOrRefused) {
  // Rows members are answered as stored, whatever their length; a 32-bit member is always
  // decoded to its full length, so an undecodable short one is refused.
  OwnedHandle family(Family({{kLarge8BitData, Filled(100, 6)},
                             {kLarge1BitMask, Bytes{}},
                             {kLarge32BitData, Bytes{0x05, 1, 2}}}));
  OwnedHandle out(Filled(4, 4));
  ASSERT_EQ(GetIconFamilyData(family.get(), kLarge8BitData, out.get()), noErr);
  EXPECT_EQ(out.bytes(), Filled(100, 6));
  ASSERT_EQ(GetIconFamilyData(family.get(), kLarge1BitMask, out.get()), noErr);
  // A member with no payload is present but empty: the status is noErr and the handle shrinks to
  // nothing, unlike an absent member.
  EXPECT_EQ(GetHandleSize(out.get()), 0);
  // The read before emptied the handle; giving it a size again lets the refused read be seen to
  // leave it alone.
  SetHandleSize(out.get(), 4);
  // The control byte 0x05 promises six literal bytes and only two follow, so the planes cannot be
  // filled.
  EXPECT_EQ(GetIconFamilyData(family.get(), kLarge32BitData, out.get()), paramErr);
  EXPECT_EQ(GetHandleSize(out.get()), 4);
}

// A type held twice is answered from its first element, as other readers of the form do.
TEST_F(IconFamilyDataTest, ATypeHeldTwiceIsAnsweredFromItsFirstElement) {
  OwnedHandle family(Family({{kSmall8BitData, Filled(256, 1)},
                             {kSmall8BitMask, Filled(256, 3)},
                             {kSmall8BitData, Filled(256, 2)}})),
      out;
  ASSERT_EQ(GetIconFamilyData(family.get(), kSmall8BitData, out.get()), noErr);
  EXPECT_EQ(out.bytes(), Filled(256, 1));
}

TEST_F(IconFamilyDataTest, BytesPastTheTotalLengthAreNotPartOfTheFamily) {
  const Bytes family = Family({{kSmall8BitData, Filled(256, 1)}});
  // Junk that would read as a second element if the walk went past the total length.
  Bytes junk;
  PutBigEndian32(&junk, kSmall8BitMask);
  // A length of 8 is a bare header, so the junk would pass as a well-formed empty mask.
  PutBigEndian32(&junk, 8);
  OwnedHandle padded(Concat(family, junk)), out, member(Filled(2, 2));
  ASSERT_EQ(GetIconFamilyData(padded.get(), kSmall8BitData, out.get()), noErr);
  EXPECT_EQ(GetIconFamilyData(padded.get(), kSmall8BitMask, out.get()), noIconDataAvailableErr);
  ASSERT_EQ(SetIconFamilyData(padded.get(), FourCC("abcd"), member.get()), noErr);
  // Setting a member also drops the junk: the new element follows directly after the last real
  // one.
  EXPECT_EQ(padded.bytes(), Family({{kSmall8BitData, Filled(256, 1)}, {FourCC("abcd"), Filled(2, 2)}}));
}

TEST_F(IconFamilyDataTest, BadHandlesAreRefused) {
  OwnedHandle family(Family({{kSmall8BitData, Filled(256, 1)}})), out;
  // A handle that has been disposed of must be told from a live one without relying on what it
  // points to.
  Handle dead = NewHandle(8);
  DisposeHandle(dead);
  EXPECT_EQ(GetIconFamilyData(nullptr, kSmall8BitData, out.get()), paramErr);
  EXPECT_EQ(GetIconFamilyData(family.get(), kSmall8BitData, nullptr), paramErr);
  EXPECT_EQ(GetIconFamilyData(dead, kSmall8BitData, out.get()), paramErr);
  EXPECT_EQ(GetIconFamilyData(family.get(), kSmall8BitData, dead), paramErr);
  // Source and destination may not be the same handle, as the answer would replace the family it
  // is read from.
  EXPECT_EQ(GetIconFamilyData(family.get(), kSmall8BitData, family.get()), paramErr);
  EXPECT_EQ(SetIconFamilyData(nullptr, kSmall8BitData, out.get()), paramErr);
  EXPECT_EQ(SetIconFamilyData(family.get(), kSmall8BitData, nullptr), paramErr);
  EXPECT_EQ(SetIconFamilyData(dead, kSmall8BitData, out.get()), paramErr);
  EXPECT_EQ(family.bytes(), Family({{kSmall8BitData, Filled(256, 1)}}));
}

TEST_F(IconFamilyDataTest, SetOnMalformedFamilyChangesNothing) {
  Bytes broken = Family({{kSmall8BitData, Filled(256, 1)}});
  // Bytes 12 to 15 are the element's length, 264 or 0x108. The change makes it 0x1FF, 511, with
  // only 264 bytes there.
  broken[15] = 0xFF;  // the element now reaches past the end
  OwnedHandle family(broken), member(Filled(4, 2)), out;
  EXPECT_EQ(SetIconFamilyData(family.get(), kSmall8BitMask, member.get()), paramErr);
  // The mask is absent as well, but a broken structure is reported ahead of a missing member.
  EXPECT_EQ(GetIconFamilyData(family.get(), kSmall8BitMask, out.get()), paramErr);
  EXPECT_EQ(family.bytes(), broken);
}

TEST_F(IconFamilyDataTest, NoMemoryLeavesEverythingAsItWas) {
  const Bytes original = Family({{kSmall8BitData, Filled(256, 1)}});
  OwnedHandle family(original), member(Filled(5000, 2)), out(Filled(2, 2));

  platform::FailHandleAllocationAfter(1);
  EXPECT_EQ(SetIconFamilyData(family.get(), kLarge8BitData, member.get()), memFullErr);
  EXPECT_EQ(family.bytes(), original);

  platform::FailHandleAllocationAfter(1);
  EXPECT_EQ(GetIconFamilyData(family.get(), kSmall8BitData, out.get()), memFullErr);
  EXPECT_EQ(out.bytes(), Filled(2, 2));

  // A locked family cannot grow either.
  HLock(family.get());
  // The family would have to grow from 272 bytes to 272 + 8 + 5000 = 5280, and a locked block may
  // not be moved to make room.
  EXPECT_EQ(SetIconFamilyData(family.get(), kLarge8BitData, member.get()), memFullErr);
  HUnlock(family.get());
  EXPECT_EQ(family.bytes(), original);
}

TEST_F(IconFamilyDataTest, SettingAFamilyIntoItselfCopiesItsOldBytes) {
  const Bytes original = Family({{kSmall8BitData, Filled(4, 1)}});
  OwnedHandle family(original), out;
  // The same handle is source and destination, so its 20 bytes have to be taken before the family
  // is resized or rewritten.
  ASSERT_EQ(SetIconFamilyData(family.get(), FourCC("icns"), family.get()), noErr);
  ASSERT_EQ(GetIconFamilyData(family.get(), FourCC("icns"), out.get()), noErr);
  EXPECT_EQ(out.bytes(), original);
}

}  // namespace
