// Icon, IconMask, IconImage and GetIconImage of IconFamilyQOX, called as a script calls them,
// on small families made in the test. Every member is one uniform colour (or mask grey) of its
// own, so the pixel at the centre of a result tells which member served.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "IconServices.h"
#include "host/pictures/PicturePng.h"
#include "tests/support/ApplicationKindTest.h"
#include "testkit/FamilyBuilding.h"
#include "testkit/TestData.h"
#include "tests/support/HostTest.h"
#include "tests/support/MemberTesting.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace {

using host::Int;
using host::Ref;
using host::Rgba;
using host::Value;
using testsupport::Filled;
using testsupport::LastError;
using testsupport::PictureOf;
using testsupport::PutMember;
using testsupport::UniformPixels32;

constexpr int32_t kMissing = noIconDataAvailableErr;

// The colour the 8-bit members use: an index of the standard 8-bit table.
constexpr int kIcs8Index = 5;

// The standard 8-bit table's colour at index, read from the repository's colour-table data.
Rgba StandardColor8(int index) {
  std::ifstream csv(testsupport::RepositoryDataDir() + "/cluts/clut72.csv");
  std::string line;
  std::getline(csv, line);  // header
  while (std::getline(csv, line)) {
    std::istringstream fields(line);
    int i = 0, r = 0, g = 0, b = 0;
    char comma;
    if (fields >> i >> comma >> r >> comma >> g >> comma >> b && i == index) {
      return Rgba{uint8_t(r), uint8_t(g), uint8_t(b), 255};
    }
  }
  ADD_FAILURE() << "no entry " << index << " in clut72.csv";
  return Rgba{};
}

// Members the families are made of. Image members carry a colour, mask members a grey level
// (as decoded: black 0 = opaque), alpha members both.
enum Source {
  kNone, kIs32, kIcs8, kS8mk, kIl32, kL8mk, kIh32, kH8mk, kIt32, kT8mk,
  kIc04, kIc05, kIc06, kIc07, kIc08, kIc09, kIc10,
};

struct SourceInfo {
  const char* name;
  OSType type;
  int32_t pixels;
  Rgba color;
  uint8_t grey;  // the mask level it decodes to
};

const SourceInfo& Info(Source source) {
  static const SourceInfo infos[] = {
      {"none", 0, 0, {}, 0},
      {"is32", kSmall32BitData, 16, {200, 16, 16, 255}, 0},
      {"ics8", kSmall8BitData, 16, StandardColor8(kIcs8Index), 0},
      {"s8mk", kSmall8BitMask, 16, {}, 255 - 0xF0},
      {"il32", kLarge32BitData, 32, {16, 200, 16, 255}, 0},
      {"l8mk", kLarge8BitMask, 32, {}, 255 - 0xE0},
      {"ih32", kHuge32BitData, 48, {16, 16, 200, 255}, 0},
      {"h8mk", kHuge8BitMask, 48, {}, 255 - 0xD0},
      {"it32", kThumbnail32BitData, 128, {200, 200, 16, 255}, 0},
      {"t8mk", kThumbnail8BitMask, 128, {}, 255 - 0xC0},
      {"ic04", kIcon16PixelARGBData, 16, {40, 80, 120, 255}, 255 - 0xF8},
      {"ic05", kIcon32PixelARGBData, 32, {50, 90, 130, 255}, 255 - 0xE8},
      {"ic06", kIcon48PixelARGBData, 48, {60, 100, 140, 255}, 255 - 0xD8},
      {"ic07", kIcon128PixelARGBData, 128, {70, 110, 150, 255}, 255 - 0xC8},
      {"ic08", kIcon256PixelARGBData, 256, {80, 120, 160, 255}, 255 - 0xB8},
      {"ic09", kIcon512PixelARGBData, 512, {90, 130, 170, 255}, 255 - 0xA8},
      {"ic10", kIcon1024PixelARGBData, 1024, {100, 140, 180, 255}, 255 - 0x98},
  };
  return infos[source];
}

