// Off-screen worlds turned into host pictures: which worlds give a picture, how each depth's
// pixels arrive, and that every world is disposed.
#include <gd.h>
#include <gtest/gtest.h>

#include <vector>

#include "plugin/picture/GWorldPicture.h"
#include "tests/support/MemberTesting.h"
#include "tests/support/PictureTest.h"
#include "testkit/QuickDrawLibrary.h"

namespace {

using host::Rgba;
using membertest::Describe;
using testsupport::QuickDraw;

// A test makes a world here, writes raw pixel bytes into it through Row, and hands it to Build,
// which turns it into a host picture. The conversion takes the world over and disposes it whether
// or not a picture results, so neither the world nor a pointer from Row may be used after Build.
// Pictures that do result are collected by the fixture and released at the end of the test, so the
// tests don't release them.
GWorldPtr NewWorld(short depth, Rect bounds, CTabHandle table = nullptr) {
  GWorldPtr world = nullptr;
  EXPECT_EQ(QuickDraw().NewGWorld(&world, depth, &bounds, table, nullptr, 0), noErr);
  return world;
}

// Steps by the row length of the pixmap, not by width times pixel size, because rows can be
// padded: five 24-bit pixels take 15 bytes, but the next row starts at 16.
UInt8* Row(GWorldPtr world, int y) {
  PixMapHandle pixmap = QuickDraw().GetGWorldPixMap(world);
  return reinterpret_cast<UInt8*>(QuickDraw().GetPixBaseAddr(pixmap)) +
         y * QuickDraw().GetPixRowBytes(pixmap);
}

class GWorldPictureTest : public testsupport::PictureTest {
 protected:
  void TearDown() override {
    for (REALpicture picture : made_) REALUnlockObject(picture);
    made_.clear();
    PictureTest::TearDown();
  }

  // The picture of a world, checking that the world is gone afterwards.
  REALpicture Build(GWorldPtr world) {
    // Counted first so that only the change made by this call matters: one world fewer, or no
    // change when the world is null.
    const long worldsBefore = platform::LiveGWorldCount();
    REALpicture picture = REALBuildPictureFromGWorld(world);
    EXPECT_EQ(platform::LiveGWorldCount(), worldsBefore - (world ? 1 : 0))
        << "the world must be disposed";
    if (picture != nullptr) made_.push_back(picture);
    return picture;
  }

