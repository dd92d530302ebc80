/*
 * Tests bitmap contexts and the conversion between straight RGBA and the pixel layouts they offer.
 * The context tests cover creation, from geometry and memory through refused requests to reference
 * counts, and run on a fixture that compares the live counts of colour spaces, contexts and images
 * before and after. The pixel tests need no context: they hand a format to CGWriteRGBA, check the
 * stored bytes, then turn bytes back with CGReadRGBA. One uses a single pixel with results worked
 * out by hand, the other runs each colour level under each alpha against formulas written out in
 * the test.
 */
#include "CGPixels.h"
#include "CoreGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every test leaves the object counts where it found them.
class BitmapContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spaces_ = platform::LiveCGColorSpaceCount();
    contexts_ = platform::LiveCGContextCount();
    images_ = platform::LiveCGImageCount();
  }
  void TearDown() override {
    EXPECT_EQ(platform::LiveCGColorSpaceCount(), spaces_);
    EXPECT_EQ(platform::LiveCGContextCount(), contexts_);
    EXPECT_EQ(platform::LiveCGImageCount(), images_);
  }
  // The counts cover the whole process, so tests compare against these starting values and not
  // against zero.
  long spaces_ = 0, contexts_ = 0, images_ = 0;
};

// One layout the context must accept, with the pixel size it has to report. A grey space allows 8
// bits only, and colour takes 24 or 32.
struct Layout {
  bool grey;
  CGBitmapInfo info;
  size_t bitsPerPixel;
};

TEST_F(BitmapContextTest, SupportedLayoutsReportTheirGeometry) {
  const Layout layouts[] = {
      {false, kCGImageAlphaNone, 24},
      {false, kCGImageAlphaPremultipliedLast, 32},
      {false, kCGImageAlphaPremultipliedFirst, 32},
      {false, kCGImageAlphaLast, 32},
      {false, kCGImageAlphaFirst, 32},
      {false, kCGImageAlphaNoneSkipLast, 32},
      {false, kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Big, 32},
      {true, kCGImageAlphaNone, 8},
      {true, kCGImageAlphaOnly, 8},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(testing::Message() << "grey " << l.grey << " info " << l.info);
    CGColorSpaceRef space = l.grey ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(nullptr, 5, 3, 8, 0, space, l.info);
    CGColorSpaceRelease(space);  // the context keeps its own reference
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(CGBitmapContextGetWidth(context), 5u);
    EXPECT_EQ(CGBitmapContextGetHeight(context), 3u);
    EXPECT_EQ(CGBitmapContextGetBitsPerPixel(context), l.bitsPerPixel);
    // A row length of 0 asks the context to work it out, and it adds no padding: five pixels take
    // 15 bytes at 24 bits, 20 at 32 and 5 at 8.
    EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), 5 * l.bitsPerPixel / 8);
    // The low five bits hold the alpha kind. The mask removes the byte order that one of the
    // layouts adds.
    EXPECT_EQ(CGBitmapContextGetAlphaInfo(context), CGImageAlphaInfo(l.info & 0x1F));
    EXPECT_EQ(CGColorSpaceGetNumberOfComponents(CGBitmapContextGetColorSpace(context)),
              l.grey ? 1u : 3u);
    const auto* bytes = static_cast<const unsigned char*>(CGBitmapContextGetData(context));
    ASSERT_NE(bytes, nullptr);
    // Memory the context allocates itself starts out as zeros. The check covers all 5 * 3 = 15
    // pixels, which is 45 bytes at 24 bits.
    for (size_t i = 0; i < 15 * l.bitsPerPixel / 8; ++i) ASSERT_EQ(bytes[i], 0) << i;
    CGContextRelease(context);
  }
}