testsupport::MemberBytes MemberData(Source source) {
  const SourceInfo& info = Info(source);
  const size_t pixelCount = size_t(info.pixels) * size_t(info.pixels);
  switch (source) {
    case kIcs8:
      return Filled(pixelCount, kIcs8Index);
    case kS8mk: case kL8mk: case kH8mk: case kT8mk:
      return Filled(pixelCount, uint8_t(255 - info.grey));
    case kIs32: case kIl32: case kIh32: case kIt32:
      return UniformPixels32(info.pixels, 0, info.color.r, info.color.g, info.color.b);
    default:
      return UniformPixels32(info.pixels, uint8_t(255 - info.grey), info.color.r, info.color.g,
                             info.color.b);
  }
}

enum FamilyKind { kClassic, kAlphaOnly, kBoth, kMasksMissing, kOneSize, kNoMasks, kMaskOnly };

std::vector<Source> Members(FamilyKind kind) {
  const std::vector<Source> classic = {kIs32, kS8mk, kIl32, kL8mk, kIh32, kH8mk, kIt32, kT8mk};
  const std::vector<Source> alpha = {kIc04, kIc05, kIc06, kIc07, kIc08, kIc09, kIc10};
  switch (kind) {
    case kClassic: return classic;
    case kAlphaOnly: return alpha;
    case kBoth: {
      std::vector<Source> both = classic;
      both.insert(both.end(), alpha.begin(), alpha.end());
      return both;
    }
    case kMasksMissing: return {kIs32, kIl32, kIt32, kT8mk};
    case kOneSize: return {kIcs8, kS8mk};
    case kNoMasks: return {kIs32, kIl32};
    case kMaskOnly: return {kS8mk};
  }
  return {};
}

const char* KindName(FamilyKind kind) {
  static const char* names[] = {"Classic", "AlphaOnly", "Both", "MasksMissing", "OneSize",
                                "NoMasks", "MaskOnly"};
  return names[kind];
}

Value MakeFamily(host::Host& host, const std::vector<Source>& members) {
  Value family = testsupport::NewFamily(host);
  Handle handle = testsupport::FamilyHandle(host, family);
  for (Source source : members) {
    EXPECT_EQ(noErr, PutMember(handle, Info(source).type, MemberData(source)))
        << Info(source).name;
  }
  return family;
}

bool Near(uint8_t a, uint8_t b, int tolerance) { return std::abs(int(a) - int(b)) <= tolerance; }

// The picture is side x side and its centre is the source's colour (or mask grey).
void ExpectServed(const Value& result, Source source, int32_t side, bool asMask, int tolerance) {
  if (source == kNone) {
    EXPECT_TRUE(result.isNil()) << "nothing should serve";
    return;
  }
  host::Picture* picture = PictureOf(result);
  ASSERT_NE(picture, nullptr) << "expected " << Info(source).name;
  EXPECT_EQ(picture->width(), side);
  EXPECT_EQ(picture->height(), side);
  const Rgba centre = picture->Pixel(side / 2, side / 2);
  const SourceInfo& info = Info(source);
  if (asMask) {
    EXPECT_TRUE(Near(centre.r, info.grey, tolerance) && centre.r == centre.g &&
                centre.g == centre.b)
        << "mask grey " << int(centre.r) << ", " << info.name << " has " << int(info.grey);
  } else {
    EXPECT_TRUE(Near(centre.r, info.color.r, tolerance) && Near(centre.g, info.color.g, tolerance) &&
                Near(centre.b, info.color.b, tolerance))
        << "colour " << int(centre.r) << "," << int(centre.g) << "," << int(centre.b) << ", "
        << info.name << " has " << int(info.color.r) << "," << int(info.color.g) << ","
        << int(info.color.b);
  }
}

