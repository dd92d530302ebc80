// Drawing icons into Core Graphics contexts and hit-testing them, at several sizes and
// alignments.
#include "tests/platform/iconrefs/IconRefTesting.h"

namespace {

using namespace icnstest;

// Draws one icon family into small bitmaps and compares pixels, then asks the hit-testing calls
// about the same icon. The icon is opaque only in its left half, red above and blue below, so
// placement, scaling and masking can all be read from the colours. The fixture owns the icon
// reference for the length of a test, and each canvas starts out grey, so any pixel that is not
// grey was drawn. Drawing takes rectangles with y upwards, while hit-testing takes QuickDraw ones
// with v downwards.
constexpr OSType kCreator = FourCC("Qdrw");

class Drawing : public IconRefTest {
 protected:
  void SetUp() override {
    IconRefTest::SetUp();
    OwnedHandle family(HalfOpaqueFamily());
    ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("half"), family.get(), &icon_), noErr);
    // The registration is removed at once; the reference in icon_ alone keeps the icon usable
    // until TearDown releases it.
    ASSERT_EQ(UnregisterIconRef(kCreator, FourCC("half")), noErr);
  }
  void TearDown() override {
    // Released before the base class cleans up, the reverse of the order in SetUp.
    ReleaseIconRef(icon_);
    IconRefTest::TearDown();
  }
  IconRef icon_ = nullptr;
};

// A context of width x height, A R G B bytes, every pixel opaque grey.
struct Canvas {
  int width, height;
  // The context draws straight into this memory, so the vector must not be resized while the
  // context exists. The destructor releases the context before the vector itself is destroyed.
  Bytes pixels;
  CGContextRef context = nullptr;
  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4) {
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 255, pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = 90;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    context = CGBitmapContextCreate(pixels.data(), size_t(w), size_t(h), 8, size_t(w) * 4, space,
                                    kCGImageAlphaPremultipliedFirst);
    // The context keeps its own reference to the colour space, so this one can go.
    CGColorSpaceRelease(space);
  }
  ~Canvas() { CGContextRelease(context); }
  // Pixel (x, y) counted from the top left, as the bytes lie.
  Bytes At(int x, int y) const {
    // Rows are packed with no padding, four bytes to a pixel: in a canvas 32 wide, pixel (2, 2)
    // starts at byte (2 * 32 + 2) * 4 = 264.
    const auto at = pixels.begin() + long((size_t(y) * size_t(width) + size_t(x)) * 4);
    return Bytes(at, at + 4);
  }
};

TEST_F(Drawing, TheIconsPixelsLandWhereItsMaskIsOpaqueAndNothingElseChanges) {
  struct Case {
    const char* what;
    float x, y, width, height;
    IconAlignmentType align;
    int left, top, side;  // where the icon should land, in pixels from the top left
  };
  // Converting to a row from the top takes 64 - y - height: for half its size that is 64 - 40 - 16
  // = 8. The icon stays square inside an uneven rectangle, so in one 64 by 32 it has side 32, and
  // centring puts it at (64 - 32) / 2 = 16.
  const Case cases[] = {
      {"its own size", 0, 0, 32, 32, kAlignNone, 0, 32, 32},  // y upwards: the bottom half
      {"twice its size", 0, 0, 64, 64, kAlignNone, 0, 0, 64},
      {"half its size", 8, 40, 16, 16, kAlignNone, 8, 8, 16},
      {"a wide rectangle, centred", 0, 32, 64, 32, kAlignAbsoluteCenter, 16, 0, 32},
      {"a wide rectangle, left", 0, 32, 64, 32, kAlignLeft, 0, 0, 32},
      {"a wide rectangle, right", 0, 32, 64, 32, kAlignRight, 32, 0, 32},
      {"a tall rectangle, top", 0, 0, 32, 64, kAlignTop, 0, 0, 32},
      {"a tall rectangle, bottom", 0, 0, 32, 64, kAlignBottom, 0, 32, 32},
  };
  const Bytes grey = {255, 90, 90, 90}, red = {255, 200, 0, 10}, blue = {255, 10, 0, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(64, 64);
    ASSERT_EQ(PlotIconRefInContext(canvas.context, nullptr, 0, 0, nullptr, 0, icon_), paramErr);
    const CGRect rect = CGRectMake(c.x, c.y, c.width, c.height);
    ASSERT_EQ(PlotIconRefInContext(canvas.context, &rect, c.align, kTransformNone, nullptr,
                                   kPlotIconRefNormalFlags, icon_), noErr);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const int ix = x - c.left, iy = y - c.top;
        const bool inside = ix >= 0 && iy >= 0 && ix < c.side && iy < c.side;
        // Away from the edges of the opaque half, where scaling blends.
        const int sx = ix * 32 / c.side, sy = iy * 32 / c.side;
        const bool clearly = !inside || (sx % 16 != 15 && sx % 16 != 0 && sy % 15 != 0 && sy != 16 && sy != 31);
        if (!clearly) continue;
        Bytes expected = grey;
        // The right half has no mask, so the grey beneath must show through unchanged.
        if (inside && ix < c.side / 2) expected = iy < c.side / 2 ? red : blue;
        ASSERT_EQ(canvas.At(x, y), expected) << "pixel " << x << ", " << y;
      }
    }
  }
}

