// Reading the twenty members as pictures: every accessor decodes its own member (or half) of
// one family holding all of them, with the colours of its standard table, on the desktop and
// in console applications.
#include <gtest/gtest.h>

#include "tests/support/ApplicationKindTest.h"
#include "tests/support/MemberTesting.h"

namespace {

using host::Rgba;
using membertest::Accessor;
using membertest::Bytes;
using membertest::Half;
using membertest::kAccessors;

// Distinct contents for every member and each half, covering the whole range of values.
uint32_t PatternValue(const Accessor& a, Half half, int32_t x, int32_t y) {
  const uint32_t seed = a.type & 0xFF;
  switch (a.depth) {
    case 1:
      return half == Half::kMask ? uint32_t((x * y + seed) % 5 < 2) : uint32_t((x + y + seed) % 3 == 0);
    case 4: return (x + 2 * y + seed) % 16;
    case 8: return (x + 3 * y + seed * 7) % 256;
    default: return uint32_t((x * 5 + seed) % 256) << 16 | uint32_t(y * 7 % 256) << 8 | uint32_t((x + y + seed) % 256);
  }
}

// The member bytes of every type, both halves of the 1-bit ones filled.
Bytes MemberFor(const Accessor& a) {
  Bytes bytes(size_t(a.memberBytes()), 0);
  for (Half half : {Half::kData, Half::kMask}) {
    if (a.depth != 1 && half == Half::kMask) continue;
    Accessor part = a;
    part.half = a.depth == 1 ? half : Half::kWhole;
    for (int32_t y = 0; y < a.pixels; ++y)
      for (int32_t x = 0; x < a.pixels; ++x)
        membertest::SetPixelValue(&bytes, part, x, y, PatternValue(a, part.half, x, y));
  }
  return bytes;
}

using MemberDecoding = testsupport::ApplicationKindTest<membertest::MemberTest>;

TEST_P(MemberDecoding, EveryAccessorShowsItsOwnMember) {
  host::Value family = NewFamily();
  Handle handle = HandleOf(family);
  for (const Accessor& a : kAccessors) ASSERT_TRUE(membertest::PutMember(handle, a.type, MemberFor(a))) << a.name;

  for (const Accessor& a : kAccessors) {
    SCOPED_TRACE(a.name);
    host::Value read = Read(family, a.name);
    EXPECT_EQ(LastError(family), 0);
    host::Picture* picture = read.as<host::Picture>();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width(), a.pixels);
    ASSERT_EQ(picture->height(), a.pixels);
    int mismatches = 0;
    for (int32_t y = 0; y < a.pixels && mismatches < 3; ++y) {
      for (int32_t x = 0; x < a.pixels && mismatches < 3; ++x) {
        const Rgba expected = membertest::ColourOfValue(a, PatternValue(a, a.half, x, y));
        const Rgba got = picture->Pixel(x, y);
        if (got != expected) {
          ++mismatches;
          ADD_FAILURE() << "got " << membertest::Describe(x, y, got) << ", expected "
                        << membertest::Describe(x, y, expected);
        }
      }
    }
  }
}

// The rules behind the tables, stated apart from the data files: bits set are black; a mask
// value v shows as the grey 255 - v, so that opaque is black.
TEST_P(MemberDecoding, MasksShowOpaqueAsBlack) {
  host::Value family = NewFamily();
  Handle handle = HandleOf(family);
  Bytes mask8(256);
  for (size_t i = 0; i < mask8.size(); ++i) mask8[i] = uint8_t(i);
  Bytes ics(64, 0);
  std::fill(ics.begin() + 32, ics.end(), 0xFF);  // data half clear, mask half set
  ASSERT_TRUE(membertest::PutMember(handle, FourCC("s8mk"), mask8));
  ASSERT_TRUE(membertest::PutMember(handle, FourCC("ics#"), ics));

  host::Value grey = Read(family, "Small8BitMask");
  ASSERT_NE(grey.as<host::Picture>(), nullptr);
  for (int v = 0; v < 256; ++v) {
    const uint8_t level = uint8_t(255 - v);
    EXPECT_EQ(grey.as<host::Picture>()->Pixel(v % 16, v / 16), (Rgba{level, level, level, 255})) << v;
  }
  host::Value data = Read(family, "Small1BitData");
  host::Value mask = Read(family, "Small1BitMask");
  ASSERT_NE(data.as<host::Picture>(), nullptr);
  ASSERT_NE(mask.as<host::Picture>(), nullptr);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(data.as<host::Picture>()->Pixel(x, y), membertest::kWhite);
      EXPECT_EQ(mask.as<host::Picture>()->Pixel(x, y), membertest::kBlack);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Applications, MemberDecoding,
                         testsupport::DesktopAndConsole(), testsupport::ApplicationKindName);

}  // namespace
