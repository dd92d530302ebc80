// The bitmaps an AppKit image is made of: which member serves each size, which one is drawn for
// a wanted size, and what drawing leaves in a context.
#include "platform/appkit/ImageRepresentations.h"

#include <gtest/gtest.h>

#include "CGPixels.h"
#include "testkit/IconFamilyBuilder.h"

namespace {

using namespace icnstest;

// size x size pixels of 4 bytes: first byte `first` (alpha or 0), then red, green, blue.
Bytes Pixels4(size_t size, uint8_t first, uint8_t red, uint8_t green, uint8_t blue) {
  Bytes out;
  for (size_t i = 0; i < size * size; ++i) out.insert(out.end(), {first, red, green, blue});
  return out;
}

// Checks after each test that no image, context or handle is left over. The handles and contexts
// of a test are locals of its body, so they are gone before TearDown compares the counts.
class ImageRepresentationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    images_ = platform::LiveCGImageCount();
    contexts_ = platform::LiveCGContextCount();
    handles_ = platform::LiveHandleCount();
  }
  void TearDown() override {
    // The representations own decoded images, so they have to go before the images are counted.
    appkit::ReleaseRepresentations(&representations_);
    EXPECT_EQ(platform::LiveCGImageCount(), images_);
    EXPECT_EQ(platform::LiveCGContextCount(), contexts_);
    EXPECT_EQ(platform::LiveHandleCount(), handles_);
  }
  // Kept in the fixture rather than in the test body so that TearDown still releases the images
  // when an ASSERT ends the test early.
  std::vector<appkit::Representation> representations_;

 private:
  long images_ = 0, contexts_ = 0, handles_ = 0;
};

// 128: alpha member; 32: 24-bit with mask; 16: 24-bit alone; 48: only a mask (no image).
Bytes MixedFamily() {
  // Each member has a colour of its own, and the alphas differ too: 64 from the mask at 32 pixels,
  // 128 in the 128-pixel member. A drawn pixel therefore shows which member it came from.
  return Family({{kSmall32BitData, Pixels4(16, 0, 0, 0, 255)},
                 {kLarge32BitData, Pixels4(32, 0, 0, 255, 0)},
                 {kLarge8BitMask, Bytes(32 * 32, 64)},
                 {kHuge8BitMask, Bytes(48 * 48, 255)},
                 {kIcon128PixelARGBData, Pixels4(128, 128, 255, 0, 0)}});
}

TEST_F(ImageRepresentationsTest, EachSizeIsServedByItsBestMember) {
  OwnedHandle family(MixedFamily());
  representations_ = appkit::RepresentationsFromIconFamily(family.get());
  // Three and not four: the 48-pixel mask has no colour data to go with it.
  ASSERT_EQ(representations_.size(), 3u);
  // Biggest first, although the family stores its 16-pixel member first. The 16-pixel bitmap has
  // no alpha because the family holds no mask of that size.
  const struct {
    size_t pixels;
    bool hasAlpha;
  } expected[] = {{128, true}, {32, true}, {16, false}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(representations_[i].pixelsWide, expected[i].pixels);
    EXPECT_EQ(representations_[i].pixelsHigh, expected[i].pixels);
    EXPECT_EQ(representations_[i].hasAlpha, expected[i].hasAlpha) << expected[i].pixels;
    EXPECT_EQ(CGImageGetWidth(representations_[i].image), expected[i].pixels);
  }
  // A family without bytes and a null handle both give an empty list.
  OwnedHandle empty(Bytes{});
  EXPECT_TRUE(appkit::RepresentationsFromIconFamily(empty.get()).empty());
  EXPECT_TRUE(appkit::RepresentationsFromIconFamily(nullptr).empty());
}

