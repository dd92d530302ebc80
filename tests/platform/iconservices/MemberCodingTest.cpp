// The compressed member forms: run-length planes, 'ARGB' planes and PNG, read from family bytes
// against guard pages.
#include "tests/platform/iconservices/GuardedRead.h"
#include "tests/platform/iconservices/TestInputs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace icnstest;

// Wraps known pixels, coded in each compressed form, in a family and reads them back through
// ReadGuarded, which repeats the read with the bytes against either side of an unreadable page.
// The requested type decides the layout of the answer: alpha, red, green, blue for the members
// with alpha, the same with alpha 0 for the three-colour ones, one byte a pixel for an 8-bit mask.
// Run-length and PNG payloads are coded on the spot, while JPEG 2000 ones are read from files and
// in some tests patched. A damaged or wrongly sized payload must give paramErr.
TEST(RunLengthPlanes, ControlBytesCopyAndRepeat) {
  // 16 x 16: planes of 256 bytes. c < 0x80 copies c + 1 bytes, c >= 0x80 repeats c - 0x80 + 3.
  Bytes literals(128);
  for (int i = 0; i < 128; ++i) literals[i] = uint8_t(i);
  Bytes planes = {0xFD, 0x11, 0x7F};                           // red: 128 x 0x11, 128 literals
  planes = Concat(planes, literals);
  // 0xFF is the longest repeat, 0xFF - 0x80 + 3 = 130, and 0x7D copies 126 bytes, so the plane
  // ends at exactly 256.
  planes = Concat(planes, {0xFF, 0x22, 0x7D});                 // green: 130 x 0x22, 126 literals
  planes = Concat(planes, Bytes(literals.begin(), literals.begin() + 126));
  // 0x80 is the shortest repeat, 3; 0xFD gives 128 and 0xFA gives 125, together 256 without any
  // literals.
  planes = Concat(planes, {0x80, 0x33, 0xFD, 0x44, 0xFA, 0x55});  // blue: 3 + 128 + 125
  Bytes pixels;
  ASSERT_EQ(ReadGuarded(Family({{kSmall32BitData, planes}}), kSmall32BitData, &pixels), noErr);
  ASSERT_EQ(pixels.size(), 1024u);
  for (size_t i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pixels[i * 4], 0);
    // Each literal equals its place in the run, so pixel 130 expects 130 - 128 = 2 in red, and a
    // decoder off by one shows at once.
    EXPECT_EQ(pixels[i * 4 + 1], i < 128 ? 0x11 : i - 128);
    EXPECT_EQ(pixels[i * 4 + 2], i < 130 ? 0x22 : i - 130);
    EXPECT_EQ(pixels[i * 4 + 3], i < 3 ? 0x33 : i < 131 ? 0x44 : 0x55);
  }
}

TEST(RunLengthPlanes, EveryThirtyTwoBitMemberDecodesItsCodedForm) {
  struct Case {
    OSType type;
    int side;
    bool argb;  // 'ARGB' planes; otherwise three colour planes
  };
  // The last row puts 'ARGB' planes into a three-colour member, which must decode them and drop
  // the alpha.
  const Case cases[] = {
      {kSmall32BitData, 16, false},      {kLarge32BitData, 32, false},
      {kHuge32BitData, 48, false},       {kThumbnail32BitData, 128, false},
      {kIcon16PixelARGBData, 16, true},  {kIcon32PixelARGBData, 32, true},
      {kIcon128PixelARGBData, 128, true}, {kLarge32BitData, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TypeName(c.type));
    const Bytes image = TestImage(c.side, unsigned(c.side));
    Bytes payload = c.argb ? ArgbPayload(image) : PackPlanes(image, 1);
    // The 128-pixel colour member has four bytes ahead of its planes; without them the decoder
    // would start in the wrong place.
    if (c.type == kThumbnail32BitData) payload = Concat({0, 0, 0, 0}, payload);
    // A payload as long as the raw pixels could be taken for raw pixels, and the decoder would go
    // untested.
    ASSERT_LT(payload.size(), image.size()) << "the test image should compress";
    const bool hasAlpha = c.argb && c.type != kLarge32BitData;
    Bytes pixels;
    ASSERT_EQ(ReadGuarded(Family({{c.type, payload}}), c.type, &pixels), noErr);
    EXPECT_EQ(pixels, hasAlpha ? image : WithoutAlpha(image));
    // Writers that pad leave one byte; more is not a member.
    ASSERT_EQ(ReadGuarded(Family({{c.type, Concat(payload, {0})}}), c.type, &pixels), noErr);
    EXPECT_EQ(pixels, hasAlpha ? image : WithoutAlpha(image));
    EXPECT_EQ(ReadGuarded(Family({{c.type, Concat(payload, {0, 0})}}), c.type), paramErr);
    // One byte short leaves the last run or literal unfinished. The decoder has to notice this
    // before reading on, or the guard page faults.
    payload.pop_back();
    EXPECT_EQ(ReadGuarded(Family({{c.type, payload}}), c.type), paramErr);
  }
}

