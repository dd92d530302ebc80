#include "CoreGraphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class DrawImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spaces_ = platform::LiveCGColorSpaceCount();
    contexts_ = platform::LiveCGContextCount();
    images_ = platform::LiveCGImageCount();
  }
  void TearDown() override {
    for (CGContextRef c : made_) CGContextRelease(c);
    EXPECT_EQ(platform::LiveCGColorSpaceCount(), spaces_);
    EXPECT_EQ(platform::LiveCGContextCount(), contexts_);
    EXPECT_EQ(platform::LiveCGImageCount(), images_);
  }

  // A context of its own memory, released at teardown. info 0x100 asks for device grey.
  CGContextRef Context(size_t width, size_t height, CGBitmapInfo info) {
    const bool grey = info == kGrey;
    CGColorSpaceRef space = grey ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, width, height, 8, 0, space,
                                           grey ? kCGImageAlphaNone : info);
    CGColorSpaceRelease(space);
    made_.push_back(c);
    return c;
  }

  // A context holding the given pixel bytes, row after row, in the layout of info.
  CGContextRef Filled(size_t width, size_t height, CGBitmapInfo info,
                      std::initializer_list<int> bytes) {
    CGContextRef c = Context(width, height, info);
    auto* data = static_cast<unsigned char*>(CGBitmapContextGetData(c));
    size_t i = 0;
    for (int b : bytes) data[i++] = static_cast<unsigned char>(b);
    EXPECT_EQ(i, CGBitmapContextGetBytesPerRow(c) * height);
    return c;
  }

  // Draws a snapshot of source into target at rect and releases the snapshot.
  static void Draw(CGContextRef target, CGRect rect, CGContextRef source) {
    CGImageRef image = CGBitmapContextCreateImage(source);
    ASSERT_NE(image, nullptr);
    CGContextDrawImage(target, rect, image);
    CGImageRelease(image);
  }

  static std::vector<int> Bytes(CGContextRef c) {
    const auto* data = static_cast<const unsigned char*>(CGBitmapContextGetData(c));
    return std::vector<int>(data, data + CGBitmapContextGetBytesPerRow(c) *
                                             CGBitmapContextGetHeight(c));
  }

  static constexpr CGBitmapInfo kGrey = 0x100;
  std::vector<CGContextRef> made_;
  long spaces_ = 0, contexts_ = 0, images_ = 0;
};

TEST_F(DrawImageTest, OpaquePixelLandsInTheMemoryOrderOfEachLayout) {
  struct Case {
    CGBitmapInfo info;
    std::vector<int> bytes;
  } cases[] = {
      {kCGImageAlphaPremultipliedLast, {10, 20, 30, 255}},
      {kCGImageAlphaPremultipliedFirst, {255, 10, 20, 30}},
      {kCGImageAlphaLast, {10, 20, 30, 255}},
      {kCGImageAlphaFirst, {255, 10, 20, 30}},
      {kCGImageAlphaNoneSkipLast, {10, 20, 30, 255}},
      {kCGImageAlphaNoneSkipFirst, {255, 10, 20, 30}},
      {kCGImageAlphaNone, {10, 20, 30}},
      {kGrey, {18}},  // (77 * 10 + 150 * 20 + 29 * 30) / 256
      {kCGImageAlphaOnly, {255}},
  };
  CGContextRef source = Filled(1, 1, kCGImageAlphaNoneSkipLast, {10, 20, 30, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    CGContextRef target = Context(1, 1, c.info);
    Draw(target, CGRectMake(0, 0, 1, 1), source);
    EXPECT_EQ(Bytes(target), c.bytes);
  }
}

TEST_F(DrawImageTest, PartialAlphaIsPremultipliedOnlyWhereTheLayoutSaysSo) {
  // A, R, G, B not premultiplied: half-transparent orange.
  CGContextRef source = Filled(1, 1, kCGImageAlphaFirst, {128, 200, 100, 0});
  CGContextRef premultiplied = Context(1, 1, kCGImageAlphaPremultipliedLast);
  CGContextRef straight = Context(1, 1, kCGImageAlphaLast);
  Draw(premultiplied, CGRectMake(0, 0, 1, 1), source);
  Draw(straight, CGRectMake(0, 0, 1, 1), source);
  EXPECT_EQ(Bytes(premultiplied), (std::vector<int>{100, 50, 0, 128}));
  const std::vector<int> s = Bytes(straight);
  EXPECT_NEAR(s[0], 200, 1);
  EXPECT_NEAR(s[1], 100, 1);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(s[3], 128);
}

TEST_F(DrawImageTest, RectIsInUserSpaceAndTheImageStaysUpright) {
  // Two rows: red on top, blue below.
  CGContextRef source = Filled(1, 2, kCGImageAlphaNoneSkipLast, {255, 0, 0, 0, 0, 0, 255, 0});
  CGContextRef target = Context(1, 2, kCGImageAlphaNoneSkipLast);
  Draw(target, CGRectMake(0, 0, 1, 2), source);
  EXPECT_EQ(Bytes(target), (std::vector<int>{255, 0, 0, 255, 0, 0, 255, 255}));

  // y = 0 is the bottom row in memory.
  CGContextRef green = Filled(1, 1, kCGImageAlphaNoneSkipLast, {0, 255, 0, 0});
  CGContextRef square = Context(2, 2, kCGImageAlphaNoneSkipFirst);
  Draw(square, CGRectMake(0, 0, 1, 1), green);
  EXPECT_EQ(Bytes(square), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0, 0}));
}