TEST_F(ImageRepresentationsTest, TheSmallestAtLeastAsBigIsChosenElseTheBiggest) {
  OwnedHandle family(MixedFamily());
  representations_ = appkit::RepresentationsFromIconFamily(family.get());
  ASSERT_EQ(representations_.size(), 3u);
  // Both sides have to fit. 16.5 x 16 is just too wide for 16 and takes 32; 33 x 10 and 10 x 33
  // each have one side over 32 and take 128; 512 x 512 is bigger than every bitmap and falls back
  // to the biggest.
  const struct {
    double wide, high;
    size_t pixels;
  } cases[] = {{1, 1, 16}, {16, 16, 16}, {16.5, 16, 32}, {20, 20, 32}, {32, 32, 32},
               {33, 10, 128}, {10, 33, 128}, {128, 128, 128}, {512, 512, 128}};
  for (const auto& c : cases) {
    size_t chosen = appkit::NearestRepresentation(representations_, c.wide, c.high);
    ASSERT_LT(chosen, representations_.size());
    EXPECT_EQ(representations_[chosen].pixelsWide, c.pixels) << c.wide << " x " << c.high;
  }
  // For an empty list the answer is 0, which is not a valid index there, so a caller has to check
  // for emptiness before using it.
  EXPECT_EQ(appkit::NearestRepresentation({}, 32, 32), 0u);
}

// One alpha byte a pixel, or four R, G, B, A bytes of an RGBA context.
struct Context {
  CGContextRef context = nullptr;
  Context(size_t size, bool alphaOnly) {
    CGColorSpaceRef space = alphaOnly ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB();
    // With null data the context allocates its own pixels, so the pointer from bytes() is good
    // only as long as this object lives. Rows are packed: at size 24 they take 24 bytes for alpha
    // alone and 96 for RGBA.
    context = CGBitmapContextCreate(nullptr, size, size, 8, alphaOnly ? size : size * 4, space,
                                    alphaOnly ? kCGImageAlphaOnly : kCGImageAlphaPremultipliedLast);
    // The context keeps its own reference to the colour space; this gives up the one from the
    // create call.
    CGColorSpaceRelease(space);
  }
  ~Context() { CGContextRelease(context); }
  const uint8_t* bytes() const { return static_cast<uint8_t*>(CGBitmapContextGetData(context)); }
  uint8_t* bytes() { return static_cast<uint8_t*>(CGBitmapContextGetData(context)); }
};

TEST_F(ImageRepresentationsTest, DrawingScalesTheRepresentationIntoTheRectangle) {
  OwnedHandle family(MixedFamily());
  representations_ = appkit::RepresentationsFromIconFamily(family.get());
  ASSERT_EQ(representations_.size(), 3u);
  // The size of the whole image in points, which is the unit of the from rectangle. The empty from
  // rectangle passed below means the whole image.
  const CGSize points = {24, 24};
  const CGRect all = CGRectMake(0, 0, 24, 24);
  // The 32-pixel member (alpha 64) reduced to 24 pixels keeps its alpha everywhere.
  Context mask(24, true);
  ASSERT_NE(mask.context, nullptr);
  ASSERT_TRUE(appkit::DrawRepresentation(mask.context, all, representations_[1], points,
                                         CGRect{}, true, 1));
  for (size_t i = 0; i < 24 * 24; ++i) ASSERT_EQ(mask.bytes()[i], 64) << i;

  // Copy replaces: an opaque white context takes the half-transparent red of the 128 member.
  Context colour(24, false);
  ASSERT_NE(colour.context, nullptr);
  std::fill(colour.bytes(), colour.bytes() + 24 * 24 * 4, 255);
  ASSERT_TRUE(appkit::DrawRepresentation(colour.context, all, representations_[0], points,
                                         CGRect{}, true, 1));
  uint8_t rgba[4];
  // Reads the first pixel through the context's own pixel format, so the test does not depend on
  // the byte order in memory. The colour comes back with the alpha divided out: red stored as 128
  // under alpha 128 reads as 255.
  platform::CGReadRGBA(platform::CGBitmapContextGetPixelFormat(colour.context), colour.bytes(),
                       rgba, 1);
  EXPECT_EQ(rgba[0], 255);
  EXPECT_EQ(rgba[1], 0);
  EXPECT_EQ(rgba[3], 128);

  // Any other operation composites over what is there.
  std::fill(colour.bytes(), colour.bytes() + 24 * 24 * 4, 255);
  ASSERT_TRUE(appkit::DrawRepresentation(colour.context, all, representations_[0], points,
                                         CGRect{}, false, 1));
  platform::CGReadRGBA(platform::CGBitmapContextGetPixelFormat(colour.context), colour.bytes(),
                       rgba, 1);
  // Source over white: alpha is 128 + 255 * (1 - 128/255) = 255, and green is 0 + 255 * (1 -
  // 128/255) = 127, with one step allowed for rounding.
  EXPECT_EQ(rgba[3], 255);
  EXPECT_NEAR(rgba[1], 127, 1);

  // A last argument of 0 and a null context are both reported by returning false.
  EXPECT_FALSE(appkit::DrawRepresentation(mask.context, all, representations_[1], points,
                                          CGRect{}, true, 0));
  EXPECT_FALSE(appkit::DrawRepresentation(nullptr, all, representations_[1], points, CGRect{},
                                          true, 1));
}

