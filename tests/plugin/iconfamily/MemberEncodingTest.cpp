// Assigning pictures to the twenty members: the member bytes of black and white pictures,
// scaling to the member's size, the two halves of 1-bit members, dithering, and pictures in a
// member's own palette coming back unchanged.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/MemberTesting.h"

namespace {

using host::Rgba;
using host::Value;
using membertest::Accessor;
using membertest::Bytes;
using membertest::Half;
using membertest::kAccessors;
using membertest::kBlack;
using membertest::kWhite;

const Accessor& Find(const char* name) {
  for (const Accessor& a : kAccessors)
    if (std::string(a.name) == name) return a;
  throw std::logic_error(name);
}

class MemberEncoding : public membertest::MemberTest {
 protected:
  Bytes Member(const Value& family, OSType type) {
    Bytes bytes;
    OSErr status = noErr;
    EXPECT_TRUE(membertest::GetMember(HandleOf(family), type, &bytes, &status)) << status;
    return bytes;
  }
  // The member's bytes after assigning the picture to the accessor of a family without it.
  Bytes Encode(const Accessor& a, const Value& picture) {
    Value family = NewFamily();
    Write(family, a.name, picture);
    EXPECT_EQ(LastError(family), 0);
    return Member(family, a.type);
  }
};

// Black and white, by the tables of each member: 1-bit, 4-bit (68), 8-bit (72) and grey (40)
// indices run from white at 0 to black at the last; 32-bit pixels are 0, R, G, B. The half of a
// 1-bit member that is not written stays zero.
TEST_F(MemberEncoding, BlackAndWhiteGiveTheMemberBytes) {
  for (const Accessor& a : kAccessors) {
    for (bool black : {true, false}) {
      SCOPED_TRACE(std::string(a.name) + (black ? " black" : " white"));
      const Bytes bytes = Encode(a, membertest::FilledPicture(a.pixels, a.pixels, black ? kBlack : kWhite));
      ASSERT_EQ(bytes.size(), size_t(a.memberBytes()));
      Bytes expected(bytes.size(), 0);
      if (a.depth == 32) {
        for (size_t i = 0; i < expected.size(); i += 4)
          std::fill(expected.begin() + i + 1, expected.begin() + i + 4, black ? 0 : 255);
      } else {
        std::fill_n(expected.begin() + a.offset(), a.partBytes(), black ? 0xFF : 0x00);
      }
      EXPECT_TRUE(bytes == expected);
    }
  }
}

// The reader opened on the picture keeps its lock while the encoder locks the description once
// more, untyped; both are given back.
TEST_F(MemberEncoding, TheDescriptionIsLockedWhileTheReaderHoldsThePicture) {
  Value family = NewFamily();
  Write(family, "Large8BitData", membertest::FilledPicture(32, 32, kBlack));
  EXPECT_EQ(LastError(family), 0);
  EXPECT_EQ(host().Counter("pictureNestedLocks"), 1);
  EXPECT_EQ(host().Counter("pictureLocks"), host().Counter("pictureUnlocks"));
  EXPECT_EQ(host::LockedPictureCount(), 0);
}

TEST_F(MemberEncoding, PicturesAreScaledToTheMemberWithoutKeepingTheirShape) {
  // 64 x 32, left half black: squeezed to 32 x 32, the left 16 columns are black.
  const Bytes squeezed = Encode(Find("Large8BitData"), membertest::ScriptPicture(64, 32, [](int32_t x, int32_t) {
    return x < 32 ? kBlack : kWhite;
  }));
  ASSERT_EQ(squeezed.size(), 1024u);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) ASSERT_EQ(squeezed[y * 32 + x], x < 16 ? 0xFF : 0x00) << x << ", " << y;

  // 64 x 32, black in its left quarter and its top quarter: the same quarters of the member,
  // which a width taken for a height would not give.
  const Bytes quarters = Encode(Find("Large8BitData"), membertest::ScriptPicture(64, 32, [](int32_t x, int32_t y) {
    return x < 16 || y < 8 ? kBlack : kWhite;
  }));
  Bytes expected(1024, 0x00);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      if (x < 8 || y < 8) expected[size_t(y * 32 + x)] = 0xFF;
  EXPECT_TRUE(quarters == expected);

  // 16 x 16 of distinct colours: stretched to 128 x 128, each becomes an 8 x 8 block, upright.
  auto colour = [](int32_t x, int32_t y) { return Rgba{uint8_t(x * 16), uint8_t(y * 16), uint8_t(255 - x - y), 255}; };
  const Accessor& thumbnail = Find("Thumbnail32BitData");
  const Bytes stretched = Encode(thumbnail, membertest::ScriptPicture(16, 16, colour));
  ASSERT_EQ(stretched.size(), 65536u);
  EXPECT_TRUE(membertest::HoldsColourBlocks(stretched, thumbnail, 8, colour));
}