struct Choice {
  FamilyKind family;
  std::vector<int32_t> widths;
  Source iconImage, iconMask;  // the pair behind Icon(width)
  Source mask;                 // IconMask(width)
  Source image;                // IconImage(width)
  int32_t iconError, maskError, imageError;  // LastError after each
};

const std::vector<Choice>& Choices() {
  static const std::vector<Choice> choices = {
      {kClassic, {1, 16}, kIs32, kS8mk, kS8mk, kIs32, 0, 0, 0},
      {kClassic, {20, 32}, kIl32, kL8mk, kL8mk, kIl32, 0, 0, 0},
      {kClassic, {47, 48}, kIh32, kH8mk, kH8mk, kIh32, 0, 0, 0},
      // Above 128 nothing is bigger, so the search comes down to 128.
      {kClassic, {64, 128, 129, 256, 512, 600, 1024, 2000}, kIt32, kT8mk, kT8mk, kIt32, 0, 0, 0},

      // 'ic04' and 'ic05' are never chosen: small widths go up to 'ic06'.
      {kAlphaOnly, {1, 16, 20, 32, 47, 48}, kIc06, kIc06, kIc06, kIc06, 0, 0, 0},
      {kAlphaOnly, {64, 128}, kIc07, kIc07, kIc07, kIc07, 0, 0, 0},
      {kAlphaOnly, {129, 256}, kIc08, kIc08, kIc08, kIc08, 0, 0, 0},
      {kAlphaOnly, {512}, kIc09, kIc09, kIc09, kIc09, 0, 0, 0},
      {kAlphaOnly, {600, 1024, 2000}, kIc10, kIc10, kIc10, kIc10, 0, 0, 0},

      {kBoth, {1, 16}, kIs32, kS8mk, kS8mk, kIs32, 0, 0, 0},
      {kBoth, {20, 32}, kIl32, kL8mk, kL8mk, kIl32, 0, 0, 0},
      // At 48 and 128 the alpha member comes before the older ones.
      {kBoth, {47, 48}, kIc06, kIc06, kIc06, kIc06, 0, 0, 0},
      {kBoth, {64, 128}, kIc07, kIc07, kIc07, kIc07, 0, 0, 0},
      {kBoth, {129, 256}, kIc08, kIc08, kIc08, kIc08, 0, 0, 0},
      {kBoth, {512}, kIc09, kIc09, kIc09, kIc09, 0, 0, 0},
      {kBoth, {600, 1024, 2000}, kIc10, kIc10, kIc10, kIc10, 0, 0, 0},

      // 16 and 32 have images but no masks: Icon and IconMask go to 128, IconImage does not.
      {kMasksMissing, {1, 16}, kIt32, kT8mk, kT8mk, kIs32, 0, 0, 0},
      {kMasksMissing, {20, 32}, kIt32, kT8mk, kT8mk, kIl32, 0, 0, 0},
      {kMasksMissing, {47, 48, 64, 128, 129, 256, 512, 600, 1024, 2000}, kIt32, kT8mk, kT8mk,
       kIt32, 0, 0, 0},

      // The 8-bit image through the standard table when 'is32' is missing.
      {kOneSize, {1, 16, 20, 32, 47, 48, 64, 128, 129, 256, 512, 600, 1024, 2000}, kIcs8, kS8mk,
       kS8mk, kIcs8, 0, 0, 0},

      // No mask anywhere: no Icon, no IconMask; LastError is the last missing member's status.
      {kNoMasks, {1, 16}, kNone, kNone, kNone, kIs32, kMissing, kMissing, 0},
      {kNoMasks, {20, 32, 47, 48, 64, 128, 129, 256, 512, 600, 1024, 2000}, kNone, kNone, kNone,
       kIl32, kMissing, kMissing, 0},

      // A mask and no image: IconMask has it, but IconImage gives nil rather than the mask. Icon
      // tries 16 last from any width above it, where the mask is found.
      {kMaskOnly, {1}, kNone, kNone, kS8mk, kNone, kMissing, 0, kMissing},
      {kMaskOnly, {16, 32, 128, 2000}, kNone, kNone, kS8mk, kNone, 0, 0, kMissing},
  };
  return choices;
}

