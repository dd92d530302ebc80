/*
 * Creates the stores that hold a picture's pixels and converts rows between Rgba and each store's
 * own format. MakePixelStore makes the native image, hands it to a store that owns it from then
 * on, and fills it so that no picture starts with undefined contents. In both stores defined here
 * a row access first passes one bounds check, At or ConsoleRow, and a null from it ends the
 * access. Context rows are then converted by platform calls using a format read at construction,
 * libgd rows by arithmetic on each pixel word.
 */
#include "host/pictures/PixelStore.h"

#include <gd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "host/legacypictures/QuickDrawWorldStore.h"
#include "host/pictures/GdLibrary.h"
#include "abi/HostInterface.h"

namespace host {

// The gdImage is handed out as the description's storage word, so its layout matters beyond this
// code. The offsets hold only with 4-byte pointers: pixels fills bytes 0 to 3 and sx follows at 4.
// A libgd header or a target with another layout fails to build.
static_assert(offsetof(gdImage, pixels) == 0, "palette rows at byte 0");
static_assert(offsetof(gdImage, sx) == 4, "width at byte 4");
static_assert(offsetof(gdImage, sy) == 8, "height at byte 8");
static_assert(offsetof(gdImage, trueColor) == 7224, "true-colour flag at byte 7224");
static_assert(offsetof(gdImage, tpixels) == 7228, "row table at byte 7228");

// Rows go to and from the context's bytes as R, G, B, A bytes, which is what Rgba holds.
static_assert(sizeof(Rgba) == 4 && offsetof(Rgba, r) == 0 && offsetof(Rgba, g) == 1 &&
                  offsetof(Rgba, b) == 2 && offsetof(Rgba, a) == 3,
              "Rgba is R, G, B, A bytes");

// Works for any store through its own WriteRow, at the price of converting the same row once per
// line; ConsoleStore uses it as it is.
void PixelStore::Fill(int32_t width, int32_t height, Rgba pixel) {
  if (width < 1 || height < 1) return;
  const std::vector<Rgba> row(size_t(width), pixel);
  for (int32_t y = 0; y < height; ++y) WriteRow(0, y, width, row.data());
}

std::unique_ptr<PixelStore> MakePixelStore(StoreKind kind, int32_t width, int32_t height,
                                           bool hasAlpha, uint32_t alphaInfo) {
  if (width < 1 || height < 1) return nullptr;
  // The world store clears itself as it is made.
  if (kind == StoreKind::QuickDrawWorld) return MakeQuickDrawWorldStore(width, height, hasAlpha);
  std::unique_ptr<PixelStore> store;
  if (kind == StoreKind::Console) {
    gdImagePtr image = gd::CreateTrueColor(width, height);
    if (image == nullptr) return nullptr;
    // This flag governs whether alpha goes along when libgd saves the image; the pixel words carry
    // their transparency either way.
    gd::SaveAlpha(image, hasAlpha ? 1 : 0);
    store.reset(new ConsoleStore(image));
  } else {
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // With null data and 0 bytes per row Core Graphics allocates the pixels and picks the row
    // length, which may include padding; the store therefore asks for the length afterwards. The
    // mask lets only the alpha kind through, not other bitmap flags.
    CGContextRef context = CGBitmapContextCreate(nullptr, size_t(width), size_t(height), 8, 0,
                                                 rgb, alphaInfo & kCGBitmapAlphaInfoMask);
    // The context keeps its own hold on the colour space, so ours is given up before the null
    // test, once on both paths.
    CGColorSpaceRelease(rgb);
    if (context == nullptr) return nullptr;
    store.reset(new BitmapContextStore(context));
  }
  store->Fill(width, height, hasAlpha ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 255});
  return store;
}

BitmapContextStore::BitmapContextStore(CGContextRef context)
    : context_(context),
      format_(platform::CGBitmapContextGetPixelFormat(context)),
      bytesPerRow_(CGBitmapContextGetBytesPerRow(context)),
      width_(CGBitmapContextGetWidth(context)),
      height_(CGBitmapContextGetHeight(context)) {}

BitmapContextStore::~BitmapContextStore() { CGContextRelease(context_); }

int32_t BitmapContextStore::descriptionType() const { return kPictureDescriptionBitmapContext; }

