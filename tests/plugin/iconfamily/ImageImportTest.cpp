// SetIconImage of IconFamilyQOX, called as a script calls it: one square picture and its mask
// stored as the 32-bit alpha member of their size, and read back through GetIconImage.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "IconServices.h"
#include "MemoryManager.h"
#include "tests/support/ApplicationKindTest.h"
#include "testkit/FamilyBuilding.h"
#include "tests/support/HostTest.h"

namespace {

using host::Int;
using host::Ref;
using host::Rgba;
using host::Value;
using testsupport::FamilyHandle;
using testsupport::LastError;
using testsupport::MemberBytes;
using testsupport::PaintedPicture;
using testsupport::PictureOf;
using testsupport::PutMember;
using testsupport::AnsweredMembers;
using testsupport::StoredElements;
using testsupport::TypeName;

// Ties a picture's side in pixels to the type of the member that stores it with alpha.
struct AlphaSize {
  int32_t size;
  OSType type;
};
// There is no entry for 64, and RefusedPicturesLeaveTheFamilyAlone relies on that size being
// turned down.
const AlphaSize kAlphaSizes[] = {
    {16, kIcon16PixelARGBData},  {32, kIcon32PixelARGBData},   {48, kIcon48PixelARGBData},
    {128, kIcon128PixelARGBData}, {256, kIcon256PixelARGBData}, {512, kIcon512PixelARGBData},
    {1024, kIcon1024PixelARGBData},
};

// A picture whose every pixel differs from its neighbours in all three components.
Rgba ColorAt(int32_t x, int32_t y) {
  // The casts wrap modulo 256, so the pattern goes on for large pictures: at (40, 0) red is 280 -
  // 256 = 24. Alpha stays 255 because transparency comes from the mask alone.
  return Rgba{uint8_t(x * 7 + y), uint8_t(y * 3 + x * 5), uint8_t(x ^ (y * 11)), 255};
}
// A mask whose red varies; green and blue carry something else, which must not count.
Rgba MaskAt(int32_t x, int32_t y) {
  // Green is the complement of red, so code that averaged the components or took the wrong one
  // would store a different alpha.
  const uint8_t red = uint8_t(x * 13 + y * 5);
  return Rgba{red, uint8_t(255 - red), 17, 255};
}
// A grey mask, as a script's mask is, for the round trip.
Rgba GreyMaskAt(int32_t x, int32_t y) {
  const uint8_t grey = uint8_t(x * 13 + y * 5);
  return Rgba{grey, grey, grey, 255};
}

// Builds the member as it should be stored: row by row from the top, four bytes a pixel in the
// order alpha, red, green, blue. Pixel (1, 0) has colour 7, 5, 1 and mask red 13, so its bytes are
// 242, 7, 5, 1.
MemberBytes ExpectedMember(int32_t size) {
  MemberBytes bytes;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      const Rgba c = ColorAt(x, y);
      bytes.insert(bytes.end(), {uint8_t(255 - MaskAt(x, y).r), c.r, c.g, c.b});
    }
  }
  return bytes;
}

// A family holding some older members and an alpha member of every size, each of its own bytes.
Value PopulatedFamily(host::Host& host) {
  Value family = testsupport::NewFamily(host);
  Handle handle = FamilyHandle(host, family);
  EXPECT_EQ(noErr, PutMember(handle, kLarge32BitData, testsupport::UniformPixels32(32, 0, 1, 2, 3)));
  EXPECT_EQ(noErr, PutMember(handle, kLarge8BitMask, testsupport::Filled(1024, 0xAB)));
  EXPECT_EQ(noErr, PutMember(handle, kSmall1BitMask, testsupport::Filled(64, 0x5A)));
  // The size doubles as the red value. For 256, 512 and 1024 the cast gives 0, so those three
  // members differ in length rather than in content.
  for (const AlphaSize& alpha : kAlphaSizes) {
    EXPECT_EQ(noErr, PutMember(handle, alpha.type,
                               testsupport::UniformPixels32(alpha.size, 0x80, uint8_t(alpha.size),
                                                            9, 9)));
  }
  return family;
}

