// DrawIconCGContext draws the icon's pixels where its mask is opaque and leaves the rest;
// PointInIcon agrees with what was drawn.
#include "tests/plugin/icon/IconTesting.h"

namespace {

using namespace icontest;
using host::Int;
using host::Str;

// A context of side x side, A R G B bytes, every pixel opaque grey.
struct Canvas {
  int side;
  Bytes pixels;
  CGContextRef context = nullptr;
  explicit Canvas(int s) : side(s), pixels(size_t(s) * size_t(s) * 4) {
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 255, pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = 90;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // Rows are side * 4 bytes with no padding, which At relies on: pixel 4, 4 of a 32-pixel canvas
    // starts at byte (4 * 32 + 4) * 4 = 528.
    context = CGBitmapContextCreate(pixels.data(), size_t(s), size_t(s), 8, size_t(s) * 4, space,
                                    kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(space);
  }
  ~Canvas() { CGContextRelease(context); }
  // Script integers have 32 bits, so the address goes over in one; it is whole where pointers are
  // that wide.
  int32_t handle() const { return int32_t(reinterpret_cast<uintptr_t>(context)); }
  Bytes At(int x, int y) const {
    const auto at = pixels.begin() + long((size_t(y) * size_t(side) + size_t(x)) * 4);
    return Bytes(at, at + 4);
  }
};

using IconDrawing = IconTest;

TEST_F(IconDrawing, PixelsLandWhereTheMaskIsOpaqueAtEverySizeAndAlignment) {
  Value icon = HalfOpaqueIcon();
  struct Case {
    const char* what;
    // The rectangle's y counts up from the bottom edge, top counts down: top = 128 - y - height
    // when the icon fills its rectangle, so the enlarged icon at y 70 and height 48 starts at row
    // 128 - 70 - 48 = 10.
    int32_t x, y, width, height, align;
    int left, top, side;  // the icon's square, in pixels from the top left of the canvas
  };
  // Where the rectangle is not square, the icon takes the largest square that fits and the
  // alignment places it: centred in 64 by 128 it starts at row (128 - 64) / 2 = 32.
  const Case cases[] = {
      {"32 at the bottom left", 0, 0, 32, 32, kAlignNone, 0, 96, 32},
      {"128, the whole canvas", 0, 0, 128, 128, kAlignNone, 0, 0, 128},
      {"48, enlarged from 32", 10, 70, 48, 48, kAlignNone, 10, 10, 48},
      {"16, reduced", 100, 100, 16, 16, kAlignNone, 100, 12, 16},
      {"64 in a wide rectangle, right", 0, 64, 128, 64, kAlignRight, 64, 0, 64},
      {"64 in a tall rectangle, top", 0, 0, 64, 128, kAlignTop, 0, 0, 64},
      {"64 in a tall rectangle, centred", 0, 0, 64, 128, kAlignAbsoluteCenter, 0, 32, 64},
  };
  const Bytes grey = {255, 90, 90, 90}, red = {255, 200, 0, 10}, blue = {255, 10, 0, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(128);
    Call(icon, "DrawIconCGContext", {Int(canvas.handle()), Int(c.x), Int(c.y), Int(c.width),
                                     Int(c.height), Int(c.align), Int(kTransformNone), Int(0),
                                     host::Color(0)});
    EXPECT_EQ(IntOf(icon, "LastError"), 0);
    int checked = 0;
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) {
        const int ix = x - c.left, iy = y - c.top;
        const bool inside = ix >= 0 && iy >= 0 && ix < c.side && iy < c.side;
        // Scaling blends next to the edges of the opaque quarter-squares; those are not judged.
        const int margin = c.side / 16 + 1;
        // True less than margin pixels from an edge: with a side of 32 the margin is 3 and two
        // pixels either way are left out, with 128 it is 9 and eight are.
        auto near = [&](int v, int edge) { return v > edge - margin && v < edge + margin; };
        if (inside && (near(ix, 0) || near(ix, c.side / 2) || near(iy, 0) || near(iy, c.side / 2) ||
                       near(iy, c.side) || near(ix, c.side))) {
          continue;
        }
        Bytes expected = grey;
        if (inside && ix < c.side / 2) expected = iy < c.side / 2 ? red : blue;
        ASSERT_EQ(canvas.At(x, y), expected) << "pixel " << x << ", " << y;
        ++checked;
      }
    }
    // Guards against a margin that leaves too little to judge. The largest icon comes closest: 34
    // of its 128 columns and rows are skipped, leaving 94 * 94 = 8836 pixels against the 8192
    // needed.
    EXPECT_GT(checked, 128 * 128 / 2);
  }
}

TEST_F(IconDrawing, PointInIconIsTrueOnAnOpaquePixelAndFalseOnATransparentOne) {
  Value icon = HalfOpaqueIcon();
  struct Case {
    int32_t x, y, width, height, align;
    int32_t opaqueX, opaqueY, clearX, clearY;
  };
  // In the last case the square of 64 is pushed to the right of 128, so it covers columns 64 to
  // 127 with the opaque half ending at 95: 70 hits, 126 misses.
  const Case cases[] = {
      {0, 0, 32, 32, kAlignNone, 4, 4, 28, 4},
      {100, 50, 64, 64, kAlignNone, 110, 100, 150, 100},
      {0, 0, 128, 64, kAlignRight, 70, 10, 126, 10},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Call(icon, "PointInIcon", {Int(c.opaqueX), Int(c.opaqueY), Int(c.x), Int(c.y),
                                           Int(c.width), Int(c.height), Int(c.align)}).boolean());
    EXPECT_FALSE(Call(icon, "PointInIcon", {Int(c.clearX), Int(c.clearY), Int(c.x), Int(c.y),
                                            Int(c.width), Int(c.height), Int(c.align)}).boolean());
    // A rectangle of 41 columns ending on the clear pixel reaches back into the opaque half, and
    // touching it is enough: in the second case it covers 110 to 150, and the opaque columns are
    // 100 to 131.
    EXPECT_TRUE(Call(icon, "RectInIcon", {Int(c.clearX - 40), Int(c.clearY), Int(41), Int(1), Int(c.x),
                                          Int(c.y), Int(c.width), Int(c.height), Int(c.align)}).boolean());
    EXPECT_FALSE(Call(icon, "RectInIcon", {Int(c.clearX), Int(c.clearY), Int(1), Int(1), Int(c.x),
                                           Int(c.y), Int(c.width), Int(c.height), Int(c.align)}).boolean());
  }
}