TEST_F(BitmapContextTest, UnsupportedRequestsGiveNull) {
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  CGColorSpaceRef grey = CGColorSpaceCreateDeviceGray();
  unsigned char buffer[64];
  // Each case breaks one rule, so a null result points to that rule. The short row offers 15 bytes
  // for four pixels that need 16. The last two overflow a 32-bit size: 16 bytes times 2^30 rows,
  // and 2^30 pixels of four bytes, which come to 2^32 and would wrap to 0.
  struct Case {
    const char* what;
    size_t width, height, bitsPerComponent, bytesPerRow;
    CGColorSpaceRef space;
    CGBitmapInfo info;
  } cases[] = {
      {"16 bits per component", 2, 2, 16, 0, rgb, kCGImageAlphaPremultipliedFirst},
      {"float components", 2, 2, 8, 0, rgb, kCGImageAlphaPremultipliedFirst | kCGBitmapFloatComponents},
      {"little-endian words", 2, 2, 8, 0, rgb, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little},
      {"grey with alpha", 2, 2, 8, 0, grey, kCGImageAlphaPremultipliedLast},
      {"alpha info 8", 2, 2, 8, 0, rgb, 8},
      {"no colour space", 2, 2, 8, 0, nullptr, kCGImageAlphaNoneSkipFirst},
      {"zero width", 0, 2, 8, 0, rgb, kCGImageAlphaNoneSkipFirst},
      {"zero height", 2, 0, 8, 0, rgb, kCGImageAlphaNoneSkipFirst},
      {"row shorter than the pixels", 4, 2, 8, 15, rgb, kCGImageAlphaNoneSkipFirst},
      {"rows overflow", 4, size_t(1) << 30, 8, 16, rgb, kCGImageAlphaNoneSkipFirst},
      {"row overflows", size_t(1) << 30, 1, 8, 0, rgb, kCGImageAlphaNoneSkipFirst},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CGBitmapContextCreate(buffer, c.width, c.height, c.bitsPerComponent, c.bytesPerRow,
                                    c.space, c.info),
              nullptr)
        << c.what;
  }
  // A stale colour space is not followed.
  CGColorSpaceRef dead = CGColorSpaceCreateDeviceRGB();
  CGColorSpaceRelease(dead);
  EXPECT_EQ(CGBitmapContextCreate(buffer, 2, 2, 8, 0, dead, kCGImageAlphaNoneSkipFirst), nullptr);
  CGColorSpaceRelease(rgb);
  CGColorSpaceRelease(grey);
}

TEST_F(BitmapContextTest, CallerMemoryIsUsedWithItsRowLength) {
  // Two pixels of four bytes use 8 of the 12 bytes in a row, so the context has to keep the
  // caller's row length and not the tight one. The fill value shows whether anything was written.
  std::vector<unsigned char> memory(3 * 12, 0xEE);
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  CGContextRef context = CGBitmapContextCreate(memory.data(), 2, 3, 8, 12, rgb,
                                               kCGImageAlphaPremultipliedFirst);
  CGColorSpaceRelease(rgb);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(CGBitmapContextGetData(context), memory.data());
  EXPECT_EQ(CGBitmapContextGetBytesPerRow(context), 12u);
  EXPECT_EQ(memory[0], 0xEE);  // caller memory is not cleared
  CGContextRelease(context);
  EXPECT_EQ(memory[0], 0xEE);  // nor freed (ASan would report it)
}

TEST_F(BitmapContextTest, ReferencesCountAndStaleReferencesAreIgnored) {
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  CGContextRef context =
      CGBitmapContextCreate(nullptr, 1, 1, 8, 0, rgb, kCGImageAlphaNoneSkipLast);
  CGColorSpaceRelease(rgb);
  // The test has given up its own reference, so the colour space lives only through the context
  // and has to go with it.
  EXPECT_EQ(platform::LiveCGColorSpaceCount(), spaces_ + 1);  // held by the context
  EXPECT_EQ(platform::LiveCGContextCount(), contexts_ + 1);

  EXPECT_EQ(CGContextRetain(context), context);
  CGContextRelease(context);
  // The width is still readable after one release because the retain above added a second
  // reference.
  EXPECT_EQ(CGBitmapContextGetWidth(context), 1u);  // one reference left
  CGContextRelease(context);
  EXPECT_EQ(platform::LiveCGContextCount(), contexts_);
  EXPECT_EQ(platform::LiveCGColorSpaceCount(), spaces_);

  // Released objects answer like null.
  EXPECT_EQ(CGBitmapContextGetWidth(context), 0u);
  EXPECT_EQ(CGBitmapContextGetData(context), nullptr);
  // The context is already gone, so this release must not lower a count a second time. TearDown
  // would notice.
  CGContextRelease(context);
  CGContextRelease(nullptr);
  CGImageRelease(nullptr);
  CGColorSpaceRelease(nullptr);
}