struct ChoiceCase {
  const Choice* choice;
  int32_t width;
};

std::vector<ChoiceCase> ChoiceCases() {
  std::vector<ChoiceCase> cases;
  for (const Choice& choice : Choices()) {
    for (int32_t width : choice.widths) cases.push_back({&choice, width});
  }
  return cases;
}

class ImageSelectionByWidth : public testsupport::HostTestWithParam<ChoiceCase> {};

TEST_P(ImageSelectionByWidth, ServesTheExpectedMembers) {
  const Choice& c = *GetParam().choice;
  const int32_t width = GetParam().width;
  Value family = MakeFamily(host(), Members(c.family));

  host::CallResult icon = host().Call(family, "Icon", {Int(width)});
  ASSERT_TRUE(icon.ok) << icon.error;
  // Scaling keeps a uniform colour exactly, whatever the width.
  ExpectServed(icon.value, c.iconImage, width, false, 0);
  if (c.iconImage != kNone) {
    host::Picture* picture = PictureOf(icon.value);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->Mask(false), nullptr) << "Icon's picture carries no mask";
    EXPECT_TRUE(Near(picture->MaskLevel(width / 2, width / 2), Info(c.iconMask).grey, 0))
        << "merged mask level " << int(picture->MaskLevel(width / 2, width / 2)) << ", "
        << Info(c.iconMask).name << " has " << int(Info(c.iconMask).grey);
  }
  EXPECT_EQ(LastError(host(), family), c.iconError) << "after Icon";

  host::CallResult mask = host().Call(family, "IconMask", {Int(width)});
  ASSERT_TRUE(mask.ok) << mask.error;
  ExpectServed(mask.value, c.mask, Info(c.mask).pixels, true, 0);
  EXPECT_EQ(LastError(host(), family), c.maskError) << "after IconMask";

  host::CallResult image = host().Call(family, "IconImage", {Int(width)});
  ASSERT_TRUE(image.ok) << image.error;
  ExpectServed(image.value, c.image, Info(c.image).pixels, false, 0);
  EXPECT_EQ(LastError(host(), family), c.imageError) << "after IconImage";
}

INSTANTIATE_TEST_SUITE_P(
    FamiliesAndWidths, ImageSelectionByWidth, ::testing::ValuesIn(ChoiceCases()),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) {
      return std::string(KindName(info.param.choice->family)) + "_" +
             std::to_string(info.param.width);
    });

// Icon(width) hands out its mask inside the picture: exported as PNG, white mask pixels are
// transparent and black ones opaque, scaled or not, in desktop and console applications.
using IconMaskMerge = testsupport::ApplicationKindTest<>;

