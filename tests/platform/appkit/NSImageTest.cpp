// Images and graphics contexts in their Foundation form: what an image made from a family
// answers, that drawing goes through the current context, and that references balance.
#include "AppKit.h"

#include <gtest/gtest.h>

#include "testkit/IconFamilyBuilder.h"

namespace {

using namespace icnstest;

Bytes Argb(size_t size, uint8_t alpha) {
  Bytes out;
  for (size_t i = 0; i < size * size; ++i) out.insert(out.end(), {alpha, 10, 20, 30});
  return out;
}

// Checks that each test gives back its Foundation objects, contexts and images and leaves no
// graphics state saved.
class NSImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objects_ = platform::LiveFoundationObjectCount();
    contexts_ = platform::LiveCGContextCount();
    images_ = platform::LiveCGImageCount();
    unbalanced_ = platform::UnbalancedGraphicsStateCount();
    // Made after the counts are taken, so the pool itself must also be gone when they are
    // compared.
    pool_ = NSAutoreleasePool::alloc()->init();
  }
  void TearDown() override {
    // Autoreleased images and graphics contexts live until this drain, so the counts can match
    // only afterwards.
    pool_->drain();
    EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
    EXPECT_EQ(platform::LiveFoundationObjectCount(), objects_);
    EXPECT_EQ(platform::LiveCGContextCount(), contexts_);
    EXPECT_EQ(platform::LiveCGImageCount(), images_);
    EXPECT_EQ(platform::SavedGraphicsStateCount(), 0);
  }
  // The count of unbalanced restores is not reset between tests, so a test compares it with this
  // starting value.
  long unbalanced_ = 0;
  long images() const { return images_; }

 private:
  NSAutoreleasePool* pool_ = nullptr;
  long objects_ = 0, contexts_ = 0, images_ = 0;
};

TEST_F(NSImageTest, AFamilyImageListsItsBitmapsAndTakesItsLargestSize) {
  // The 32-pixel member has no mask beside it, which is why it is listed without alpha below.
  OwnedHandle family(Family({{kIcon16PixelARGBData, Argb(16, 255)},
                             {kLarge32BitData, Bytes(32 * 32 * 4, 7)},
                             {kIcon128PixelARGBData, Argb(128, 0)}}));
  NSImage* image = NSImage::imageWithIconFamily(family.get());
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->isValid());
  EXPECT_EQ(image->size().width, 128);
  EXPECT_EQ(image->size().height, 128);
  NSArray* reps = image->representations();
  ASSERT_EQ(reps->count(), 3u);
  const struct {
    long pixels;
    bool alpha;
  } expected[] = {{128, true}, {32, false}, {16, true}};
  for (NSUInteger i = 0; i < 3; ++i) {
    auto* rep = static_cast<NSImageRep*>(reps->objectAtIndex(i));
    EXPECT_EQ(rep->pixelsWide(), expected[i].pixels);
    EXPECT_EQ(rep->hasAlpha(), expected[i].alpha);
  }
  // An index equal to the count raises an Objective-C exception, which arrives in C++ as
  // ObjCThrown.
  EXPECT_THROW(reps->objectAtIndex(3), ObjCThrown);
  image->setSize(NSMakeSize(20, 20));
  EXPECT_EQ(image->size().width, 20);

  OwnedHandle empty(Bytes{});
  NSImage* none = NSImage::imageWithIconFamily(empty.get());
  // A family without bitmaps still gives an image object; only isValid and the zero size tell that
  // it is empty.
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->isValid());
  EXPECT_EQ(none->size().width, 0);
}

TEST_F(NSImageTest, DrawingGoesIntoTheCurrentContextAtTheRectanglesSize) {
  OwnedHandle family(Family({{kIcon16PixelARGBData, Argb(16, 255)},
                             {kIcon128PixelARGBData, Argb(128, 64)}}));
  NSImage* image = NSImage::imageWithIconFamily(family.get());
  ASSERT_NE(image, nullptr);
  CGContextRef alpha = CGBitmapContextCreate(nullptr, 20, 20, 8, 20, nullptr, kCGImageAlphaOnly);
  ASSERT_NE(alpha, nullptr);
  auto* bytes = static_cast<uint8_t*>(CGBitmapContextGetData(alpha));

  // Without a current context nothing is drawn.
  image->drawInRect(NSMakeRect(0, 0, 20, 20), NSZeroRect, NSCompositeCopy, 1);
  EXPECT_EQ(bytes[0], 0);

  NSGraphicsContext* context = NSGraphicsContext::graphicsContextWithGraphicsPort(alpha, NO);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->graphicsPort(), alpha);
  NSGraphicsContext::setCurrentContext(context);
  EXPECT_EQ(NSGraphicsContext::currentContext(), context);
  // Paired with the first restoreGraphicsState below; TearDown expects no saved state to remain.
  context->saveGraphicsState();
  EXPECT_EQ(platform::SavedGraphicsStateCount(), 1);
  // 20 points: the 128 bitmap (alpha 64) is reduced; the 16 one (opaque) would be enlarged.
  image->drawInRect(NSMakeRect(0, 0, 20, 20), NSMakeRect(0, 0, 20, 20), NSCompositeCopy, 1);
  EXPECT_EQ(bytes[0], 64);
  // The last of the 400 bytes, the corner opposite bytes[0], so the drawing reached across the
  // whole context.
  EXPECT_EQ(bytes[20 * 20 - 1], 64);
  EXPECT_EQ(platform::LiveCGImageCount(), images() + 1) << "only the bitmap drawn is decoded";
  // 16 points or less: the 16 bitmap, drawn into the corner (user space starts bottom left).
  image->setSize(NSMakeSize(16, 16));
  image->drawInRect(NSMakeRect(0, 0, 16, 16), NSZeroRect, NSCompositeCopy, 1);
  // Memory starts with the top row, so byte 20 * 19 = 380 is the bottom left pixel, inside the 16
  // x 16 corner. Byte 0 is the top left pixel, above that corner, and keeps the 64 of the earlier
  // drawing.
  EXPECT_EQ(bytes[20 * 19], 255);
  EXPECT_EQ(bytes[0], 64);
  context->restoreGraphicsState();
  context->flushGraphics();
  context->restoreGraphicsState();  // one too many
  // A restore without a matching save is counted and does not throw.
  EXPECT_EQ(platform::UnbalancedGraphicsStateCount(), unbalanced_ + 1);
  NSGraphicsContext::setCurrentContext(nullptr);
  CGContextRelease(alpha);  // the graphics context holds its own reference until the pool goes
  EXPECT_EQ(NSGraphicsContext::graphicsContextWithGraphicsPort(nullptr, NO), nullptr);
  // Some address that is not a context; it must be turned down just as null is.
  int notAContext = 0;
  EXPECT_EQ(NSGraphicsContext::graphicsContextWithGraphicsPort(&notAContext, NO), nullptr);
}

}  // namespace
