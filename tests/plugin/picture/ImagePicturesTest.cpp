// AppKit images as host pictures: sizes, refusals, console pictures, the mask's grey levels
// and the width limit of mask pictures, on desktop and console hosts.
#include "plugin/picture/ImagePictures.h"

#include "testkit/IconFamilyBuilder.h"
#include "tests/support/PictureTest.h"

namespace {

using namespace icnstest;
using testsupport::PictureHost;

// 32 x 32 alpha member: columns 0-9 alpha 64, 10-19 alpha 255, 20-31 alpha 0; colour (200, 100, 50).
Bytes ThreeBands() {
  Bytes out;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Alpha comes first in each pixel. The colour is the same in all bands, even where alpha is
      // 0, so only alpha can cause differences in the mask.
      out.insert(out.end(), {uint8_t(x < 10 ? 64 : x < 20 ? 255 : 0), 200, 100, 50});
    }
  }
  return out;
}

class ImagePicturesTest : public testsupport::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    pool_ = NSAutoreleasePool::alloc()->init();
  }
  // The pool is drained first, so the autoreleased images go before the handle they were made
  // from.
  void TearDown() override {
    pool_->drain();
    family_.reset();
    PictureTest::TearDown();
  }
  // The fixture keeps the handle, so it lives as long as the image. Call this once in a test, as a
  // second call replaces the handle.
  NSImage* BandsImage() {
    family_ = std::make_unique<OwnedHandle>(Family({{kIcon32PixelARGBData, ThreeBands()}}));
    return NSImage::imageWithIconFamily(family_->get());
  }
  // Accepts null, so the result of a copy can be passed straight in.
  static void Release(REALpicture picture) {
    if (picture != nullptr) REALUnlockObject(reinterpret_cast<REALobject>(picture));
  }

 private:
  NSAutoreleasePool* pool_ = nullptr;
  std::unique_ptr<OwnedHandle> family_;
};

// Grey is 255 minus alpha: 64 gives 191, 255 gives 0 and 0 gives 255. The columns tested are the
// first and last of each band, so a shift by a single column is noticed.
TEST_F(ImagePicturesTest, MaskGreyIsTheComplementOfAlpha) {
  NSImage* image = BandsImage();
  ASSERT_NE(image, nullptr);
  REALpicture mask = NSImageCopyPictureMask(image);
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(Pic(mask)->width(), 32);
  ASSERT_EQ(Pic(mask)->height(), 32);
  const struct {
    int x;
    uint8_t grey;
  } bands[] = {{0, 191}, {9, 191}, {10, 0}, {19, 0}, {20, 255}, {31, 255}};
  for (const auto& band : bands) {
    for (int y : {0, 31}) {
      host::Rgba p = Pic(mask)->Pixel(band.x, y);
      EXPECT_EQ(p.r, band.grey) << band.x << "," << y;
      EXPECT_EQ(p.g, band.grey);
      EXPECT_EQ(p.b, band.grey);
      EXPECT_EQ(p.a, 255);
    }
  }
  Release(mask);

  REALpicture colour = NSImageCopyPictureRect(image);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(Pic(colour)->width(), 32);
  // Column 15 lies in the band with alpha 255, where the colour must arrive unchanged by any
  // blending.
  host::Rgba opaque = Pic(colour)->Pixel(15, 15);
  EXPECT_EQ(opaque.r, 200);
  EXPECT_EQ(opaque.g, 100);
  EXPECT_EQ(opaque.b, 50);
  Release(colour);
}

TEST_F(ImagePicturesTest, SizesAreTruncatedAndEmptyOrInvalidImagesGiveNull) {
  NSImage* image = BandsImage();
  ASSERT_NE(image, nullptr);
  // 31.9 must become 31; rounding would give 32.
  image->setSize(NSMakeSize(31.9f, 32.0f));
  for (auto copy : {&NSImageCopyPictureRect, &NSImageCopyPictureMask}) {
    REALpicture picture = copy(image);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Pic(picture)->width(), 31);
    EXPECT_EQ(Pic(picture)->height(), 32);
    Release(picture);
  }
  OwnedHandle empty(Bytes{});
  NSImage* invalid = NSImage::imageWithIconFamily(empty.get());
  ASSERT_NE(invalid, nullptr);
  // With a usable size set, the refusal below can only come from the image having no content, not
  // from its size.
  invalid->setSize(NSMakeSize(32, 32));
  // A width of 0.9 is truncated to 0 and so counts as empty, and a negative width is refused like
  // zero.
  const NSSize emptySizes[] = {{0, 32}, {32, 0}, {0.9f, 32}, {-4, 32}};
  for (auto copy : {&NSImageCopyPictureRect, &NSImageCopyPictureMask}) {
    EXPECT_EQ(copy(nullptr), nullptr);
    EXPECT_EQ(copy(invalid), nullptr);
    for (NSSize size : emptySizes) {
      image->setSize(size);
      EXPECT_EQ(copy(image), nullptr) << size.width << " x " << size.height;
    }
  }
  EXPECT_EQ(host().CallCount("newPicture"), 2) << "only the two 31 x 32 pictures were asked for";
}