TEST_P(IconMaskMerge, PngExportHasTheFamilysMaskAsAlpha) {
  Value family = MakeFamily(host(), {kIl32});
  // 'l8mk': the left half 0 (decodes white, transparent), the right half 255 (black, opaque).
  testsupport::MemberBytes mask(32 * 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) mask[size_t(y * 32 + x)] = x < 16 ? 0 : 255;
  }
  ASSERT_EQ(noErr, PutMember(testsupport::FamilyHandle(host(), family), kLarge8BitMask, mask));

  testsupport::ScratchFolder directory;
  for (int32_t width : {32, 64}) {
    SCOPED_TRACE("Icon(" + std::to_string(width) + ")");
    host::CallResult icon = host().Call(family, "Icon", {Int(width)});
    ASSERT_TRUE(icon.ok) << icon.error;
    host::Picture* picture = PictureOf(icon.value);
    ASSERT_NE(picture, nullptr);

    const std::string path = directory.Path("icon.png");
    std::string error;
    ASSERT_TRUE(host::SavePicturePng(*picture, path, &error)) << error;
    host::Picture* loaded = host::LoadPicturePng(path, host::PngAlpha::AlphaChannel, &error);
    std::remove(path.c_str());
    ASSERT_NE(loaded, nullptr) << error;
    // Away from the seam, where scaling blends the two halves.
    const int32_t margin = width / 8;
    for (int32_t y = 0; y < width; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        if (x >= width / 2 - margin && x < width / 2 + margin) continue;
        const Rgba pixel = loaded->Pixel(x, y);
        ASSERT_EQ(pixel.a, x < width / 2 ? 0 : 255) << "at " << x << "," << y;
        if (pixel.a == 255) {
          ASSERT_EQ(pixel, (Rgba{16, 200, 16, 255})) << "at " << x << "," << y;
        }
      }
    }
    loaded->HostRelease();
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, IconMaskMerge,
                         testsupport::DesktopAndConsole(), testsupport::ApplicationKindName);

using ImageSelection = testsupport::HostTest;

TEST_F(ImageSelection, GetIconImageDecodesEachAlphaMemberUnscaled) {
  Value family = MakeFamily(host(), Members(kBoth));
  for (Source source : {kIc04, kIc05, kIc06, kIc07, kIc08, kIc09, kIc10}) {
    SCOPED_TRACE(Info(source).name);
    Value pic, mask;
    host::CallResult got =
        host().Call(family, "GetIconImage", {Int(Info(source).pixels), Ref(pic), Ref(mask)});
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_TRUE(got.value.boolean());
    ExpectServed(pic, source, Info(source).pixels, false, 0);
    ExpectServed(mask, source, Info(source).pixels, true, 0);
    EXPECT_EQ(LastError(host(), family), 0);
  }
}

TEST_F(ImageSelection, GetIconImageWithoutThatAlphaMemberFails) {
  struct Case {
    const char* what;
    FamilyKind family;
    int32_t size;
    int32_t lastError;
  };
  const Case cases[] = {
      {"64 is no member size", kAlphaOnly, 64, -1},
      {"16 without 'ic04', though 'is32' and 's8mk' exist", kClassic, 16, kMissing},
      {"32 without 'ic05'", kClassic, 32, kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value family = MakeFamily(host(), Members(c.family));
    Value pic, mask;
    host::CallResult got = host().Call(family, "GetIconImage", {Int(c.size), Ref(pic), Ref(mask)});
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_FALSE(got.value.boolean());
    EXPECT_TRUE(pic.isNil());
    EXPECT_TRUE(mask.isNil());
    EXPECT_EQ(LastError(host(), family), c.lastError);
  }
}

TEST_F(ImageSelection, GetIconImageReleasesWhatTheVariablesHeld) {
  // A byref variable's reference passes to the plug-in for the call: the pictures the variables
  // held are released by GetIconImage, whether it succeeds or not, and the host does not release
  // them again. The fixture reports a leaked or doubly released picture.
  Value family = MakeFamily(host(), {kIc04});
  for (int32_t size : {16, 64}) {
    SCOPED_TRACE(size);
    Value pic = testsupport::NewPicture(8, 8);
    Value mask = testsupport::NewPicture(8, 8);
    host::CallResult got = host().Call(family, "GetIconImage", {Int(size), Ref(pic), Ref(mask)});
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.value.boolean(), size == 16);
    if (size == 16) {
      ExpectServed(pic, kIc04, 16, false, 0);
      ExpectServed(mask, kIc04, 16, true, 0);
    } else {
      EXPECT_TRUE(pic.isNil());
      EXPECT_TRUE(mask.isNil());
    }
  }
}