TEST_F(DrawImageTest, RectsPartlyOutsideAreCut) {
  // 2 x 2 image 1 2 / 3 4 (red channel) drawn one pixel left of and below the context: only
  // its top-right pixel shows, at the context's bottom-left.
  CGContextRef source = Filled(2, 2, kCGImageAlphaNoneSkipLast,
                               {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
  CGContextRef target = Context(2, 2, kCGImageAlphaNoneSkipLast);
  Draw(target, CGRectMake(-1, -1, 2, 2), source);
  EXPECT_EQ(Bytes(target), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 255, 0, 0, 0, 0}));
  Draw(target, CGRectMake(5, 5, 2, 2), source);  // wholly outside: nothing changes
  Draw(target, CGRectMake(0, 0, 0, 2), source);  // empty
  EXPECT_EQ(Bytes(target)[8], 2);
}

TEST_F(DrawImageTest, ReductionAveragesAndEnlargementKeepsTheEnds) {
  // Left half white, right half black, 4 x 4 into 2 x 1: each half averages to itself.
  std::vector<int> halves;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) halves.push_back(x < 2 ? 255 : 0);
  CGContextRef source = Context(4, 4, kGrey);
  std::memcpy(CGBitmapContextGetData(source), std::vector<unsigned char>(halves.begin(), halves.end()).data(), 16);
  CGContextRef reduced = Context(2, 1, kGrey);
  Draw(reduced, CGRectMake(0, 0, 2, 1), source);
  EXPECT_EQ(Bytes(reduced), (std::vector<int>{255, 0}));

  // A checkerboard reduced to one pixel is mid-grey, not one of its pixels.
  CGContextRef checker = Context(4, 4, kGrey);
  auto* c = static_cast<unsigned char*>(CGBitmapContextGetData(checker));
  for (int i = 0; i < 16; ++i) c[i] = ((i + i / 4) % 2) ? 255 : 0;
  CGContextRef one = Context(1, 1, kGrey);
  Draw(one, CGRectMake(0, 0, 1, 1), checker);
  EXPECT_NEAR(Bytes(one)[0], 128, 2);

  // Red, blue enlarged to four pixels: the outer pixels keep their colours.
  CGContextRef pair = Filled(2, 1, kCGImageAlphaNoneSkipLast, {255, 0, 0, 0, 0, 0, 255, 0});
  CGContextRef wide = Context(4, 1, kCGImageAlphaNoneSkipLast);
  Draw(wide, CGRectMake(0, 0, 4, 1), pair);
  const std::vector<int> w = Bytes(wide);
  EXPECT_EQ(std::vector<int>(w.begin(), w.begin() + 3), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(std::vector<int>(w.begin() + 12, w.begin() + 15), (std::vector<int>{0, 0, 255}));
}