TEST_F(ImagePicturesTest, AMaskWiderThanTheLimitIsDrawnButNoPictureIsAskedFor) {
  NSImage* image = BandsImage();
  ASSERT_NE(image, nullptr);
  // One more than the widest picture allowed. The small heights here keep the bitmaps small
  // although they are very wide.
  image->setSize(NSMakeSize(32768, 2));
  const long before = host().CallCount("newPicture");
  EXPECT_EQ(NSImageCopyPictureMask(image), nullptr);
  EXPECT_EQ(host().CallCount("newPicture"), before);
  image->setSize(NSMakeSize(32767, 1));
  REALpicture widest = NSImageCopyPictureMask(image);
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(Pic(widest)->width(), 32767);
  Release(widest);
}

TEST_F(ImagePicturesTest, WithoutABitmapContextTheColourPictureIsGivenBack) {
  NSImage* image = BandsImage();
  ASSERT_NE(image, nullptr);
  // The picture itself can still be made here, but its description can't be locked, so there is no
  // memory to draw into. The call must return null and give that picture back.
  host().Withhold("lockPictureDescription");
  EXPECT_EQ(NSImageCopyPictureRect(image), nullptr);
  host().Offer("lockPictureDescription");
  host().InjectFailure("newPicture");
  EXPECT_EQ(NSImageCopyPictureRect(image), nullptr);
  // The failure is injected anew for each of the two copies.
  host().InjectFailure("newPicture");
  EXPECT_EQ(NSImageCopyPictureMask(image), nullptr);
  // Now the bitmap context for drawing the mask fails. The setting is put back to 0 afterwards so
  // that later contexts can be made.
  platform::FailBitmapContextCreationAfter(1);
  EXPECT_EQ(NSImageCopyPictureMask(image), nullptr);
  platform::FailBitmapContextCreationAfter(0);
  // Neither call left a graphics context current (the leak counters check at the end too).
  EXPECT_EQ(NSGraphicsContext::currentContext(), nullptr);
}

// Same helpers on a console host. Deriving from the fixture does not run its desktop tests again.
class ConsoleImagePicturesTest : public ImagePicturesTest {
 protected:
  PictureHost Environment() const override { return PictureHost(host::AppKind::Console); }
};

TEST_F(ConsoleImagePicturesTest, ColourPicturesAreRefusedAndMasksAreWritten) {
  NSImage* image = BandsImage();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(NSImageCopyPictureRect(image), nullptr);
  // The count shows that the host was asked for a picture before the copy was refused; the refusal
  // comes from having no bitmap context for it, as the flag below tells.
  EXPECT_EQ(host().CallCount("newPicture"), 1);
  bool noBitmapContext = false;
  EXPECT_EQ(NSImageCopyPictureRectTelling(image, &noBitmapContext), nullptr);
  EXPECT_TRUE(noBitmapContext);
  image->setSize(NSMakeSize(0, 32));
  // The flag is still true from the call before, so finding it false proves that the function sets
  // it on this path as well.
  EXPECT_EQ(NSImageCopyPictureRectTelling(image, &noBitmapContext), nullptr);
  EXPECT_FALSE(noBitmapContext) << "an empty size is no want of a bitmap context";
  image->setSize(NSMakeSize(32, 32));
  REALpicture mask = NSImageCopyPictureMask(image);
  ASSERT_NE(mask, nullptr);
  // The mask follows the same rule as on the desktop: 255 - 64 = 191 in the first band, and 255 in
  // column 25, where alpha is 0.
  EXPECT_EQ(Pic(mask)->Pixel(0, 0).r, 191);
  EXPECT_EQ(Pic(mask)->Pixel(25, 3).r, 255);
  Release(mask);
}

TEST_F(ImagePicturesTest, TheCurrentGraphicsContextIsKept) {
  NSImage* image = BandsImage();
  ASSERT_NE(image, nullptr);
  // One byte of alpha a pixel, so 4 pixels need 4 bytes a row. Passing no buffer lets the context
  // allocate its own.
  CGContextRef port = CGBitmapContextCreate(nullptr, 4, 4, 8, 4, nullptr, kCGImageAlphaOnly);
  NSGraphicsContext* mine = NSGraphicsContext::graphicsContextWithGraphicsPort(port, NO);
  ASSERT_NE(mine, nullptr);
  NSGraphicsContext::setCurrentContext(mine);
  Release(NSImageCopyPictureRect(image));
  Release(NSImageCopyPictureMask(image));
  // Compared by identity: both copies must put back the very context that was current before, not
  // just leave some context in place.
  EXPECT_EQ(NSGraphicsContext::currentContext(), mine);
  EXPECT_EQ(static_cast<uint8_t*>(CGBitmapContextGetData(port))[0], 0) << "nothing drawn in it";
  // Cleared before the port is released, so that no current context is left drawing into a
  // released one.
  NSGraphicsContext::setCurrentContext(nullptr);
  CGContextRelease(port);
}

}  // namespace