TEST_F(ImageRepresentationsTest, AFromRectangleDrawsThatPartOfTheImage) {
  // Left half opaque, right half clear: drawing the right half alone gives a clear context.
  Bytes argb;
  for (size_t y = 0; y < 16; ++y) {
    for (size_t x = 0; x < 16; ++x) argb.insert(argb.end(), {uint8_t(x < 8 ? 255 : 0), 9, 9, 9});
  }
  OwnedHandle family(Family({{kIcon16PixelARGBData, argb}}));
  representations_ = appkit::RepresentationsFromIconFamily(family.get());
  ASSERT_EQ(representations_.size(), 1u);
  Context mask(8, true);
  // The 16-pixel bitmap stands for 32 x 32 points, so two points cover one pixel. The from
  // rectangle starts at point 16 and is 16 wide, which selects pixel columns 8 to 15, the clear
  // half.
  ASSERT_TRUE(appkit::DrawRepresentation(mask.context, CGRectMake(0, 0, 8, 8), representations_[0],
                                         CGSize{32, 32}, CGRectMake(16, 0, 16, 32), true, 1));
  // Steps of 8 look at the first pixel of each row. It comes from the column next to the opaque
  // half, where a neighbour bleeding into the result would show first.
  for (size_t i = 0; i < 64; i += 8) EXPECT_EQ(mask.bytes()[i], 0) << i;
  ASSERT_TRUE(appkit::DrawRepresentation(mask.context, CGRectMake(0, 0, 8, 8), representations_[0],
                                         CGSize{32, 32}, CGRectMake(0, 0, 16, 32), true, 1));
  for (size_t i = 0; i < 64; i += 8) EXPECT_EQ(mask.bytes()[i], 255) << i;
}

TEST_F(ImageRepresentationsTest, ListedSizesAreDecodedOnlyWhenAskedFor) {
  // 'ic05' that does not decode beside a sound 'il32'; an 'is32' of the wrong length alone.
  OwnedHandle family(Family({{kIcon32PixelARGBData, Bytes{'A', 'R', 'G', 'B', 1, 2, 3}},
                             {kLarge32BitData, Pixels4(32, 0, 1, 2, 3)},
                             {kSmall32BitData, Bytes(100, 7)}}));
  // Taken after the family is built, so that the check below sees only what listing itself
  // creates.
  const long imagesBefore = platform::LiveCGImageCount();
  representations_ = appkit::ListRepresentations(family.get());
  // Both sizes are listed although one member of each is damaged, because listing does not try to
  // decode them.
  ASSERT_EQ(representations_.size(), 2u);
  EXPECT_EQ(platform::LiveCGImageCount(), imagesBefore) << "nothing decoded yet";
  EXPECT_EQ(representations_[0].pixelsWide, 32u);
  EXPECT_TRUE(representations_[0].hasAlpha) << "listed by its alpha member";
  // Decoding happens here: the damaged alpha member is passed over and the 24-bit member of the
  // same size supplies the image.
  EXPECT_TRUE(appkit::MakeRepresentationImage(family.get(), &representations_[0]));
  EXPECT_EQ(CGImageGetWidth(representations_[0].image), 32u) << "served by 'il32' instead";
  EXPECT_EQ(representations_[1].pixelsWide, 16u);
  // No other member has this size, so there is nothing to fall back on and the image stays null.
  EXPECT_FALSE(appkit::MakeRepresentationImage(family.get(), &representations_[1]));
  EXPECT_EQ(representations_[1].image, nullptr);
  // The header claims a length of 0xFFFFFFFF in a block of 12 bytes, and the one member type has
  // no length after it.
  OwnedHandle garbage(Bytes{'i', 'c', 'n', 's', 0xFF, 0xFF, 0xFF, 0xFF, 'i', 'l', '3', '2'});
  EXPECT_TRUE(appkit::ListRepresentations(garbage.get()).empty());
}

}  // namespace
