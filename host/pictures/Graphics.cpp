#include "host/pictures/Graphics.h"

#include <gd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/EntryPoints.h"
#include "host/HostContext.h"

namespace host {

namespace {

constexpr int32_t kRestOfSource = -10000;

// The source rectangle cut to the source picture, with the destination rectangle it maps to.
struct Mapping {
  int32_t sx, sy, sw, sh;
  double dx, dy, dw, dh;
};

bool MapRectangles(const Picture& source, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t sx, int32_t sy, int32_t sw, int32_t sh, Mapping* out) {
  if (sw == kRestOfSource) sw = int32_t(std::max<int64_t>(0, int64_t(source.width()) - sx));
  if (sh == kRestOfSource) sh = int32_t(std::max<int64_t>(0, int64_t(source.height()) - sy));
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return false;
  const int64_t left = std::max<int64_t>(sx, 0), top = std::max<int64_t>(sy, 0);
  const int64_t right = std::min<int64_t>(int64_t(sx) + sw, source.width());
  const int64_t bottom = std::min<int64_t>(int64_t(sy) + sh, source.height());
  if (right <= left || bottom <= top) return false;
  const double scaleX = double(w) / sw, scaleY = double(h) / sh;
  *out = Mapping{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top),
                 x + (left - sx) * scaleX, y + (top - sy) * scaleY,
                 (right - left) * scaleX, (bottom - top) * scaleY};
  return true;
}

bool CarriesAlpha(const Picture& source) {
  return source.hasAlpha() || source.mask() != nullptr;
}

// The source rectangle as a premultiplied image (or an opaque one), for Core Graphics.
CGImageRef SourceImage(const Picture& source, const Mapping& m) {
  const bool alpha = CarriesAlpha(source);
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  CGContextRef scratch = CGBitmapContextCreate(
      nullptr, size_t(m.sw), size_t(m.sh), 8, 0, rgb,
      alpha ? kCGImageAlphaPremultipliedFirst : kCGImageAlphaNoneSkipFirst);
  CGColorSpaceRelease(rgb);
  if (scratch == nullptr) return nullptr;
  BitmapContextStore store(scratch);  // releases the context
  for (int32_t y = 0; y < m.sh; ++y)
    for (int32_t x = 0; x < m.sw; ++x)
      store.Set(x, y, source.Composited(m.sx + x, m.sy + y));
  return CGBitmapContextCreateImage(scratch);
}

void DrawWithCoreGraphics(Picture& target, const Picture& source, const Mapping& m) {
  CGImageRef image = SourceImage(source, m);
  if (image == nullptr) return;
  auto& store = static_cast<BitmapContextStore&>(target.store());
  CGContextDrawImage(store.context(),
                     CGRectMake(CGFloat(m.dx), CGFloat(target.height() - m.dy - m.dh),
                                CGFloat(m.dw), CGFloat(m.dh)),
                     image);
  CGImageRelease(image);
}

void DrawWithGd(Picture& target, const Picture& source, const Mapping& m) {
  gdImagePtr scratch = gdImageCreateTrueColor(m.sw, m.sh);
  if (scratch == nullptr) return;
  ConsoleStore store(scratch);  // destroys the image
  for (int32_t y = 0; y < m.sh; ++y)
    for (int32_t x = 0; x < m.sw; ++x) store.Set(x, y, source.Composited(m.sx + x, m.sy + y));
  const int dx = int(std::lround(m.dx)), dy = int(std::lround(m.dy));
  const int dw = int(std::lround(m.dx + m.dw)) - dx, dh = int(std::lround(m.dy + m.dh)) - dy;
  if (dw <= 0 || dh <= 0) return;
  auto& target_store = static_cast<ConsoleStore&>(target.store());
  gdImageCopyResampled(target_store.image(), scratch, dx, dy, 0, 0, dw, dh, m.sw, m.sh);
}

// Any other pair of stores: nearest pixel, composited over the target.
void DrawPixelByPixel(Picture& target, const Picture& source, const Mapping& m) {
  const int32_t x0 = int32_t(std::max(0.0, std::floor(m.dx)));
  const int32_t y0 = int32_t(std::max(0.0, std::floor(m.dy)));
  const int32_t x1 = int32_t(std::min(double(target.width()), std::ceil(m.dx + m.dw)));
  const int32_t y1 = int32_t(std::min(double(target.height()), std::ceil(m.dy + m.dh)));
  for (int32_t y = y0; y < y1; ++y) {
    const int32_t fy = std::min(m.sh - 1, int32_t((y + 0.5 - m.dy) * m.sh / m.dh));
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t fx = std::min(m.sw - 1, int32_t((x + 0.5 - m.dx) * m.sw / m.dw));
      const Rgba s = source.Composited(m.sx + std::max(0, fx), m.sy + std::max(0, fy));
      const Rgba d = target.Pixel(x, y);
      auto over = [&](uint8_t sc, uint8_t dc) {
        return uint8_t((sc * s.a + dc * (255u - s.a) + 127u) / 255u);
      };
      target.SetPixel(x, y, Rgba{over(s.r, d.r), over(s.g, d.g), over(s.b, d.b),
                                 uint8_t(s.a + (d.a * (255u - s.a) + 127u) / 255u)});
    }
  }
}