TEST_F(BitmapContextTest, InjectedFailureHitsTheNthCreation) {
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  // Counting starts at this call and the failure strikes once: the second creation gives null and
  // the third works again.
  platform::FailBitmapContextCreationAfter(2);
  CGContextRef first = CGBitmapContextCreate(nullptr, 1, 1, 8, 0, rgb, kCGImageAlphaNoneSkipLast);
  CGContextRef second = CGBitmapContextCreate(nullptr, 1, 1, 8, 0, rgb, kCGImageAlphaNoneSkipLast);
  CGContextRef third = CGBitmapContextCreate(nullptr, 1, 1, 8, 0, rgb, kCGImageAlphaNoneSkipLast);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  CGContextRelease(first);
  CGContextRelease(third);
  CGColorSpaceRelease(rgb);
}

}  // namespace

namespace {

// The host's pixel pair: R, G, B, A bytes in, the layout's bytes out, and back.
TEST(PixelFormatTest, StraightPixelsGoToEachLayoutAndBack) {
  // A layout with the bytes it stores for one pixel and the RGBA it gives back. The two lists
  // differ wherever the layout loses something.
  struct Case {
    CGImageAlphaInfo alpha;
    bool grey;
    unsigned bytesPerPixel;
    // Premultiplied red is (200 * 128 + 127) / 255 = 100. The grey value 124 is a weighted sum, as
    // the plain mean of the three colours would be 116.
    std::vector<int> stored;  // of R, G, B, A = 200, 100, 50, 128
    // Premultiplying rounds down, so red comes back as (100 * 255 + 64) / 128 = 199 and not 200.
    // Layouts without alpha read as opaque, and the alpha-only layout reads as black.
    std::vector<int> readBack;
  } cases[] = {
      {kCGImageAlphaPremultipliedLast, false, 4, {100, 50, 25, 128}, {199, 100, 50, 128}},
      {kCGImageAlphaPremultipliedFirst, false, 4, {128, 100, 50, 25}, {199, 100, 50, 128}},
      {kCGImageAlphaLast, false, 4, {200, 100, 50, 128}, {200, 100, 50, 128}},
      {kCGImageAlphaFirst, false, 4, {128, 200, 100, 50}, {200, 100, 50, 128}},
      {kCGImageAlphaNoneSkipLast, false, 4, {200, 100, 50, 255}, {200, 100, 50, 255}},
      {kCGImageAlphaNoneSkipFirst, false, 4, {255, 200, 100, 50}, {200, 100, 50, 255}},
      {kCGImageAlphaNone, false, 3, {200, 100, 50}, {200, 100, 50, 255}},
      {kCGImageAlphaNone, true, 1, {124}, {124, 124, 124, 255}},  // luminance
      {kCGImageAlphaOnly, false, 1, {128}, {0, 0, 0, 128}},
  };
  const uint8_t rgba[4] = {200, 100, 50, 128};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.alpha) + (c.grey ? " grey" : ""));
    const platform::CGPixelFormat format{c.alpha, c.grey, c.bytesPerPixel};
    unsigned char bytes[4] = {0, 0, 0, 0};
    platform::CGWriteRGBA(format, rgba, bytes, 1);
    // Only the bytes that belong to the pixel are compared, as the buffer is sized for the widest
    // layout.
    EXPECT_EQ(std::vector<int>(bytes, bytes + c.bytesPerPixel), c.stored);
    uint8_t back[4] = {0, 0, 0, 0};
    platform::CGReadRGBA(format, bytes, back, 1);
    EXPECT_EQ(std::vector<int>(back, back + 4), c.readBack);
  }
}

