// SetIconFamilyData stores members in the codings other readers expect, and GetIconFamilyData
// still answers them in the uncompressed layout, byte for byte.
#include "testkit/IconFamilyBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace icnstest;

// The payload of the first element of a type, as stored.
Bytes StoredPayload(const Bytes& family, OSType type) {
  // Offset 8 steps over the family's own type and length. An element's length counts its own
  // 8-byte header, so the payload runs from at + 8 to at + length, and the next element starts at
  // at + length.
  for (size_t at = 8; at + 8 <= family.size();) {
    const size_t length = BigEndian32At(family, at + 4);
    if (BigEndian32At(family, at) == type) {
      return Bytes(family.begin() + long(at + 8), family.begin() + long(at + length));
    }
    at += length;
  }
  // A type that isn't in the family gives an empty payload, which fails the comparisons below
  // rather than passing unnoticed.
  return Bytes();
}

// The three colour planes have no room for the first byte of a pixel, so an image meant for them
// must hold 0 there to read back equal.
Bytes ColourOnly(Bytes pixels) {
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 0;
  return pixels;
}

enum class Stored { kPlanes, kArgb, kPng, kAsGiven };

TEST(MemberWriting, EachTypeIsStoredInItsCodingAndReadsBackExactly) {
  struct Case {
    OSType type;
    int side;
    Stored stored;
  };
  const Case cases[] = {
      {kSmall32BitData, 16, Stored::kPlanes},          {kLarge32BitData, 32, Stored::kPlanes},
      {kHuge32BitData, 48, Stored::kPlanes},           {kThumbnail32BitData, 128, Stored::kPlanes},
      {kIcon16PixelARGBData, 16, Stored::kArgb},       {kIcon32PixelARGBData, 32, Stored::kArgb},
      {kIcon48PixelARGBData, 48, Stored::kAsGiven},    {kIcon128PixelARGBData, 128, Stored::kPng},
      {kIcon256PixelARGBData, 256, Stored::kPng},      {kIcon512PixelARGBData, 512, Stored::kPng},
      {kIcon1024PixelARGBData, 1024, Stored::kPng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TypeName(c.type));
    Bytes pixels = TestImage(c.side, unsigned(c.side));
    // Without this the writer would find first bytes other than 0 and store the pixels as given,
    // as the next test shows for kSmall32BitData.
    if (c.stored == Stored::kPlanes) pixels = ColourOnly(pixels);
    OwnedHandle family, member(pixels), out;
    ASSERT_EQ(SetIconFamilyData(family.get(), c.type, member.get()), noErr);
    const Bytes payload = StoredPayload(family.bytes(), c.type);
    switch (c.stored) {
      case Stored::kPlanes: {
        // What the test's own packer writes, after the four zero bytes of 'it32'.
        Bytes expected = PackPlanes(pixels, 1);
        if (c.type == kThumbnail32BitData) expected = Concat({0, 0, 0, 0}, expected);
        EXPECT_EQ(payload, expected);
        break;
      }
      case Stored::kArgb:
        EXPECT_EQ(payload, ArgbPayload(pixels));
        break;
      case Stored::kPng:
        ASSERT_GT(payload.size(), 8u);
        // Just the PNG signature is compared, so the test doesn't depend on how the encoder
        // compresses; the read-back below checks the pixels.
        EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 8),
                  (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
        break;
      case Stored::kAsGiven:
        EXPECT_EQ(payload, pixels);
        break;
    }
    ASSERT_EQ(GetIconFamilyData(family.get(), c.type, out.get()), noErr);
    EXPECT_EQ(out.bytes(), pixels);
  }
}