// Returns the method's own Boolean. A call the host could not make is reported separately, so it
// is not mistaken for a refusal.
bool SetIconImage(host::Host& host, const Value& family, const Value& pic, const Value& mask) {
  host::CallResult set = host.Call(family, "SetIconImage", {pic, mask});
  EXPECT_TRUE(set.ok) << set.error;
  return set.value.boolean();
}

using ImageImport = testsupport::HostTest;

TEST_F(ImageImport, EachSizeReplacesOnlyItsOwnMember) {
  for (const AlphaSize& alpha : kAlphaSizes) {
    SCOPED_TRACE(TypeName(alpha.type));
    Value family = PopulatedFamily(host());
    // Dithering is for the older members' encoder; it must not touch these bytes.
    ASSERT_TRUE(host().Set(family, "Dither", Value::Boolean(true)).ok);
    // Fetched once and used again after the call, so the test also depends on SetIconImage growing
    // the existing handle instead of replacing it.
    const Handle handle = FamilyHandle(host(), family);
    std::map<OSType, MemberBytes> before = AnsweredMembers(handle);

    Value pic = PaintedPicture(alpha.size, alpha.size, ColorAt);
    Value mask = PaintedPicture(alpha.size, alpha.size, MaskAt);
    EXPECT_TRUE(SetIconImage(host(), family, pic, mask));
    EXPECT_EQ(LastError(host(), family), 0);

    std::map<OSType, MemberBytes> after = AnsweredMembers(handle);
    // Copied before the entry is erased below. If the member is missing, operator[] gives an empty
    // one and the size check fails.
    const MemberBytes stored = after[alpha.type];
    EXPECT_EQ(stored.size(), size_t(4 * alpha.size * alpha.size));
    // Compared inside EXPECT_TRUE so that a mismatch does not print the bytes: the largest member
    // has 4 * 1024 * 1024 = 4194304 of them.
    EXPECT_TRUE(stored == ExpectedMember(alpha.size)) << "member bytes differ";
    // The stored size is taken out of both maps, and whatever remains has to be identical.
    after.erase(alpha.type);
    before.erase(alpha.type);
    EXPECT_TRUE(after == before) << "another member changed";
  }
}

TEST_F(ImageImport, StoringTwoSizesKeepsBoth) {
  Value family = testsupport::NewFamily(host());
  for (int32_t size : {16, 48}) {
    EXPECT_TRUE(SetIconImage(host(), family, PaintedPicture(size, size, ColorAt),
                             PaintedPicture(size, size, MaskAt)));
  }
  std::map<OSType, MemberBytes> stored = AnsweredMembers(FamilyHandle(host(), family));
  // The family began empty, so exactly two members also shows that storing a size adds nothing
  // besides it.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(stored[kIcon16PixelARGBData] == ExpectedMember(16));
  EXPECT_TRUE(stored[kIcon48PixelARGBData] == ExpectedMember(48));
}

