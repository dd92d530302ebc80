// Core Graphics contexts opened over worlds.
#include <cstring>

#include "CoreGraphics.h"
#include "QuickDrawTesting.h"

namespace qdtest {
namespace {

// GoogleTest builds a new fixture for each test, so the member initialisers record how many
// contexts and images are live before the body runs. TearDown compares the counts after the body's
// locals are gone and before the base class cleans up. A test must therefore close each context it
// opens and release each image it makes, even when it is about a failure.
class WorldContexts : public QuickDrawTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(platform::LiveCGContextCount(), contexts_);
    EXPECT_EQ(platform::LiveCGImageCount(), images_);
    QuickDrawTest::TearDown();
  }
  long contexts_ = platform::LiveCGContextCount();
  long images_ = platform::LiveCGImageCount();
};

// An opaque one-pixel image of a colour, x R G B in memory.
CGImageRef OnePixelImage(UInt8 r, UInt8 g, UInt8 b) {
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  // The first byte only fills the pixel to four bytes, and kCGImageAlphaNoneSkipFirst makes Core
  // Graphics ignore it.
  UInt8 pixel[4] = {0, r, g, b};
  CGContextRef ctx = CGBitmapContextCreate(pixel, 1, 1, 8, 4, rgb, kCGImageAlphaNoneSkipFirst);
  // The image is a snapshot of the context, so it outlives both the context and the local pixel
  // array. The caller owns it and must call CGImageRelease.
  CGImageRef image = CGBitmapContextCreateImage(ctx);
  CGContextRelease(ctx);
  CGColorSpaceRelease(rgb);
  return image;
}

TEST_F(WorldContexts, ContextStartsWithTheWorldsPixelsAndDrawsBackIntoIt) {
  for (short depth : {short(24), short(32)}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    // A Rect is top, left, bottom, right. The bounds start away from zero, while the pixel helpers
    // and the context count from the world's own top left corner.
    ScopedWorld world(depth, Rect{5, 5, 7, 8});  // 3 x 2
    SetPixel(world, depth, 1, 0, 0x123456);
    CGContextRef ctx = nullptr;
    ASSERT_EQ(QDBeginCGContext(world.get(), &ctx), noErr);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(CGBitmapContextGetWidth(ctx), 3u);
    EXPECT_EQ(CGBitmapContextGetHeight(ctx), 2u);
    const auto* data = static_cast<const UInt8*>(CGBitmapContextGetData(ctx));
    const UInt8 expected[] = {0x12, 0x34, 0x56};
    // The context has four bytes a pixel even over a 24-bit world. The 4 skips the first pixel and
    // the 1 skips the unused byte of the second.
    EXPECT_EQ(std::memcmp(data + 4 + 1, expected, 3), 0) << "top row, second pixel";

    CGImageRef red = OnePixelImage(0xFF, 0, 0);
    CGContextDrawImage(ctx, CGRectMake(0, 0, 3, 2), red);
    CGImageRelease(red);
    EXPECT_EQ(GetPixel(world, depth, 0, 0), 0u) << "the world changes only when the context closes";
    EXPECT_EQ(QDEndCGContext(world.get(), &ctx), noErr);
    EXPECT_EQ(ctx, nullptr);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(GetPixel(world, depth, x, y), 0xFF0000u) << x << "," << y;
    // Only a 32-bit world has a spare byte in each pixel. Offset 8 in row 1 is that byte of the
    // third pixel, 2 * 4.
    if (depth == 32) {
      EXPECT_EQ(world.row(1)[8], 0) << "the first byte is written 0";
    }
  }
}

TEST_F(WorldContexts, OnlyOneContextAtATimeOnDirectWorlds) {
  ScopedWorld indexed(8, MakeRect(2, 2)), empty(32, MakeRect(0, 0)), world(24, MakeRect(2, 2));
  CGrafPtr screen;
  QuickDraw().GetGWorld(&screen, nullptr);
  // A non-null start value shows that a refused call clears the caller's pointer and does not
  // merely leave it alone.
  CGContextRef ctx = reinterpret_cast<CGContextRef>(1);
  EXPECT_EQ(QDBeginCGContext(indexed.get(), &ctx), paramErr);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(QDBeginCGContext(empty.get(), &ctx), paramErr);
  EXPECT_EQ(QDBeginCGContext(screen, &ctx), paramErr);
  EXPECT_EQ(QDBeginCGContext(world.get(), nullptr), paramErr);

  ASSERT_EQ(QDBeginCGContext(world.get(), &ctx), noErr);
  CGContextRef second = nullptr;
  EXPECT_EQ(QDBeginCGContext(world.get(), &second), paramErr);
  EXPECT_EQ(second, nullptr);
  CGContextRef kept = ctx;
  // Closing through the wrong port must leave both the context and the caller's pointer as they
  // were, or the proper close below would have nothing to work on.
  EXPECT_EQ(QDEndCGContext(indexed.get(), &ctx), paramErr) << "not that port's context";
  EXPECT_EQ(ctx, kept);
  EXPECT_EQ(QDEndCGContext(world.get(), &ctx), noErr);
}

TEST_F(WorldContexts, DisposingAWorldWithAnOpenContextIsSafe) {
  // A plain pointer is used in place of ScopedWorld because the test disposes of the world itself,
  // halfway through.
  GWorldPtr world;
  const Rect bounds = MakeRect(4, 4);
  ASSERT_EQ(QuickDraw().NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  CGContextRef ctx;
  ASSERT_EQ(QDBeginCGContext(world, &ctx), noErr);
  QuickDraw().DisposeGWorld(world);
  CGImageRef red = OnePixelImage(0xFF, 0, 0);
  CGContextDrawImage(ctx, CGRectMake(0, 0, 4, 4), red);  // into the context's own pixels
  CGImageRelease(red);
  // The world is gone, so there is nowhere to copy the pixels and the answer is paramErr. The
  // context must still be released, which the fixture's count checks.
  EXPECT_EQ(QDEndCGContext(world, &ctx), paramErr);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(WorldContexts, NoMemoryForTheContext) {
  ScopedWorld world(24, MakeRect(2, 2));
  platform::FailBitmapContextCreationAfter(1);
  // Left uninitialised on purpose of the check below: a null afterwards can only have been written
  // by the failing call.
  CGContextRef ctx;
  EXPECT_EQ(QDBeginCGContext(world.get(), &ctx), memFullErr);
  EXPECT_EQ(ctx, nullptr);
  // Zero turns the forced failure off again, so that it cannot reach later tests.
  platform::FailBitmapContextCreationAfter(0);
}

}  // namespace
}  // namespace qdtest