unsigned char* BitmapContextStore::At(int32_t x, int32_t y, int32_t count) const {
  // Negative values are ruled out first, as they would turn huge when converted to size_t.
  // Subtracting avoids the overflow that x + count could have. In a width of 10, x 8 with count 2
  // passes and count 3 fails; x 10 passes with count 0 only.
  if (x < 0 || y < 0 || count < 0 || size_t(y) >= height_ || size_t(x) > width_ ||
      size_t(count) > width_ - size_t(x)) {
    return nullptr;
  }
  auto* data = static_cast<unsigned char*>(CGBitmapContextGetData(context_));
  if (data == nullptr) return nullptr;
  return data + size_t(y) * bytesPerRow_ + size_t(x) * format_.bytesPerPixel;
}

void BitmapContextStore::ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const {
  const unsigned char* p = At(x, y, count);
  if (p == nullptr) {
    // A negative count also ends up here, and is taken as nothing to fill.
    std::fill_n(out, std::max(count, 0), Rgba{0, 0, 0, 0});
    return;
  }
  platform::CGReadRGBA(format_, p, reinterpret_cast<uint8_t*>(out), size_t(count));
}

void BitmapContextStore::WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels) {
  unsigned char* p = At(x, y, count);
  if (p == nullptr) return;
  platform::CGWriteRGBA(format_, reinterpret_cast<const uint8_t*>(pixels), p, size_t(count));
}

void BitmapContextStore::Fill(int32_t width, int32_t height, Rgba pixel) {
  if (width < 1 || height < 1) return;
  const std::vector<Rgba> row(static_cast<size_t>(width), pixel);
  // Only this row goes through the pixel conversion; the loop below repeats its finished bytes.
  WriteRow(0, 0, width, row.data());
  unsigned char* first = At(0, 0, width);
  // Row 0 is the source of the copies, so without it there is nothing to repeat, and a height
  // beyond the store would copy past its last row.
  if (first == nullptr || size_t(height) > height_) return;
  // Pixels only, without the padding: 3 pixels of 4 bytes copy 12 bytes, however far apart the
  // rows lie.
  const size_t bytes = size_t(width) * format_.bytesPerPixel;
  for (size_t y = 1; y < size_t(height); ++y) std::memcpy(first + y * bytesPerRow_, first, bytes);
}

bool BitmapContextStore::ReadsOpaque() const {
  return format_.alpha == kCGImageAlphaNone || format_.alpha == kCGImageAlphaNoneSkipLast ||
         format_.alpha == kCGImageAlphaNoneSkipFirst;
}

ConsoleStore::ConsoleStore(gdImageStruct* image) : image_(image) {}

ConsoleStore::~ConsoleStore() { gd::Destroy(image_); }

int32_t ConsoleStore::descriptionType() const { return kPictureDescriptionConsole; }

namespace {

// The first of count pixel words at (x, y) of a true-colour image, or null outside it.
int* ConsoleRow(gdImageStruct* image, int32_t x, int32_t y, int32_t count) {
  // The order guards each step: y is held against sy before tpixels[y] is read. A palette image
  // has no tpixels and gives null.
  if (image == nullptr || image->tpixels == nullptr || x < 0 || y < 0 || count < 0 ||
      y >= image->sy || x > image->sx || count > image->sx - x || image->tpixels[y] == nullptr) {
    return nullptr;
  }
  return image->tpixels[y] + x;
}

}  // namespace

// libgd keeps a 7-bit transparency: 0 opaque, 127 clear.
void ConsoleStore::ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const {
  const int* words = ConsoleRow(image_, x, y, count);
  if (words == nullptr) {
    std::fill_n(out, std::max(count, 0), Rgba{0, 0, 0, 0});
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int word = words[i];
    const int t = gdTrueColorGetAlpha(word);
    // Adding 63, half of 127, rounds to the nearest step. Transparency 0 gives alpha 255, 127
    // gives 0, and 64 gives 255 - 16383 / 127 = 126.
    out[i] = Rgba{uint8_t(gdTrueColorGetRed(word)), uint8_t(gdTrueColorGetGreen(word)),
                  uint8_t(gdTrueColorGetBlue(word)), uint8_t(255 - (t * 255 + 63) / 127)};
  }
}

void ConsoleStore::WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels) {
  int* words = ConsoleRow(image_, x, y, count);
  if (words == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    const Rgba c = pixels[i];
    // The reverse, rounded likewise: alpha 126 gives 16510 / 255 = 64 again. Eight bits do not all
    // fit in seven, so a written alpha may read back slightly changed: 254 becomes transparency 0
    // and reads as 255.
    const int t = ((255 - c.a) * 127 + 127) / 255;
    words[i] = gdTrueColorAlpha(c.r, c.g, c.b, t);
  }
}

}  // namespace host