TEST_F(ImageImport, RefusedPicturesLeaveTheFamilyAlone) {
  struct Case {
    const char* what;
    int32_t picWidth, picHeight, maskWidth, maskHeight;  // 0: nil
  };
  const Case cases[] = {
      {"64 is no member size", 64, 64, 64, 64},
      {"not square", 32, 48, 32, 48},
      {"mask of another size", 32, 32, 16, 16},
      {"mask wider than the picture", 32, 32, 48, 32},
      {"nil picture", 0, 0, 32, 32},
      {"nil mask", 32, 32, 0, 0},
  };
  Value family = PopulatedFamily(host());
  const Handle handle = FamilyHandle(host(), family);
  const std::map<OSType, MemberBytes> before = StoredElements(handle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A width of 0 in the table stands for nil, so nothing of size zero is painted.
    Value pic = c.picWidth ? PaintedPicture(c.picWidth, c.picHeight, ColorAt) : Value();
    Value mask = c.maskWidth ? PaintedPicture(c.maskWidth, c.maskHeight, MaskAt) : Value();
    // Reset for each case, or the -1 left by the one before would satisfy the check even if this
    // call set nothing.
    ASSERT_TRUE(host().Set(family, "LastError", Value::Integer(0)).ok);
    EXPECT_FALSE(SetIconImage(host(), family, pic, mask));
    EXPECT_EQ(LastError(host(), family), -1);
    // The comparison runs after each refusal, so a change is pinned to the case that made it.
    EXPECT_TRUE(StoredElements(handle) == before);
  }
}

TEST_F(ImageImport, AlphaIsTheComplementOfTheMasksRed) {
  struct Case {
    Rgba mask;
    uint8_t alpha;
  };
  // Alpha is 255 minus red, so red 200 gives 55. The last two rows share that red and differ in
  // green and blue, and must give the same alpha.
  const Case cases[] = {
      {{0, 0, 0, 255}, 255},       // black: opaque
      {{255, 255, 255, 255}, 0},   // white: transparent
      {{200, 0, 0, 255}, 55},
      {{200, 255, 255, 255}, 55},  // green and blue do not count
  };
  Value family = testsupport::NewFamily(host());
  // All cases use one family, so each also has to overwrite the member stored by the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mask.r) + "," + std::to_string(c.mask.g) + "," +
                 std::to_string(c.mask.b));
    const Rgba colour{10, 20, 30, 255};
    ASSERT_TRUE(SetIconImage(host(), family,
                             PaintedPicture(16, 16, [&](int32_t, int32_t) { return colour; }),
                             PaintedPicture(16, 16, [&](int32_t, int32_t) { return c.mask; })));
    const MemberBytes stored = testsupport::FetchMember(FamilyHandle(host(), family),
                                                        kIcon16PixelARGBData);
    // 16 * 16 pixels of four bytes each. The loop below reads i + 1 to i + 3, so a wrong length
    // must stop the test here.
    ASSERT_EQ(stored.size(), 1024u);
    for (size_t i = 0; i < stored.size(); i += 4) {
      ASSERT_EQ(stored[i], c.alpha) << "pixel " << i / 4;
      ASSERT_EQ(stored[i + 1], colour.r);
      ASSERT_EQ(stored[i + 2], colour.g);
      ASSERT_EQ(stored[i + 3], colour.b);
    }
  }
}

TEST_F(ImageImport, InvalidFamilyStillStores) {
  Value family = testsupport::NewFamily(host());
  // Valid does not hold this method back, unlike PutOnScrap, which answers -1 for a family marked
  // not valid.
  ASSERT_TRUE(host().Set(family, "Valid", Value::Boolean(false)).ok);
  EXPECT_TRUE(SetIconImage(host(), family, PaintedPicture(32, 32, ColorAt),
                           PaintedPicture(32, 32, MaskAt)));
  EXPECT_EQ(LastError(host(), family), 0);
  EXPECT_TRUE(testsupport::FetchMember(FamilyHandle(host(), family), kIcon32PixelARGBData) ==
              ExpectedMember(32));
}

