// DrawPicture with destination rectangles at the ends of the 32-bit range, as a script may pass
// them: nothing overflows, and what lands in the target is drawn.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "host/EntryPoints.h"
#include "host/pictures/Graphics.h"
#include "host/pictures/Picture.h"
#include "tests/support/ApplicationKindTest.h"

namespace {

using host::Picture;
using host::Rgba;

const Rgba kRed{255, 0, 0, 255}, kWhite{255, 255, 255, 255};

class DrawPictureExtremesTest : public testsupport::ApplicationKindTest<> {
 protected:
  std::string PluginPath() const override { return ""; }
  static void Release(Picture* p) {
    reinterpret_cast<hostapi::REALUnlockObject>(HostResolveEntryPoint("REALUnlockObject"))(
        p->handle());
  }
};

TEST_P(DrawPictureExtremesTest, EdgesBeyondTheIntegerRangeDrawOnlyWhatLandsInTheTarget) {
  struct Case {
    int32_t x, y, w, h;
    bool covers;  // the rectangle covers the whole 4 x 4 target
  } cases[] = {
      {INT_MAX - 10, 0, INT_MAX, 4, false},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, false},
      {0, INT_MAX - 1, 4, INT_MAX, false},
      {INT_MIN, 0, INT_MAX, 4, false},  // ends one pixel before the target
      {-2000000000, 0, INT_MAX, 4, true},
      {0, 0, INT_MAX, INT_MAX, true},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, false},
      {-INT_MAX + 4, -INT_MAX + 4, INT_MAX, INT_MAX, true},  // ends exactly at the far edge
  };
  Picture* source = Picture::Create(4, 4, false);
  Picture* target = Picture::Create(4, 4, false);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  source->Fill(kRed);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.w) +
                 " x " + std::to_string(c.h));
    target->Fill(kWhite);
    host::DrawPicture(target, source, c.x, c.y, c.w, c.h, 0, 0, 4, 4);
    int wrong = 0;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) wrong += target->Pixel(x, y) != (c.covers ? kRed : kWhite);
    EXPECT_EQ(wrong, 0);
  }
  Release(source);
  Release(target);
}

INSTANTIATE_TEST_SUITE_P(Stores, DrawPictureExtremesTest, testsupport::DesktopAndConsole(),
                         testsupport::ApplicationKindName);

}  // namespace