TEST_F(Drawing, TransformsLabelsAndFlagsChangeThePixelsDrawn) {
  const RGBColor redLabel = {0xFFFF, 0, 0};
  struct Case {
    const char* what;
    IconTransformType transform;
    const RGBColor* label;
    PlotIconRefFlags flags;
    Bytes topLeft, topRight;
  };
  // The tint is the average with the label colour: red (200 + 255) / 2 rounds to 228 and blue 10 /
  // 2 is 5. Selecting halves each colour, giving 100 and 5. Without the mask, the clear half is
  // painted as opaque black; without the image, the mask's shape is painted black and the clear
  // half stays grey.
  const Case cases[] = {
      {"none", kTransformNone, nullptr, 0, {255, 200, 0, 10}, {255, 90, 90, 90}},
      {"a label tints half way", kTransformLabel1, &redLabel, 0, {255, 228, 0, 5}, {255, 90, 90, 90}},
      {"a label without a colour", kTransformLabel1, nullptr, 0, {255, 200, 0, 10}, {255, 90, 90, 90}},
      {"selected darkens", kTransformSelected, nullptr, 0, {255, 100, 0, 5}, {255, 90, 90, 90}},
      {"no mask", kTransformNone, nullptr, kPlotIconRefNoMask, {255, 200, 0, 10}, {255, 0, 0, 0}},
      {"no image", kTransformNone, nullptr, kPlotIconRefNoImage, {255, 0, 0, 0}, {255, 90, 90, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(32, 32);
    const CGRect rect = CGRectMake(0, 0, 32, 32);
    ASSERT_EQ(PlotIconRefInContext(canvas.context, &rect, kAlignNone, c.transform, c.label, c.flags, icon_), noErr);
    // The two sample points lie well inside the opaque upper left and the clear upper right, away
    // from blended edges.
    EXPECT_EQ(canvas.At(2, 2), c.topLeft);
    EXPECT_EQ(canvas.At(29, 2), c.topRight);
  }
  // Disabled halves the opacity: half way between the icon and the grey beneath.
  Canvas canvas(32, 32);
  const CGRect rect = CGRectMake(0, 0, 32, 32);
  ASSERT_EQ(PlotIconRefInContext(canvas.context, &rect, kAlignNone, kTransformDisabled, nullptr, 0, icon_), noErr);
  const Bytes p = canvas.At(2, 2);
  // The expected values are 145 and 50; the margin of 2 allows for rounding in the blend.
  EXPECT_NEAR(p[1], (200 + 90) / 2, 2);
  EXPECT_NEAR(p[3], (10 + 90) / 2, 2);
}

// A made-up reference and a null context are errors, but a rectangle of zero width is not: it
// returns noErr and simply draws nothing. One comparison at the end covers all three calls.
TEST_F(Drawing, DeadReferencesAndEmptyRectanglesDrawNothing) {
  Canvas canvas(16, 16);
  const Bytes before = canvas.pixels;
  const CGRect rect = CGRectMake(0, 0, 16, 16), empty = CGRectMake(4, 4, 0, 10);
  EXPECT_EQ(PlotIconRefInContext(canvas.context, &rect, 0, 0, nullptr, 0, reinterpret_cast<IconRef>(8)),
            invalidIconRefErr);
  EXPECT_EQ(PlotIconRefInContext(nullptr, &rect, 0, 0, nullptr, 0, icon_), paramErr);
  EXPECT_EQ(PlotIconRefInContext(canvas.context, &empty, 0, 0, nullptr, 0, icon_), noErr);
  EXPECT_EQ(canvas.pixels, before);
}

TEST_F(Drawing, PointsAndRectanglesHitOnlyTheOpaqueHalf) {
  struct Case {
    const char* what;
    Rect iconRect;
    IconAlignmentType align;
    Point opaque, transparent, outside;
  };
  // Points are given as v, h and rectangles as top, left, bottom, right. In the doubled case h 130
  // maps to (130 - 100) / 2 = 15, the last opaque column, and h 140 to 20, which is clear. In the
  // wide case the icon fills only h 64 to 96, so h 10 is inside the rectangle but outside the
  // icon.
  const Case cases[] = {
      {"its own size", {0, 0, 32, 32}, kAlignNone, {5, 5}, {5, 20}, {40, 40}},
      {"twice its size, moved", {100, 100, 164, 164}, kAlignNone, {150, 130}, {150, 140}, {90, 110}},
      {"a wide rectangle, right", {0, 0, 32, 96}, kAlignRight, {10, 70}, {10, 90}, {10, 10}},
      {"a tall rectangle, bottom", {0, 0, 96, 32}, kAlignBottom, {80, 4}, {80, 28}, {10, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(PtInIconRef(&c.opaque, &c.iconRect, c.align, 0, icon_));
    EXPECT_FALSE(PtInIconRef(&c.transparent, &c.iconRect, c.align, 0, icon_));
    EXPECT_FALSE(PtInIconRef(&c.outside, &c.iconRect, c.align, 0, icon_));
    // Right and bottom edges are exclusive, so adding 1 makes a rectangle that covers exactly the
    // tested point.
    const Rect onOpaque = {SInt16(c.opaque.v), SInt16(c.opaque.h), SInt16(c.opaque.v + 1), SInt16(c.opaque.h + 1)};
    const Rect onClear = {SInt16(c.transparent.v), SInt16(c.transparent.h), SInt16(c.transparent.v + 1),
                          SInt16(c.transparent.h + 1)};
    EXPECT_TRUE(RectInIconRef(&onOpaque, &c.iconRect, c.align, 0, icon_));
    EXPECT_FALSE(RectInIconRef(&onClear, &c.iconRect, c.align, 0, icon_));
    // The whole rectangle counts as a hit because touching some opaque pixel is enough.
    EXPECT_TRUE(RectInIconRef(&c.iconRect, &c.iconRect, c.align, 0, icon_));
  }
  // The largest rectangles there are: the answer comes from the icon's own pixels.
  const Rect huge = {-32768, -32768, 32767, 32767};
  // The huge rectangle is 65535 wide, more than a 16-bit coordinate can hold. Its h of 0 lies
  // 32768 from the left, and 32768 * 32 / 65535 is just over 16, the first clear column, so this
  // half must miss.
  const Rect rightHalf = {-32768, 0, 32767, 32767};
  EXPECT_TRUE(RectInIconRef(&huge, &huge, kAlignNone, 0, icon_));
  EXPECT_FALSE(RectInIconRef(&rightHalf, &huge, kAlignNone, 0, icon_));
  const Point p = {5, 5};
  const Rect r = {0, 0, 32, 32}, empty = {0, 0, 0, 32};
  // A rectangle without height, an invalid reference and a null one all answer false, as there is
  // no error code to return.
  EXPECT_FALSE(PtInIconRef(&p, &empty, 0, 0, icon_));
  EXPECT_FALSE(PtInIconRef(&p, &r, 0, 0, reinterpret_cast<IconRef>(8)));
  EXPECT_FALSE(PtInIconRef(&p, &r, 0, 0, nullptr));
}

}  // namespace