// The filter weights of a reduction sum to exactly one, so a uniform image keeps its colour at
// any size, also when only one axis is reduced, and for an opaque image with an alpha channel.
TEST_F(DrawImageTest, UniformImagesKeepTheirColourAtAnySize) {
  struct Case {
    size_t fromWidth, fromHeight, toWidth, toHeight;
  } cases[] = {{48, 48, 1, 1},     {32, 32, 20, 20}, {128, 128, 16, 16}, {16, 16, 128, 128},
               {1024, 1024, 20, 20}, {64, 8, 8, 64},  {5, 300, 7, 3}};
  const int colours[][3] = {{60, 100, 140}, {255, 255, 255}, {1, 254, 127}};
  for (const Case& c : cases) {
    for (CGBitmapInfo layout : {kCGImageAlphaNoneSkipLast, kCGImageAlphaPremultipliedLast}) {
      for (const auto& colour : colours) {
        SCOPED_TRACE(std::to_string(c.fromWidth) + "x" + std::to_string(c.fromHeight) + " -> " +
                     std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight) + " layout " +
                     std::to_string(layout) + " colour " + std::to_string(colour[0]));
        CGContextRef source = Context(c.fromWidth, c.fromHeight, layout);
        auto* s = static_cast<unsigned char*>(CGBitmapContextGetData(source));
        for (size_t i = 0; i < c.fromWidth * c.fromHeight; ++i, s += 4) {
          s[0] = uint8_t(colour[0]);
          s[1] = uint8_t(colour[1]);
          s[2] = uint8_t(colour[2]);
          s[3] = 255;
        }
        CGContextRef target = Context(c.toWidth, c.toHeight, kCGImageAlphaNoneSkipLast);
        Draw(target, CGRectMake(0, 0, CGFloat(c.toWidth), CGFloat(c.toHeight)), source);
        std::vector<int> want;
        for (size_t i = 0; i < c.toWidth * c.toHeight; ++i)
          want.insert(want.end(), {colour[0], colour[1], colour[2], 255});
        EXPECT_EQ(Bytes(target), want);
      }
    }
  }
}

TEST_F(DrawImageTest, ImagesWithAlphaCompositeAndOthersReplace) {
  CGContextRef withAlpha = Filled(2, 1, kCGImageAlphaPremultipliedFirst,
                                  {0, 0, 0, 0, 255, 0, 255, 0});  // clear, opaque green
  CGContextRef target = Filled(2, 1, kCGImageAlphaNoneSkipFirst, {0, 255, 0, 0, 0, 255, 0, 0});
  Draw(target, CGRectMake(0, 0, 2, 1), withAlpha);
  EXPECT_EQ(Bytes(target), (std::vector<int>{0, 255, 0, 0, 255, 0, 255, 0}));

  CGContextRef black = Context(2, 1, kCGImageAlphaNoneSkipFirst);  // x byte 0 is no alpha
  Draw(target, CGRectMake(0, 0, 2, 1), black);
  EXPECT_EQ(Bytes(target), (std::vector<int>{255, 0, 0, 0, 255, 0, 0, 0}));
}

// Pixels the composite leaves as they were keep their bytes: a straight-alpha pixel of low
// alpha would not survive a premultiplied round trip, nor would a skipped byte.
TEST_F(DrawImageTest, PixelsUnderClearSourcePixelsKeepTheirBytes) {
  struct Case {
    CGBitmapInfo info;
    std::initializer_list<int> before;  // a faint pixel, then one that turns opaque green
    std::vector<int> after;
  } cases[] = {
      {kCGImageAlphaLast, {200, 100, 50, 1, 9, 9, 9, 3}, {200, 100, 50, 1, 0, 255, 0, 255}},
      {kCGImageAlphaFirst, {1, 200, 100, 50, 3, 9, 9, 9}, {1, 200, 100, 50, 255, 0, 255, 0}},
      {kCGImageAlphaNoneSkipLast, {200, 100, 50, 7, 9, 9, 9, 7}, {200, 100, 50, 7, 0, 255, 0, 255}},
      {kCGImageAlphaNoneSkipFirst, {7, 200, 100, 50, 7, 9, 9, 9}, {7, 200, 100, 50, 255, 0, 255, 0}},
  };
  CGContextRef source = Filled(2, 1, kCGImageAlphaPremultipliedFirst,
                               {0, 0, 0, 0, 255, 0, 255, 0});  // clear, opaque green
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    CGContextRef target = Filled(2, 1, c.info, c.before);
    Draw(target, CGRectMake(0, 0, 2, 1), source);
    EXPECT_EQ(Bytes(target), c.after);
  }
}