TEST_F(ImageSelection, GetIconImageHandsOutNothingWhenAPictureCannotBeMade) {
  // The image's picture is asked for first, then the mask's; either failing leaves both
  // variables empty and the picture already made is let go.
  Value family = MakeFamily(host(), {kIc05});
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth == 1 ? "no image picture" : "no mask picture");
    host().InjectFailure("newPicture", nth);
    Value pic, mask;
    host::CallResult got = host().Call(family, "GetIconImage", {Int(32), Ref(pic), Ref(mask)});
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_FALSE(got.value.boolean());
    EXPECT_TRUE(pic.isNil());
    EXPECT_TRUE(mask.isNil());
  }
}

TEST_F(ImageSelection, ClosedFamilyGivesNothing) {
  Value family = MakeFamily(host(), Members(kBoth));
  ASSERT_TRUE(host().Call(family, "Close").ok);
  ASSERT_TRUE(host().Set(family, "LastError", Value::Integer(77)).ok);

  // Icon and IconMask report nothing without a handle; IconImage and GetIconImage report -1.
  EXPECT_TRUE(host().Call(family, "Icon", {Int(32)}).value.isNil());
  EXPECT_EQ(LastError(host(), family), 77);
  EXPECT_TRUE(host().Call(family, "IconMask", {Int(32)}).value.isNil());
  EXPECT_EQ(LastError(host(), family), 77);
  EXPECT_TRUE(host().Call(family, "IconImage", {Int(32)}).value.isNil());
  EXPECT_EQ(LastError(host(), family), -1);

  ASSERT_TRUE(host().Set(family, "LastError", Value::Integer(77)).ok);
  Value pic, mask;
  host::CallResult got = host().Call(family, "GetIconImage", {Int(32), Ref(pic), Ref(mask)});
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_FALSE(got.value.boolean());
  EXPECT_EQ(LastError(host(), family), -1);
}

TEST_F(ImageSelection, ValidFalseStopsOnlyTheOlderMembers) {
  // The older members are decoded only for a valid family; the alpha members regardless.
  Value family = MakeFamily(host(), {kIl32, kL8mk, kIc05});
  ASSERT_TRUE(host().Set(family, "Valid", Value::Boolean(false)).ok);

  EXPECT_TRUE(host().Call(family, "Icon", {Int(32)}).value.isNil());
  EXPECT_EQ(LastError(host(), family), -1);
  Value pic, mask;
  host::CallResult got = host().Call(family, "GetIconImage", {Int(32), Ref(pic), Ref(mask)});
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_TRUE(got.value.boolean());
  ExpectServed(pic, kIc05, 32, false, 0);
  ExpectServed(mask, kIc05, 32, true, 0);
}

TEST_F(ImageSelection, IconOfWidthBelowOneIsNil) {
  Value family = MakeFamily(host(), Members(kClassic));
  for (int32_t width : {0, -5}) {
    host::CallResult icon = host().Call(family, "Icon", {Int(width)});
    ASSERT_TRUE(icon.ok) << icon.error;
    EXPECT_TRUE(icon.value.isNil()) << "Icon(" << width << ")";
  }
}

// The order of preference within one size of the older members. Each member of the size has a
// colour (or mask grey) of its own; removing the preferred one at a time shows which comes next.
struct OlderSize {
  int32_t size;
  OSType rgb32, index8, index4, oneBit, grey8;
};
const OlderSize kOlderSizes[] = {
    {16, kSmall32BitData, kSmall8BitData, kSmall4BitData, kSmall1BitMask, kSmall8BitMask},
    {32, kLarge32BitData, kLarge8BitData, kLarge4BitData, kLarge1BitMask, kLarge8BitMask},
    {48, kHuge32BitData, kHuge8BitData, kHuge4BitData, kHuge1BitMask, kHuge8BitMask},
};

constexpr Rgba kRgb32Colour{200, 16, 16, 255};
constexpr uint8_t kIndex8 = 5, kIndex4 = 6, kGrey8Byte = 0x40;
const Rgba kBlackPixel{0, 0, 0, 255}, kWhitePixel{255, 255, 255, 255};

