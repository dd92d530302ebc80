#include "host/pictures/PixelStore.h"

#include <gd.h>

#include <cstddef>

#include "plugin/HostInterface.h"

namespace host {

static_assert(offsetof(gdImage, pixels) == 0, "palette rows at byte 0");
static_assert(offsetof(gdImage, sx) == 4, "width at byte 4");
static_assert(offsetof(gdImage, sy) == 8, "height at byte 8");
static_assert(offsetof(gdImage, trueColor) == 7224, "true-colour flag at byte 7224");
static_assert(offsetof(gdImage, tpixels) == 7228, "row table at byte 7228");

namespace {

uint8_t Premultiply(uint8_t c, uint8_t a) { return uint8_t((c * a + 127) / 255); }

uint8_t Unpremultiply(uint8_t c, uint8_t a) {
  if (a == 0) return 0;
  const unsigned v = (c * 255u + a / 2u) / a;
  return uint8_t(v > 255 ? 255 : v);
}

}  // namespace

std::unique_ptr<PixelStore> MakePixelStore(StoreKind kind, int32_t width, int32_t height,
                                           bool hasAlpha, uint32_t alphaInfo) {
  if (width < 1 || height < 1) return nullptr;
  std::unique_ptr<PixelStore> store;
  if (kind == StoreKind::Console) {
    gdImagePtr image = gdImageCreateTrueColor(width, height);
    if (image == nullptr) return nullptr;
    gdImageSaveAlpha(image, hasAlpha ? 1 : 0);
    store.reset(new ConsoleStore(image));
  } else {
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(nullptr, size_t(width), size_t(height), 8, 0,
                                                 rgb, alphaInfo & kCGBitmapAlphaInfoMask);
    CGColorSpaceRelease(rgb);
    if (context == nullptr) return nullptr;
    store.reset(new BitmapContextStore(context));
  }
  const Rgba blank = hasAlpha ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 255};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) store->Set(x, y, blank);
  return store;
}

BitmapContextStore::BitmapContextStore(CGContextRef context)
    : context_(context),
      alphaInfo_(CGBitmapContextGetAlphaInfo(context)),
      bytesPerPixel_(CGBitmapContextGetBitsPerPixel(context) / 8) {}

BitmapContextStore::~BitmapContextStore() { CGContextRelease(context_); }

int32_t BitmapContextStore::descriptionType() const { return kPictureDescriptionBitmapContext; }

unsigned char* BitmapContextStore::At(int32_t x, int32_t y) const {
  auto* data = static_cast<unsigned char*>(CGBitmapContextGetData(context_));
  return data + size_t(y) * CGBitmapContextGetBytesPerRow(context_) + size_t(x) * bytesPerPixel_;
}

Rgba BitmapContextStore::Get(int32_t x, int32_t y) const {
  const unsigned char* p = At(x, y);
  switch (alphaInfo_) {
    case kCGImageAlphaPremultipliedLast:
      return Rgba{Unpremultiply(p[0], p[3]), Unpremultiply(p[1], p[3]),
                  Unpremultiply(p[2], p[3]), p[3]};
    case kCGImageAlphaPremultipliedFirst:
      return Rgba{Unpremultiply(p[1], p[0]), Unpremultiply(p[2], p[0]),
                  Unpremultiply(p[3], p[0]), p[0]};
    case kCGImageAlphaLast: return Rgba{p[0], p[1], p[2], p[3]};
    case kCGImageAlphaFirst: return Rgba{p[1], p[2], p[3], p[0]};
    case kCGImageAlphaNoneSkipLast: return Rgba{p[0], p[1], p[2], 255};
    case kCGImageAlphaNoneSkipFirst: return Rgba{p[1], p[2], p[3], 255};
    default: return Rgba{p[0], p[1], p[2], 255};  // packed 24-bit
  }
}

void BitmapContextStore::Set(int32_t x, int32_t y, Rgba c) {
  unsigned char* p = At(x, y);
  auto put = [p](uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    p[0] = b0; p[1] = b1; p[2] = b2; p[3] = b3;
  };
  switch (alphaInfo_) {
    case kCGImageAlphaPremultipliedLast:
      put(Premultiply(c.r, c.a), Premultiply(c.g, c.a), Premultiply(c.b, c.a), c.a);
      break;
    case kCGImageAlphaPremultipliedFirst:
      put(c.a, Premultiply(c.r, c.a), Premultiply(c.g, c.a), Premultiply(c.b, c.a));
      break;
    case kCGImageAlphaLast: put(c.r, c.g, c.b, c.a); break;
    case kCGImageAlphaFirst: put(c.a, c.r, c.g, c.b); break;
    case kCGImageAlphaNoneSkipLast: put(c.r, c.g, c.b, 255); break;
    case kCGImageAlphaNoneSkipFirst: put(255, c.r, c.g, c.b); break;
    default: p[0] = c.r; p[1] = c.g; p[2] = c.b; break;
  }
}

ConsoleStore::ConsoleStore(gdImageStruct* image) : image_(image) {}

ConsoleStore::~ConsoleStore() { gdImageDestroy(image_); }

int32_t ConsoleStore::descriptionType() const { return kPictureDescriptionConsole; }

// libgd keeps a 7-bit transparency: 0 opaque, 127 clear.
Rgba ConsoleStore::Get(int32_t x, int32_t y) const {
  const int word = image_->tpixels[y][x];
  const int t = gdTrueColorGetAlpha(word);
  return Rgba{uint8_t(gdTrueColorGetRed(word)), uint8_t(gdTrueColorGetGreen(word)),
              uint8_t(gdTrueColorGetBlue(word)), uint8_t(255 - (t * 255 + 63) / 127)};
}

void ConsoleStore::Set(int32_t x, int32_t y, Rgba c) {
  const int t = ((255 - c.a) * 127 + 127) / 255;
  image_->tpixels[y][x] = gdTrueColorAlpha(c.r, c.g, c.b, t);
}

}  // namespace host