TEST_F(IconDrawing, TheLabelColourGoesOutSpreadToSixteenBitsPerComponent) {
  Value icon = HalfOpaqueIcon();
  Canvas canvas(32);
  const platform::IconRefCallRecord& calls = platform::IconRefCalls();
  struct Case {
    uint32_t colour;
    RGBColor expected;
  };
  // Each byte is repeated to fill 16 bits, the same as times 257: 0x12 becomes 0x1212 and 0xFF the
  // full 0xFFFF.
  const Case cases[] = {
      {0x00FF0000, {0xFFFF, 0, 0}},
      {0x0000FF00, {0, 0xFFFF, 0}},
      {0x000000FF, {0, 0, 0xFFFF}},
      {0xFF123456, {0x1212, 0x3434, 0x5656}},  // the top byte is not looked at
  };
  for (const Case& c : cases) {
    // Alignment and transform carry extra high bits, since just their low 16 bits may arrive:
    // 0x10002 becomes 2. The flags keep 32, so -2 arrives as 0xFFFFFFFE.
    Call(icon, "DrawIconCGContext", {Int(canvas.handle()), Int(1), Int(2), Int(30), Int(31),
                                     Int(0x10002), Int(0x20000 + kTransformLabel1), Int(-2),
                                     host::Color(c.colour)});
    EXPECT_EQ(calls.lastPlotLabel.red, c.expected.red);
    EXPECT_EQ(calls.lastPlotLabel.green, c.expected.green);
    EXPECT_EQ(calls.lastPlotLabel.blue, c.expected.blue);
    EXPECT_EQ(calls.lastPlotAlign, 2);
    EXPECT_EQ(calls.lastPlotTransform, kTransformLabel1);
    EXPECT_EQ(calls.lastPlotFlags, 0xFFFFFFFEu);
    EXPECT_EQ(calls.lastPlotRect.origin.x, 1.0f);
    EXPECT_EQ(calls.lastPlotRect.size.height, 31.0f);
  }
  // Red half way over the icon's red: the label reached the drawing.
  Canvas tinted(32);
  Call(icon, "DrawIconCGContext", {Int(tinted.handle()), Int(0), Int(0), Int(32), Int(32), Int(0),
                                   Int(kTransformLabel1), Int(0), host::Color(0x00FF0000)});
  // Half of the icon's 255, 200, 0, 10 and half of the label's red: (200 + 255) / 2 rounds to 228
  // and 10 / 2 is 5.
  EXPECT_EQ(tinted.At(4, 4), (Bytes{255, 228, 0, 5}));
}

TEST_F(IconDrawing, NothingIsDrawnWithoutAContextOrWhenValidIsFalse) {
  Value icon = HalfOpaqueIcon();
  Canvas canvas(32);
  const Bytes before = canvas.pixels;
  SetBool(icon, "Valid", false);
  SetInt(icon, "LastError", 0);
  Call(icon, "DrawIconCGContext", {Int(canvas.handle()), Int(0), Int(0), Int(32), Int(32), Int(0),
                                   Int(0), Int(0), host::Color(0)});
  EXPECT_EQ(IntOf(icon, "LastError"), -1);
  EXPECT_EQ(canvas.pixels, before);
  SetBool(icon, "Valid", true);
  SetInt(icon, "LastError", 0);
  Call(icon, "DrawIconCGContext", {Int(0), Int(0), Int(0), Int(32), Int(32), Int(0), Int(0), Int(0),
                                   host::Color(0)});
  EXPECT_EQ(IntOf(icon, "LastError"), -1);
  // A stale Handle reaches the platform, which refuses it and says why.
  const int32_t real = IntOf(icon, "Handle");
  SetInt(icon, "Handle", 8);
  Call(icon, "DrawIconCGContext", {Int(canvas.handle()), Int(0), Int(0), Int(32), Int(32), Int(0),
                                   Int(0), Int(0), host::Color(0)});
  EXPECT_EQ(IntOf(icon, "LastError"), invalidIconRefErr);
  // Put back so that the object releases the icon it holds when it goes.
  SetInt(icon, "Handle", real);
  EXPECT_EQ(canvas.pixels, before);
  // DrawIcon into host graphics draws nothing on this platform.
  for (size_t count : {5u, 6u, 7u}) {
    SetInt(icon, "LastError", 0);
    std::vector<host::Arg> args = {Value(), Int(0), Int(0), Int(32), Int(32), Int(0), Int(0)};
    // The list starts with seven arguments and is cut to the count, which gives each of the three
    // forms called here.
    args.resize(count, Int(0));
    Call(icon, "DrawIcon", args);
    EXPECT_EQ(IntOf(icon, "LastError"), -1);
  }
}

}  // namespace