 private:
  std::vector<REALpicture> made_;
};

// Rect is top, left, bottom, right in 16-bit coordinates. A side of 32768 can't start at 0, as
// 32767 is the largest coordinate, so those cases run from -16384 to 16384.
TEST_F(GWorldPictureTest, WorldsWithoutAPictureAreDisposedBeforeAskingForOne) {
  struct Case {
    const char* name;
    short depth;
    Rect bounds;
  } cases[] = {
      {"0 x 0", 32, Rect{0, 0, 0, 0}},
      {"no rows", 24, Rect{0, 0, 0, 8}},
      {"32768 x 10", 8, Rect{0, -16384, 10, 16384}},
      {"10 x 32768", 8, Rect{-16384, 0, 16384, 10}},
      {"16 bits", 16, Rect{0, 0, 4, 4}},
      {"4 bits", 4, Rect{0, 0, 4, 4}},
      {"1 bit", 1, Rect{0, 0, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GWorldPtr world = NewWorld(c.depth, c.bounds);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(Build(world), nullptr);
  }
  EXPECT_EQ(host().CallCount("newPicture"), 0);
  EXPECT_EQ(Build(nullptr), nullptr);
}

// 32767 is the last accepted width, one less than the 32768 refused above.
TEST_F(GWorldPictureTest, TheWidestPictureTheHostMakesIsAskedFor) {
  REALpicture picture = Build(NewWorld(8, Rect{0, 0, 10, 32767}));
  EXPECT_EQ(host().CallCount("newPicture"), 1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(Pic(picture)->width(), 32767);
  EXPECT_EQ(Pic(picture)->height(), 10);

  // The host now refuses a picture of valid size, and Build checks that the world is disposed on
  // this path too.
  host().InjectFailure("newPicture");
  EXPECT_EQ(Build(NewWorld(8, Rect{0, 0, 10, 32767})), nullptr);
}

TEST_F(GWorldPictureTest, EightBitValuesAreGreyLevelsWhateverTheTable) {
  // In both standard 8-bit tables index 0 is white and 255 black: the table must not apply.
  for (short tableId : {72, 40}) {
    SCOPED_TRACE(tableId);
    CTabHandle table = QuickDraw().GetCTable(tableId);
    GWorldPtr world = NewWorld(8, Rect{0, 0, 1, 3}, table);
    QuickDraw().DisposeCTable(table);  // the world keeps a copy
    // The expected greys are the reverse of what the table would give: 0 must come out black and
    // 255 white. The middle value 0x80 must arrive as 128.
    Row(world, 0)[0] = 0;
    Row(world, 0)[1] = 255;
    Row(world, 0)[2] = 0x80;
    REALpicture picture = Build(world);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Pic(picture)->Pixel(0, 0), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(Pic(picture)->Pixel(1, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(Pic(picture)->Pixel(2, 0), (Rgba{128, 128, 128, 255}));
  }
}

TEST_F(GWorldPictureTest, PaddedTwentyFourBitRowsLoseTheirPadding) {
  constexpr int kWidth = 5, kHeight = 3;  // 15 bytes a row, padded to 16
  GWorldPtr world = NewWorld(24, Rect{0, 0, kHeight, kWidth});
  // Without padding the test would prove nothing, so the row length is made sure of first.
  ASSERT_EQ(QuickDraw().GetPixRowBytes(QuickDraw().GetGWorldPixMap(world)), 16);
  // Neighbouring pixels differ, so a shift shows up. If rows were read as 15 bytes, the second
  // would begin with the padding byte 0xEE as its red, where 0 is expected.
  auto colour = [](int x, int y) { return Rgba{uint8_t(x * 40), uint8_t(60 + y), uint8_t(x + y), 255}; };
  for (int y = 0; y < kHeight; ++y) {
    UInt8* row = Row(world, y);
    for (int x = 0; x < kWidth; ++x) {
      const Rgba c = colour(x, y);
      row[x * 3] = c.r;
      row[x * 3 + 1] = c.g;
      row[x * 3 + 2] = c.b;
    }
    row[15] = 0xEE;  // the padding byte
  }
  REALpicture picture = Build(world);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(Pic(picture)->width(), kWidth);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      EXPECT_EQ(Pic(picture)->Pixel(x, y), colour(x, y)) << Describe(x, y, Pic(picture)->Pixel(x, y));
}

TEST_F(GWorldPictureTest, ThirtyTwoBitFirstByteBecomesConsoleTransparency) {
  Restart(testsupport::PictureHost{host::AppKind::Console});
  GWorldPtr world = NewWorld(32, Rect{0, 0, 1, 2});
  // Four bytes a pixel, the first followed by red, green and blue.
  const UInt8 pixels[8] = {0, 10, 20, 30, 255, 40, 50, 60};
  std::copy(pixels, pixels + 8, Row(world, 0));
  REALpicture picture = Build(world);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(Pic(picture)->storeKind(), host::StoreKind::Console);
  gdImagePtr image = static_cast<host::ConsoleStore&>(Pic(picture)->store()).image();
  // gd keeps a pixel as 0xAARRGGBB, with transparency from 0 for opaque to 127 for clear. First
  // byte 0 gives 0x00, then 10, 20, 30 are 0A, 14, 1E; first byte 255 is brought down to 0x7F.
  EXPECT_EQ(uint32_t(image->tpixels[0][0]), 0x000A141Eu);
  EXPECT_EQ(uint32_t(image->tpixels[0][1]), 0x7F28323Cu);
}

// On the desktop the first byte has no effect: 0 and 255 both give an opaque pixel. One pixel in
// each of two rows also checks the step between rows.
TEST_F(GWorldPictureTest, ThirtyTwoBitColoursArriveOnTheDesktop) {
  GWorldPtr world = NewWorld(32, Rect{0, 0, 2, 1});
  const UInt8 top[4] = {0, 1, 2, 3}, bottom[4] = {255, 250, 128, 7};
  std::copy(top, top + 4, Row(world, 0));
  std::copy(bottom, bottom + 4, Row(world, 1));
  REALpicture picture = Build(world);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(Pic(picture)->Pixel(0, 0), (Rgba{1, 2, 3, 255}));
  EXPECT_EQ(Pic(picture)->Pixel(0, 1), (Rgba{250, 128, 7, 255}));
}

}  // namespace