TEST(PngMembers, DecodeToTheMemberLayout) {
  const Bytes image = TestImage(32, 5);
  const Bytes png = EncodePng(image, 32);
  ASSERT_FALSE(png.empty());
  Bytes alpha = Channel(image, 0);
  // The same PNG is stored under four types, so any difference between the answers comes from the
  // type asked for.
  const Bytes family = Family({{kIcon32PixelARGBData, png},
                               {kLarge32BitData, png},
                               {kLarge8BitMask, png},
                               {FourCC("abcd"), png}});
  Bytes pixels;
  ASSERT_EQ(ReadGuarded(family, kIcon32PixelARGBData, &pixels), noErr);
  EXPECT_EQ(pixels, image);
  ASSERT_EQ(ReadGuarded(family, kLarge32BitData, &pixels), noErr);
  EXPECT_EQ(pixels, WithoutAlpha(image));
  ASSERT_EQ(ReadGuarded(family, kLarge8BitMask, &pixels), noErr);
  EXPECT_EQ(pixels, alpha);
  ASSERT_EQ(ReadGuarded(family, FourCC("abcd"), &pixels), noErr);
  EXPECT_EQ(pixels, png) << "types it does not know are kept as bytes";
}

TEST(PngMembers, EveryAlphaMemberSize) {
  const struct {
    OSType type;
    int side;
  } cases[] = {{kIcon48PixelARGBData, 48},       {kIcon256PixelARGBData, 256},
               {kIcon512PixelARGBData, 512},     {kIcon1024PixelARGBData, 1024},
               {kIcon32PixelDoubleARGBData, 32}, {kIcon64PixelDoubleARGBData, 64},
               {kIcon256PixelDoubleARGBData, 256}, {kIcon512PixelDoubleARGBData, 512},
               {kIcon16PixelCompressedData, 16}, {kIcon32PixelCompressedData, 32},
               {kIcon64PixelCompressedData, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(TypeName(c.type));
    const Bytes image = TestImage(c.side, 9);
    Bytes pixels;
    ASSERT_EQ(ReadGuarded(Family({{c.type, EncodePng(image, c.side)}}), c.type, &pixels), noErr);
    EXPECT_EQ(pixels, image);
  }
}

// A payload must be the member's size both ways: one side right is not enough.
TEST(PngMembers, PayloadsOfAnotherSizeAreRefused) {
  // The two 128-pixel rows hold 8192 pixels each with the sides swapped, so one has the right
  // width and the other the right height. The remaining rows miss by a single pixel, one below and
  // one above.
  const struct {
    OSType type;
    int width, height;
  } cases[] = {{kIcon128PixelARGBData, 128, 64}, {kIcon128PixelARGBData, 64, 128},
               {kIcon32PixelARGBData, 32, 31},   {kLarge32BitData, 33, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(TypeName(c.type) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
    const Bytes png = EncodePng(Bytes(size_t(c.width) * size_t(c.height) * 4, 0x80), c.width, c.height);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(ReadGuarded(Family({{c.type, png}}), c.type), paramErr);
  }
}

TEST(Jpeg2000Members, PayloadsOfAnotherSizeAreRefused) {
  // The 16-pixel codestream with its size marker saying 16 x 32, then 32 x 16: as an 'ic04'
  // each is one side long.
  const Bytes payload = ReadFileBytes(TestInputDir() + "/coded/rgba-16.j2k");
  // Guards the fixed offsets used below, the highest of which is 15.
  ASSERT_GE(payload.size(), 20u);
  ASSERT_TRUE(payload[2] == 0xFF && payload[3] == 0x51) << "the size marker follows the start";
  // The start marker, the size marker, its length and its capabilities take two bytes each, so the
  // width begins at offset 8 and the height at 12.
  for (size_t field : {size_t(12), size_t(8)}) {  // Ysiz, then Xsiz, big-endian words
    SCOPED_TRACE(field == 12 ? "height 32" : "width 32");
    Bytes resized = payload;
    // The low byte of a big-endian word is its fourth. Finding 16 there confirms that the patch
    // lands on the size and not on some other field.
    ASSERT_EQ(resized[field + 3], 16);
    resized[field + 3] = 32;
    EXPECT_EQ(ReadGuarded(Family({{kIcon16PixelARGBData, resized}}), kIcon16PixelARGBData),
              paramErr);
  }
}

TEST(Jpeg2000Members, LosslessPayloadsDecodeExactly) {
  // Written losslessly from TestImage(side, side): red, green, blue, alpha components, as a bare
  // codestream and in the box form; the grey one from the green channel alone.
  const struct {
    const char* file;
    OSType type;
    int side;
    bool grey;
  } cases[] = {{"rgba-16.j2k", kIcon16PixelARGBData, 16, false},
               {"rgba-32.jp2", kIcon32PixelARGBData, 32, false},
               {"grey-16.j2k", kIcon16PixelARGBData, 16, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes payload = ReadFileBytes(TestInputDir() + "/coded/" + c.file);
    ASSERT_FALSE(payload.empty());
    // The same side and seed as when the files were written, so the comparison can be exact, with
    // no tolerance.
    Bytes expected = TestImage(c.side, unsigned(c.side));
    // A grey image has one component and no alpha, so it must come back opaque, with its value
    // repeated in red, green and blue.
    if (c.grey) {
      for (size_t i = 0; i < expected.size(); i += 4) {
        expected[i] = 255;
        expected[i + 1] = expected[i + 3] = expected[i + 2];
      }
    }
    Bytes pixels;
    ASSERT_EQ(ReadGuarded(Family({{c.type, payload}}), c.type, &pixels), noErr);
    EXPECT_EQ(pixels, expected);
    // The same payload read as a three-colour member must give the same colours with the alpha
    // left out.
    const OSType rgbType = c.side == 16 ? kSmall32BitData : kLarge32BitData;
    ASSERT_EQ(ReadGuarded(Family({{rgbType, payload}}), rgbType, &pixels), noErr);
    EXPECT_EQ(pixels, WithoutAlpha(expected));
  }
}

TEST(Jpeg2000Members, ChannelDefinitionsTellWhichComponentIsOpacity) {
  // Two components written from TestImage(16, 16): its alpha, then its green; the channel
  // definition box is rewritten for each case. An image needs one or three colour components.
  Bytes payload = ReadFileBytes(TestInputDir() + "/coded/grey-alpha-16.jp2");
  // The box type followed by its two-byte entry count, 2. The entries begin right after these six
  // bytes, which is where the patching starts.
  const Bytes box = {'c', 'd', 'e', 'f', 0, 2};
  const auto found = std::search(payload.begin(), payload.end(), box.begin(), box.end());
  ASSERT_NE(found, payload.end());
  const size_t entries = size_t(found - payload.begin()) + box.size();
  const Bytes image = TestImage(16, 16);
  const struct {
    const char* what;
    uint8_t definitions[2][3];  // channel, type (1: opacity), association
    int alpha, grey;            // the TestImage bytes they come from; -1: refused
  } cases[] = {{"opacity first, as written", {{0, 1, 0}, {1, 0, 1}}, 0, 2},
               {"opacity first, grey for the whole image", {{0, 1, 0}, {1, 0, 0}}, 0, 2},
               {"opacity second", {{0, 0, 1}, {1, 1, 0}}, 2, 0},
               {"both opacity, no colour", {{0, 1, 0}, {1, 1, 0}}, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 2; ++i) {
      for (int k = 0; k < 3; ++k) {
        // An entry is three big-endian 16-bit fields, 6 bytes, so the last low byte is at entries
        // + 6 + 4 + 1. All twelve bytes are written in each case, so nothing is left over from the
        // one before.
        payload[entries + 6 * i + 2 * k] = 0;
        payload[entries + 6 * i + 2 * k + 1] = c.definitions[i][k];
      }
    }
    Bytes pixels;
    const OSErr status =
        ReadGuarded(Family({{kIcon16PixelARGBData, payload}}), kIcon16PixelARGBData, &pixels);
    if (c.alpha < 0) {
      // With both components marked as opacity there is no colour to make an image from, and even
      // the mask, which needs only opacity, is refused.
      EXPECT_EQ(status, paramErr);
      EXPECT_EQ(ReadGuarded(Family({{kSmall8BitMask, payload}}), kSmall8BitMask), paramErr);
      continue;
    }
    ASSERT_EQ(status, noErr);
    Bytes expected = image;
    for (size_t i = 0; i < expected.size(); i += 4) {
      // In the case with opacity second, alpha comes from the image's green at offset 2 and the
      // grey from its alpha at offset 0, so ignoring the definitions would swap them.
      expected[i] = image[i + size_t(c.alpha)];
      expected[i + 1] = expected[i + 2] = expected[i + 3] = image[i + size_t(c.grey)];
    }
    EXPECT_EQ(pixels, expected);
    ASSERT_EQ(ReadGuarded(Family({{kSmall8BitMask, payload}}), kSmall8BitMask, &pixels), noErr);
    // The mask takes the opacity component wherever the definitions put it, so it must equal the
    // alpha of the full image.
    EXPECT_EQ(pixels, Channel(expected, 0));
  }
}

}  // namespace