TEST_F(ImageImport, PlatformFailuresAreReported) {
  Value family = PopulatedFamily(host());
  const Handle handle = FamilyHandle(host(), family);
  const std::map<OSType, MemberBytes> before = StoredElements(handle);
  // Painted before any failure is armed, so the allocation that fails is one made during
  // SetIconImage and not one of the test's own.
  Value pic = PaintedPicture(32, 32, ColorAt);
  Value mask = PaintedPicture(32, 32, MaskAt);

  // No memory for the member: -1, before any Icon Services call.
  platform::FailHandleAllocationAfter(1);
  EXPECT_FALSE(SetIconImage(host(), family, pic, mask));
  // Switched off before the status and the members are read, so the checks themselves are not
  // affected.
  platform::FailHandleAllocationAfter(0);
  EXPECT_EQ(LastError(host(), family), -1);
  EXPECT_TRUE(StoredElements(handle) == before);

  // A Handle property that names no live handle: Icon Services' own status comes back.
  Handle dead = NewHandle(8);
  // Disposing a handle just made leaves a value that has the form of a handle but no longer names
  // a live one.
  DisposeHandle(dead);
  ASSERT_TRUE(host().Set(family, "Handle",
                         Value::Integer(int32_t(reinterpret_cast<uintptr_t>(dead)))).ok);
  EXPECT_FALSE(SetIconImage(host(), family, pic, mask));
  const int32_t status = LastError(host(), family);
  EXPECT_NE(status, 0);
  // -1 is what the method sets itself, for a bad picture, no memory or no handle. A different
  // value shows that the status was passed on from the failing call.
  EXPECT_NE(status, -1);
  // The real handle goes back in, so that Close below disposes it and the last case starts from an
  // object in order.
  ASSERT_TRUE(host().Set(family, "Handle",
                         Value::Integer(int32_t(reinterpret_cast<uintptr_t>(handle)))).ok);

  // No handle at all.
  ASSERT_TRUE(host().Call(family, "Close").ok);
  // The pictures are the same good ones as before, so the refusal is due to the nil handle.
  EXPECT_FALSE(SetIconImage(host(), family, pic, mask));
  EXPECT_EQ(LastError(host(), family), -1);
}

// What SetIconImage stores, GetIconImage gives back: the same colours and the same mask.
using ImageRoundTrip = testsupport::ApplicationKindTest<>;

// Runs once for each kind of host application listed below. One family collects all the sizes, so
// each later size is read back with the earlier members present.
TEST_P(ImageRoundTrip, EverySizeComesBackUnchanged) {
  Value family = testsupport::NewFamily(host());
  for (const AlphaSize& alpha : kAlphaSizes) {
    SCOPED_TRACE(TypeName(alpha.type));
    const int32_t size = alpha.size;
    // The mask has to be grey. Only its red is stored, and it comes back in all three components,
    // so MaskAt's green and blue would be lost.
    ASSERT_TRUE(SetIconImage(host(), family, PaintedPicture(size, size, ColorAt),
                             PaintedPicture(size, size, GreyMaskAt)));
    Value pic, mask;
    // The method's result is just a Boolean. The two pictures come back through the Ref arguments,
    // which fill pic and mask.
    host::CallResult got = host().Call(family, "GetIconImage", {Int(size), Ref(pic), Ref(mask)});
    ASSERT_TRUE(got.ok) << got.error;
    ASSERT_TRUE(got.value.boolean());
    host::Picture* image = PictureOf(pic);
    host::Picture* grey = PictureOf(mask);
    ASSERT_TRUE(image != nullptr && grey != nullptr);
    ASSERT_EQ(image->width(), size);
    ASSERT_EQ(grey->height(), size);
    for (int32_t y = 0; y < size; ++y) {
      for (int32_t x = 0; x < size; ++x) {
        // Holds for fully transparent pixels too, so colours must not be multiplied by alpha on
        // the way. At (15, 12) the mask is 195 + 60 = 255, alpha is 0, and the colour 117, 111,
        // 139 still has to return.
        ASSERT_EQ(image->Pixel(x, y), ColorAt(x, y)) << "image at " << x << "," << y;
        // The mask is complemented twice: grey 18 at (1, 1) is stored as alpha 237 and read back
        // as 18.
        ASSERT_EQ(grey->Pixel(x, y), GreyMaskAt(x, y)) << "mask at " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, ImageRoundTrip,
                         testsupport::DesktopAndConsole(), testsupport::ApplicationKindName);

}  // namespace