// Every colour level under every alpha, as one row: premultiplied layouts store
// (c * a + 127) / 255 and read back (c * 255 + a / 2) / a, at most 255 and 0 under alpha 0,
// also for stored colours above their alpha; the other four-byte layouts keep the bytes.
TEST(PixelFormatTest, EveryLevelUnderEveryAlphaRoundsTheSameWay) {
  constexpr size_t kCount = 256 * 256;
  std::vector<uint8_t> rgba(kCount * 4);
  for (size_t i = 0; i < kCount; ++i) {
    // The low byte of the index is the colour and the high byte the alpha, so 65536 pixels cover
    // each pair once. Pixel 0x80C8 has colour 200 and alpha 128.
    const uint8_t c = uint8_t(i & 0xFF), a = uint8_t(i >> 8);
    rgba[4 * i] = c;
    // The other channels get different functions of the same level, 55 and 100 for level 200, so
    // swapped channels show up.
    rgba[4 * i + 1] = uint8_t(255 - c);
    rgba[4 * i + 2] = uint8_t(c / 2);
    rgba[4 * i + 3] = a;
  }
  auto premultiply = [](unsigned c, unsigned a) { return (c * a + 127) / 255; };
  auto unpremultiply = [](unsigned c, unsigned a) {
    // Alpha 0 is handled apart to avoid dividing by it. The cap matters when a stored colour
    // exceeds its alpha: 200 under 100 would give 510.
    return a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a);
  };
  const CGImageAlphaInfo layouts[] = {
      kCGImageAlphaPremultipliedLast, kCGImageAlphaPremultipliedFirst, kCGImageAlphaLast,
      kCGImageAlphaFirst,             kCGImageAlphaNoneSkipLast,       kCGImageAlphaNoneSkipFirst};
  for (CGImageAlphaInfo alpha : layouts) {
    SCOPED_TRACE(alpha);
    const platform::CGPixelFormat format{alpha, false, 4};
    const bool premultiplied =
        alpha == kCGImageAlphaPremultipliedLast || alpha == kCGImageAlphaPremultipliedFirst;
    const bool first = alpha == kCGImageAlphaPremultipliedFirst || alpha == kCGImageAlphaFirst ||
                       alpha == kCGImageAlphaNoneSkipFirst;
    const bool skip = alpha == kCGImageAlphaNoneSkipLast || alpha == kCGImageAlphaNoneSkipFirst;
    // Where the three colours start and where the alpha byte sits within a pixel, so that one loop
    // serves both orders.
    const size_t colour = first ? 1 : 0, alphaByte = first ? 0 : 3;

    std::vector<unsigned char> stored(kCount * 4);
    platform::CGWriteRGBA(format, rgba.data(), stored.data(), kCount);
    // The loop ends once five wrong channels have been counted, which keeps a broken formula from
    // printing thousands of lines.
    size_t wrong = 0;
    for (size_t i = 0; i < kCount && wrong < 5; ++i) {
      const unsigned a = rgba[4 * i + 3];
      for (size_t k = 0; k < 3; ++k) {
        const unsigned c = rgba[4 * i + k];
        const unsigned want = premultiplied ? premultiply(c, a) : c;
        if (stored[4 * i + colour + k] != want) {
          ADD_FAILURE() << "pixel " << i << " channel " << k << " stored "
                        << int(stored[4 * i + colour + k]) << ", want " << want;
          ++wrong;
        }
      }
      // A skipped alpha byte is written as 255 whatever alpha the source pixel had.
      EXPECT_EQ(stored[4 * i + alphaByte], skip ? 255u : a) << "pixel " << i;
    }

    // Reading takes the stored bytes as they are, so every byte pattern is read here.
    std::vector<unsigned char> bytes(kCount * 4);
    for (size_t i = 0; i < kCount; ++i) {
      // The colours here are not limited by the alpha, so this includes premultiplied pixels that
      // CGWriteRGBA itself would not produce.
      bytes[4 * i + colour] = uint8_t(i & 0xFF);
      bytes[4 * i + colour + 1] = uint8_t(255 - (i & 0xFF));
      bytes[4 * i + colour + 2] = uint8_t((i & 0xFF) / 2);
      bytes[4 * i + alphaByte] = uint8_t(i >> 8);
    }
    std::vector<uint8_t> back(kCount * 4);
    platform::CGReadRGBA(format, bytes.data(), back.data(), kCount);
    wrong = 0;
    for (size_t i = 0; i < kCount && wrong < 5; ++i) {
      // In the skip layouts the fourth byte runs through all values here, and the reader has to
      // ignore it and report 255.
      const unsigned a = skip ? 255u : unsigned(i >> 8);
      for (size_t k = 0; k < 3; ++k) {
        const unsigned c = bytes[4 * i + colour + k];
        const unsigned want = premultiplied ? unpremultiply(c, a) : c;
        if (back[4 * i + k] != want) {
          ADD_FAILURE() << "pixel " << i << " channel " << k << " read " << int(back[4 * i + k])
                        << ", want " << want;
          ++wrong;
        }
      }
      EXPECT_EQ(back[4 * i + 3], a) << "pixel " << i;
    }
  }
}

}  // namespace