// An opaque image drawn at its own size on whole pixels is copied without the composite; it
// must give what compositing the same pixels (as an image with alpha, all opaque) gives, byte
// for byte, in every layout: also where a target pixel already held the word and keeps its
// own bytes.
TEST_F(DrawImageTest, UnscaledOpaqueCopiesMatchTheComposite) {
  constexpr size_t kW = 5, kH = 4, kSide = 6;
  CGContextRef opaque = Context(kW, kH, kCGImageAlphaNoneSkipFirst);
  CGContextRef withAlpha = Context(kW, kH, kCGImageAlphaPremultipliedFirst);
  auto* o = static_cast<unsigned char*>(CGBitmapContextGetData(opaque));
  auto* a = static_cast<unsigned char*>(CGBitmapContextGetData(withAlpha));
  const size_t rowBytes = CGBitmapContextGetBytesPerRow(opaque);
  uint32_t seed = 12345;
  for (size_t y = 0; y < kH; ++y) {
    for (size_t x = 0; x < kW; ++x) {
      unsigned char* p = o + y * rowBytes + 4 * x;
      unsigned char* q = a + y * CGBitmapContextGetBytesPerRow(withAlpha) + 4 * x;
      p[0] = 17;  // a skipped byte that is not 255
      q[0] = 255;
      for (size_t k = 1; k < 4; ++k) {
        seed = seed * 1103515245u + 12345u;
        p[k] = q[k] = uint8_t(seed >> 24);
      }
    }
  }
  const CGBitmapInfo layouts[] = {kCGImageAlphaPremultipliedLast, kCGImageAlphaPremultipliedFirst,
                                  kCGImageAlphaLast,  kCGImageAlphaFirst,
                                  kCGImageAlphaNoneSkipLast,      kCGImageAlphaNoneSkipFirst,
                                  kCGImageAlphaNone,  kGrey, kCGImageAlphaOnly};
  for (CGBitmapInfo info : layouts) {
    SCOPED_TRACE(info);
    CGContextRef copied = Context(kSide, kSide, info);
    CGContextRef composited = Context(kSide, kSide, info);
    const size_t bytes = CGBitmapContextGetBytesPerRow(copied) * kSide;
    auto* c = static_cast<unsigned char*>(CGBitmapContextGetData(copied));
    auto* d = static_cast<unsigned char*>(CGBitmapContextGetData(composited));
    for (size_t i = 0; i < bytes; ++i) c[i] = d[i] = uint8_t(i * 37 + 5);
    // Partly outside, at whole pixels; then again, onto pixels that now hold the image.
    for (int pass = 0; pass < 2; ++pass) {
      Draw(copied, CGRectMake(-1, 3, kW, kH), opaque);
      Draw(composited, CGRectMake(-1, 3, kW, kH), withAlpha);
      EXPECT_EQ(Bytes(copied), Bytes(composited)) << "pass " << pass;
    }
  }
}

TEST_F(DrawImageTest, SnapshotsAreCopies) {
  CGContextRef source = Filled(1, 1, kCGImageAlphaNoneSkipLast, {7, 8, 9, 0});
  CGImageRef image = CGBitmapContextCreateImage(source);
  ASSERT_NE(image, nullptr);
  static_cast<unsigned char*>(CGBitmapContextGetData(source))[0] = 99;
  CGContextRelease(source);
  made_.erase(made_.begin());
  EXPECT_EQ(CGImageGetWidth(image), 1u);
  EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
  EXPECT_EQ(CGImageGetAlphaInfo(image), kCGImageAlphaNoneSkipLast);
  CGContextRef target = Context(1, 1, kCGImageAlphaNoneSkipLast);
  CGContextDrawImage(target, CGRectMake(0, 0, 1, 1), image);
  EXPECT_EQ(Bytes(target), (std::vector<int>{7, 8, 9, 255}));
  CGImageRelease(image);
}

TEST_F(DrawImageTest, SubImagesAreCutToTheImage) {
  CGContextRef source = Context(3, 3, kGrey);
  auto* s = static_cast<unsigned char*>(CGBitmapContextGetData(source));
  for (int i = 0; i < 9; ++i) s[i] = static_cast<unsigned char>(10 * (i + 1));
  CGImageRef whole = CGBitmapContextCreateImage(source);
  CGImageRef corner = CGImageCreateWithImageInRect(whole, CGRectMake(1, 1, 5, 5));
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(CGImageGetWidth(corner), 2u);
  EXPECT_EQ(CGImageGetHeight(corner), 2u);
  CGContextRef target = Context(2, 2, kGrey);
  CGContextDrawImage(target, CGRectMake(0, 0, 2, 2), corner);
  EXPECT_EQ(Bytes(target), (std::vector<int>{50, 60, 80, 90}));
  EXPECT_EQ(CGImageCreateWithImageInRect(whole, CGRectMake(3, 0, 1, 1)), nullptr);
  CGImageRelease(corner);
  CGImageRelease(whole);
}

}  // namespace