// The first four cases each break one condition for coding: a first byte other than 0, or a length
// that isn't side * side * 4, such as 1025 for 16 pixels (1024) or 100 for 32 pixels (4096). The
// 8-bit member has its full 1024 bytes but no coding.
TEST(MemberWriting, WhatCodingWouldChangeIsStoredAsGiven) {
  struct Case {
    const char* what;
    OSType type;
    Bytes bytes;
  };
  Bytes padded = TestImage(16, 5);  // first bytes not all 0: planes would drop them
  const Case cases[] = {
      {"pad bytes that are not 0", kSmall32BitData, padded},
      {"a short 32-bit member", kLarge32BitData, Bytes(100, 7)},
      {"a long alpha member", kIcon16PixelARGBData, Bytes(1025, 7)},
      {"a short PNG-coded member", kIcon128PixelARGBData, Bytes(64, 1)},
      {"an 8-bit member", kLarge8BitData, Bytes(1024, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedHandle family, member(c.bytes);
    ASSERT_EQ(SetIconFamilyData(family.get(), c.type, member.get()), noErr);
    EXPECT_EQ(StoredPayload(family.bytes(), c.type), c.bytes);
  }
  // Stored as given, the padded member still reads back whole.
  OwnedHandle family, member(padded), out;
  ASSERT_EQ(SetIconFamilyData(family.get(), kSmall32BitData, member.get()), noErr);
  ASSERT_EQ(GetIconFamilyData(family.get(), kSmall32BitData, out.get()), noErr);
  EXPECT_EQ(out.bytes(), padded);
}

TEST(MemberWriting, ColourPlanesThatWouldLookLikeAnImageAreStoredAsGiven) {
  // A red plane that begins with a literal of 66 bytes "RGB..." codes to "ARGB...".
  Bytes pixels(16 * 16 * 4, 0);
  const char* start = "RGB";
  // The count byte of a literal is its length less one, so 66 bytes give 65, which is 'A'. Bytes 3
  // to 65 rise from 103 to 165, so no run splits the literal, and the zeros that follow end it at
  // 66. The first byte of each pixel stays 0, which leaves the likeness to "ARGB" as the reason
  // for storing as given.
  for (size_t i = 0; i < 66; ++i) pixels[i * 4 + 1] = uint8_t(i < 3 ? start[i] : 100 + i);
  OwnedHandle family, member(pixels), out;
  ASSERT_EQ(SetIconFamilyData(family.get(), kSmall32BitData, member.get()), noErr);
  EXPECT_EQ(StoredPayload(family.bytes(), kSmall32BitData), pixels);
  ASSERT_EQ(GetIconFamilyData(family.get(), kSmall32BitData, out.get()), noErr);
  EXPECT_EQ(out.bytes(), pixels);
}

TEST(MemberWriting, MembersBeyondTheCatalogueAreAnsweredUncompressed) {
  struct Case {
    OSType type;
    int side;
  };
  for (const Case& c : {Case{kIcon18PixelARGBData, 18}, Case{kIcon36PixelARGBData, 36},
                        Case{kIcon24PixelARGBData, 24}, Case{kIcon48PixelDoubleARGBData, 48},
                        Case{kIcon32PixelDoubleARGBData, 32}, Case{kIcon16PixelCompressedData, 16}}) {
    SCOPED_TRACE(TypeName(c.type));
    const Bytes pixels = TestImage(c.side, 9);
    // The family is built directly, not through SetIconFamilyData, so the reader meets both
    // codings under each type and has to tell them apart by content.
    for (const Bytes& payload : {EncodePng(pixels, c.side), ArgbPayload(pixels)}) {
      OwnedHandle family(Family({{c.type, payload}})), out;
      ASSERT_EQ(GetIconFamilyData(family.get(), c.type, out.get()), noErr);
      EXPECT_EQ(out.bytes(), pixels);
    }
  }
}

TEST(MemberWriting, ANestedSelectedFamilyIsAnsweredAsAFamilyItsMembersCanBeReadFrom) {
  const Bytes pixels = TestImage(16, 3);
  const Bytes inner = Family({{kIcon16PixelARGBData, ArgbPayload(pixels)}});
  const Bytes bare(inner.begin() + 8, inner.end());  // the elements without their header
  for (const Bytes& payload : {inner, bare}) {
    OwnedHandle family(Family({{kSelectedIconFamilyType, payload}})), nested, member;
    ASSERT_EQ(GetIconFamilyData(family.get(), kSelectedIconFamilyType, nested.get()), noErr);
    // For the bare payload this means the 8-byte header is put back in front, since the next call
    // needs a whole family to search.
    EXPECT_EQ(nested.bytes(), inner);
    ASSERT_EQ(GetIconFamilyData(nested.get(), kIcon16PixelARGBData, member.get()), noErr);
    EXPECT_EQ(member.bytes(), pixels);
  }
}

}  // namespace