void DrawThrough(const char* entryPoint, REALgraphics graphics, REALpicture picture, int32_t x,
                 int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                 int32_t sh) {
  if (!Enter(entryPoint)) return;
  Graphics* g = FindObjectAs<Graphics>(graphics, entryPoint);
  Picture* source = FindObjectAs<Picture>(picture, entryPoint);
  if (g == nullptr) return;
  Count("drawPicture");
  DrawPicture(g->target(), source, x, y, w, h, sx, sy, sw, sh);
}

extern "C" void GraphicsDrawPictureMethod(REALgraphics graphics, REALpicture picture, int32_t x,
                                          int32_t y, int32_t w, int32_t h, int32_t sx,
                                          int32_t sy, int32_t sw, int32_t sh) {
  DrawThrough("DrawPicture", graphics, picture, x, y, w, h, sx, sy, sw, sh);
}

extern "C" void RuntimeDrawPicture(REALgraphics graphics, REALpicture picture, int32_t x,
                                   int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                                   int32_t sw, int32_t sh) {
  DrawThrough("RuntimeGraphicsDrawPicture", graphics, picture, x, y, w, h, sx, sy, sw, sh);
}

// "RuntimeGraphicsDrawPicture": the older hosts' global form of the same drawing.
const bool registered = ProvideEntryPoints({
    Entry<hostapi::RuntimeGraphicsDrawPicture>("RuntimeGraphicsDrawPicture",
                                               &RuntimeDrawPicture),
});

}  // namespace

Graphics* Graphics::Create(Picture* target) {
  if (target == nullptr) return nullptr;
  return new Graphics(target);
}

Graphics::Graphics(Picture* target) : Object(ObjectKind::Graphics, "Graphics"), target_(target) {
  target_->HostRetain();
}

void Graphics::ReleaseHeld() {
  if (target_ != nullptr) target_->HostRelease();
  target_ = nullptr;
}

void* Graphics::LoadMethod(const std::string& declaration) {
  if (declaration == hostapi::kDrawPictureDeclaration) {
    return reinterpret_cast<void*>(&GraphicsDrawPictureMethod);
  }
  return nullptr;
}

void DrawPicture(Picture* target, Picture* source, int32_t x, int32_t y, int32_t w, int32_t h,
                 int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  if (target == nullptr || source == nullptr) return;
  Mapping m;
  if (!MapRectangles(*source, x, y, w, h, sx, sy, sw, sh, &m)) return;
  if (target->storeKind() == StoreKind::BitmapContext &&
      source->storeKind() == StoreKind::BitmapContext) {
    DrawWithCoreGraphics(*target, *source, m);
  } else if (target->storeKind() == StoreKind::Console &&
             source->storeKind() == StoreKind::Console) {
    DrawWithGd(*target, *source, m);
  } else {
    DrawPixelByPixel(*target, *source, m);
  }
}

}  // namespace host