// Every pixel of the picture is what expected(x, y) says.
void ExpectPixels(const Value& result, int32_t side,
                  const std::function<Rgba(int32_t, int32_t)>& expected) {
  host::Picture* picture = PictureOf(result);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->width(), side);
  ASSERT_EQ(picture->height(), side);
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      ASSERT_EQ(picture->Pixel(x, y), expected(x, y)) << "at " << x << "," << y;
    }
  }
}

TEST_F(ImageSelection, OlderMembersServeInTheirOrderOfPreference) {
  for (const OlderSize& s : kOlderSizes) {
    const int32_t n = s.size;
    const size_t pixels = size_t(n) * size_t(n);
    // The 1-bit member: its data half all set (black); its mask half black on the left half of
    // each row, white on the right, so that the two halves cannot be taken for each other.
    testsupport::MemberBytes oneBit = Filled(pixels / 8, 0xFF);
    for (int32_t y = 0; y < n; ++y) {
      for (int32_t byte = 0; byte < n / 8; ++byte) oneBit.push_back(byte < n / 16 ? 0xFF : 0x00);
    }
    const std::map<OSType, testsupport::MemberBytes> members = {
        {s.rgb32, UniformPixels32(n, 0, kRgb32Colour.r, kRgb32Colour.g, kRgb32Colour.b)},
        {s.index8, Filled(pixels, kIndex8)},
        {s.index4, Filled(pixels / 2, kIndex4 << 4 | kIndex4)},
        {s.oneBit, oneBit},
        {s.grey8, Filled(pixels, kGrey8Byte)},
    };
    const auto uniform = [](Rgba colour) { return [colour](int32_t, int32_t) { return colour; }; };
    const auto maskHalf = [n](int32_t x, int32_t) { return x < n / 2 ? kBlackPixel : kWhitePixel; };
    const uint8_t grey = 255 - kGrey8Byte;
    const struct {
      const char* what;
      std::vector<OSType> absent;
      std::function<Rgba(int32_t, int32_t)> image, mask;
    } cases[] = {
        {"every member", {}, uniform(kRgb32Colour), uniform(Rgba{grey, grey, grey, 255})},
        {"no 32-bit image", {s.rgb32}, uniform(membertest::StandardColors(72).at(kIndex8)),
         uniform(Rgba{grey, grey, grey, 255})},
        {"no 32- or 8-bit image", {s.rgb32, s.index8},
         uniform(membertest::StandardColors(68).at(kIndex4)), uniform(Rgba{grey, grey, grey, 255})},
        {"the 1-bit member and the 8-bit mask", {s.rgb32, s.index8, s.index4},
         uniform(kBlackPixel), uniform(Rgba{grey, grey, grey, 255})},
        {"no 8-bit mask", {s.grey8}, uniform(kRgb32Colour), maskHalf},
        {"the 1-bit member alone", {s.rgb32, s.index8, s.index4, s.grey8}, uniform(kBlackPixel),
         maskHalf},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(n) + ": " + c.what);
      Value family = testsupport::NewFamily(host());
      Handle handle = testsupport::FamilyHandle(host(), family);
      for (const auto& member : members) {
        if (std::find(c.absent.begin(), c.absent.end(), member.first) != c.absent.end()) continue;
        ASSERT_EQ(noErr, PutMember(handle, member.first, member.second));
      }
      host::CallResult image = host().Call(family, "IconImage", {Int(n)});
      ASSERT_TRUE(image.ok) << image.error;
      ExpectPixels(image.value, n, c.image);
      host::CallResult mask = host().Call(family, "IconMask", {Int(n)});
      ASSERT_TRUE(mask.ok) << mask.error;
      ExpectPixels(mask.value, n, c.mask);
    }
  }
}

}  // namespace