TEST_F(MemberEncoding, WritingOneHalfKeepsTheOther) {
  Value family = NewFamily();
  Write(family, "Large1BitData", membertest::FilledPicture(32, 32, kBlack));
  Bytes icn = Member(family, FourCC("ICN#"));
  ASSERT_EQ(icn.size(), 256u);
  EXPECT_TRUE(std::all_of(icn.begin(), icn.begin() + 128, [](uint8_t b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(icn.begin() + 128, icn.end(), [](uint8_t b) { return b == 0; }));

  Write(family, "Large1BitMask", membertest::ScriptPicture(32, 32, [](int32_t x, int32_t) {
    return x < 16 ? kBlack : kWhite;
  }));
  icn = Member(family, FourCC("ICN#"));
  ASSERT_EQ(icn.size(), 256u);
  EXPECT_TRUE(std::all_of(icn.begin(), icn.begin() + 128, [](uint8_t b) { return b == 0xFF; }))
      << "the data half written first must stay";
  for (int row = 0; row < 32; ++row) {
    const uint8_t* mask = icn.data() + 128 + row * 4;
    EXPECT_EQ(mask[0] << 24 | mask[1] << 16 | mask[2] << 8 | mask[3], int(0xFFFF0000)) << row;
  }

  // A member that was there before: the data half keeps its bytes exactly.
  Bytes existing(576);
  for (size_t i = 0; i < existing.size(); ++i) existing[i] = uint8_t(i * 7 + 3);
  ASSERT_TRUE(membertest::PutMember(HandleOf(family), FourCC("ich#"), existing));
  Write(family, "Huge1BitMask", membertest::FilledPicture(48, 48, kWhite));
  const Bytes ich = Member(family, FourCC("ich#"));
  ASSERT_EQ(ich.size(), 576u);
  EXPECT_TRUE(std::equal(ich.begin(), ich.begin() + 288, existing.begin()));
  EXPECT_TRUE(std::all_of(ich.begin() + 288, ich.end(), [](uint8_t b) { return b == 0; }));

  // A member there before but shorter than both halves (longer than one) counts as absent: the
  // member written has both halves, the other one zero.
  ASSERT_TRUE(membertest::PutMember(HandleOf(family), FourCC("ics#"), Bytes(40, 0xAB)));
  Write(family, "Small1BitMask", membertest::FilledPicture(16, 16, kBlack));
  EXPECT_EQ(LastError(family), 0);
  const Bytes ics = Member(family, FourCC("ics#"));
  ASSERT_EQ(ics.size(), 64u);
  EXPECT_TRUE(std::all_of(ics.begin(), ics.begin() + 32, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(ics.begin() + 32, ics.end(), [](uint8_t b) { return b == 0xFF; }));
}

// A horizontal grey ramp into 1 bit. The plain copy takes the nearest of black and white, so
// every column is one colour; the dithering copy spreads the error, mixing the middle columns
// while the dark end stays mostly black and the light end mostly white. The setting is read
// on every call.
TEST_F(MemberEncoding, DitherSelectsTheDiffusingCopyOnEveryCall) {
  const Value ramp = membertest::ScriptPicture(32, 32, [](int32_t x, int32_t) {
    const uint8_t level = uint8_t(x * 255 / 31);
    return Rgba{level, level, level, 255};
  });
  const Accessor& a = Find("Large1BitData");
  Value family = NewFamily();
  std::vector<Bytes> results;
  for (bool dither : {false, true, false, true}) {
    SetProperty(family, "Dither", Value::Boolean(dither));
    Write(family, a.name, ramp);
    EXPECT_EQ(LastError(family), 0);
    results.push_back(Member(family, a.type));
  }
  EXPECT_TRUE(results[0] == results[2]);
  EXPECT_TRUE(results[1] == results[3]);

  auto blackInColumn = [&a](const Bytes& bytes, int32_t x) {
    int count = 0;
    for (int32_t y = 0; y < 32; ++y) count += membertest::PixelValue(bytes, a, x, y) != 0;
    return count;
  };
  int mixedPlain = 0, mixedDithered = 0, darkEnd = 0, lightEnd = 0;
  for (int32_t x = 0; x < 32; ++x) {
    const int plain = blackInColumn(results[0], x), dithered = blackInColumn(results[1], x);
    EXPECT_EQ(plain, x < 16 ? 32 : 0) << "plain copy, column " << x;
    mixedPlain += plain != 0 && plain != 32;
    mixedDithered += dithered != 0 && dithered != 32;
    if (x < 8) darkEnd += dithered;
    if (x >= 24) lightEnd += dithered;
  }
  EXPECT_EQ(mixedPlain, 0);
  EXPECT_GE(mixedDithered, 16) << "the dithered ramp must mix black and white";
  EXPECT_GT(darkEnd, 8 * 32 * 3 / 4);
  EXPECT_LT(lightEnd, 8 * 32 / 4);
}

// Pixels that are already colours of the member's table (or any colour for 32 bits) come back
// from encode and decode exactly.
TEST_F(MemberEncoding, PicturesInTheMembersPaletteSurviveARoundTrip) {
  for (const Accessor& a : kAccessors) {
    SCOPED_TRACE(a.name);
    const uint32_t values = a.depth == 32 ? 1u << 24 : 1u << a.depth;
    auto value = [values](int32_t x, int32_t y) { return uint32_t(x * 37 + y * 101 + x * y * 13) % values; };
    const Value picture = membertest::ScriptPicture(a.pixels, a.pixels, [&](int32_t x, int32_t y) {
      return membertest::ColourOfValue(a, value(x, y));
    });
    Value family = NewFamily();
    Write(family, a.name, picture);
    ASSERT_EQ(LastError(family), 0);
    const Value back = Read(family, a.name);
    ASSERT_EQ(LastError(family), 0);
    host::Picture* decoded = back.as<host::Picture>();
    ASSERT_NE(decoded, nullptr);
    int mismatches = 0;
    for (int32_t y = 0; y < a.pixels && mismatches < 3; ++y) {
      for (int32_t x = 0; x < a.pixels && mismatches < 3; ++x) {
        const Rgba want = membertest::ColourOfValue(a, value(x, y));
        if (decoded->Pixel(x, y) != want) {
          ++mismatches;
          ADD_FAILURE() << "got " << membertest::Describe(x, y, decoded->Pixel(x, y))
                        << ", wrote " << membertest::Describe(x, y, want);
        }
      }
    }
  }
}

}  // namespace
