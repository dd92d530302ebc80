// The icon with its mask made from an AppKit image: transparency goes into the picture's own
// mask when a representation has alpha, and no mask is attached when none has.
#include "plugin/fileicons/CocoaIconPictures.h"

#include "testkit/IconFamilyBuilder.h"
#include "tests/support/PictureTest.h"

namespace {

using namespace icnstest;
using testsupport::PictureHost;

// Runs each test once per kind of host application. Images come from icon families built in
// memory, and the fixture keeps both the families and the autorelease pool alive for the length of
// a test.
class CocoaIconPicturesTest : public testsupport::PictureTest,
                              public ::testing::WithParamInterface<host::AppKind> {
 protected:
  PictureHost Environment() const override { return PictureHost(GetParam()); }
  void SetUp() override {
    PictureTest::SetUp();
    pool_ = NSAutoreleasePool::alloc()->init();
  }
  void TearDown() override {
    // Drained before the families go, so autoreleased images are let go while the handles they
    // were made from still exist.
    pool_->drain();
    families_.clear();
    PictureTest::TearDown();
  }
  NSImage* ImageOf(Bytes family) {
    // Held by pointer, so a handle's owner does not move when the vector grows.
    families_.push_back(std::make_unique<OwnedHandle>(family));
    return NSImage::imageWithIconFamily(families_.back()->get());
  }

 private:
  NSAutoreleasePool* pool_ = nullptr;
  std::vector<std::unique_ptr<OwnedHandle>> families_;
};

TEST_P(CocoaIconPicturesTest, AlphaBecomesThePicturesOwnMask) {
  Bytes argb;  // left half opaque blue, right half clear
  // Bytes run alpha, red, green, blue. Column 3 gets alpha 255 and column 20 gets alpha 0, both
  // with full blue.
  for (int i = 0; i < 32 * 32; ++i) argb.insert(argb.end(), {uint8_t(i % 32 < 16 ? 255 : 0), 0, 0, 255});
  NSImage* image = ImageOf(Family({{kIcon32PixelARGBData, argb}}));
  ASSERT_NE(image, nullptr);
  REALpicture picture = MaskedPictureFromImage(image);
  if (GetParam() == host::AppKind::Console) {
    EXPECT_EQ(picture, nullptr) << "console pictures have no bitmap context to draw into";
    return;
  }
  ASSERT_NE(picture, nullptr);
  host::Picture* made = Pic(picture);
  EXPECT_EQ(made->width(), 32);
  ASSERT_NE(made->mask(), nullptr);
  // The mask is the inverse of alpha: opaque pixels have level 0, clear ones 255.
  EXPECT_EQ(made->MaskLevel(3, 5), 0);
  EXPECT_EQ(made->MaskLevel(20, 5), 255);
  EXPECT_EQ(made->Pixel(3, 5).b, 255);
  REALUnlockObject(reinterpret_cast<REALobject>(picture));
}

TEST_P(CocoaIconPicturesTest, WithoutAlphaNoMaskIsAttached) {
  // The value 0x40 fills the fourth byte of each pixel as well, yet that byte must not be taken
  // for alpha in this format.
  NSImage* image = ImageOf(Family({{kLarge32BitData, Bytes(32 * 32 * 4, 0x40)}}));
  ASSERT_NE(image, nullptr);
  REALpicture picture = MaskedPictureFromImage(image);
  if (GetParam() == host::AppKind::Console) {
    EXPECT_EQ(picture, nullptr);
    return;
  }
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(Pic(picture)->mask(), nullptr);
  EXPECT_EQ(Pic(picture)->Pixel(0, 0).r, 0x40);
  // A mask must not even be asked for, since asking could give the picture one.
  EXPECT_EQ(host().CallCount("REALGetPictureMask"), 0);
  REALUnlockObject(reinterpret_cast<REALobject>(picture));
}

TEST_P(CocoaIconPicturesTest, AMaskThatCannotBeHadGivesNothing) {
  NSImage* image = ImageOf(Family({{kIcon16PixelARGBData, Bytes(16 * 16 * 4, 0x80)}}));
  ASSERT_NE(image, nullptr);
  // Two separate failures: first the host lacks the mask function, then it has it but cannot make
  // the picture. A console host gives null throughout, so the desktop run is the one that tells
  // them apart.
  host().Withhold("REALGetPictureMask");
  EXPECT_EQ(MaskedPictureFromImage(image), nullptr);
  host().Offer("REALGetPictureMask");
  host().InjectFailure("newPicture");  // the mask picture
  EXPECT_EQ(MaskedPictureFromImage(image), nullptr);
  EXPECT_EQ(MaskedPictureFromImage(nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Hosts, CocoaIconPicturesTest,
                         ::testing::Values(host::AppKind::Desktop, host::AppKind::Console));

}  // namespace
