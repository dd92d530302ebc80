#include "host/pictures/Graphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/EntryPoints.h"
#include "host/HostContext.h"
#include "host/pictures/AreaScaling.h"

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
  // A whole opaque picture whose context keeps no alpha is already such an image: a snapshot
  // of its context draws the same words as a converted copy.
  if (!alpha && source.store().ReadsOpaque() && m.sx == 0 && m.sy == 0 &&
      m.sw == source.width() && m.sh == source.height()) {
    return CGBitmapContextCreateImage(static_cast<BitmapContextStore&>(source.store()).context());
  }
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  CGContextRef scratch = CGBitmapContextCreate(
      nullptr, size_t(m.sw), size_t(m.sh), 8, 0, rgb,
      alpha ? kCGImageAlphaPremultipliedFirst : kCGImageAlphaNoneSkipFirst);
  CGColorSpaceRelease(rgb);
  if (scratch == nullptr) return nullptr;
  BitmapContextStore store(scratch);  // releases the context
  std::vector<Rgba> row(static_cast<size_t>(m.sw));
  for (int32_t y = 0; y < m.sh; ++y) {
    source.CompositedRow(m.sx, m.sy + y, m.sw, row.data());
    store.WriteRow(0, y, m.sw, row.data());
  }
  return CGBitmapContextCreateImage(scratch);
}

// Along one axis of an enlargement, the source cut to the pixels whose destination lands in
// [0, limit), and one more each side for the bilinear filter; the destination moves with it.
// Core Graphics takes single-precision rectangles, which cannot place the edges of a
// destination far larger than the target: the cut brings them near it. False when nothing
// lands.
bool CutEnlargement(int32_t* s, int32_t* length, double* d, double* dLength, double limit) {
  const double scale = *dLength / *length;
  if (!(scale > 1.0)) return true;
  const double first = std::floor(-*d / scale) - 1, last = std::ceil((limit - *d) / scale) + 1;
  const int32_t from = int32_t(std::max(0.0, std::min(first, double(*length))));
  const int32_t to = int32_t(std::max(double(from), std::min(last, double(*length))));
  if (to <= from) return false;
  *s += from;
  *d += from * scale;
  *length = to - from;
  *dLength = *length * scale;
  return true;
}

void DrawPixelByPixel(Picture& target, const Picture& source, const Mapping& m);

void DrawWithCoreGraphics(Picture& target, const Picture& source, Mapping m) {
  if (!CutEnlargement(&m.sx, &m.sw, &m.dx, &m.dw, target.width()) ||
      !CutEnlargement(&m.sy, &m.sh, &m.dy, &m.dh, target.height())) {
    return;
  }
  // Source pixels still so large that single precision cannot place their edges to within an
  // eighth of a pixel: the nearest pixel, worked out in double, is all that shows anyway.
  const double precise = double(1 << 20);
  if (!(std::fabs(m.dx) < precise && std::fabs(m.dy) < precise &&
        std::fabs(m.dx + m.dw) < precise && std::fabs(m.dy + m.dh) < precise)) {
    DrawPixelByPixel(target, source, m);
    return;
  }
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
  // Whole destination pixels. A script's sizes may put the edges beyond any integer, which
  // then draw nothing.
  const double limit = 1e15;
  if (!(std::fabs(m.dx) < limit && std::fabs(m.dy) < limit && m.dx + m.dw < limit &&
        m.dy + m.dh < limit)) {
    return;
  }
  const int64_t dx = std::llround(m.dx), dy = std::llround(m.dy);
  const int64_t dw = std::llround(m.dx + m.dw) - dx, dh = std::llround(m.dy + m.dh) - dy;
  auto& store = static_cast<ConsoleStore&>(target.store());
  DrawAreaScaled(store.image(), source, m.sx, m.sy, m.sw, m.sh, dx, dy, dw, dh);
}

// Any other pair of stores: nearest pixel, composited over the target.
void DrawPixelByPixel(Picture& target, const Picture& source, const Mapping& m) {
  const int32_t x0 = int32_t(std::max(0.0, std::floor(m.dx)));
  const int32_t y0 = int32_t(std::max(0.0, std::floor(m.dy)));
  const int32_t x1 = int32_t(std::min(double(target.width()), std::ceil(m.dx + m.dw)));
  const int32_t y1 = int32_t(std::min(double(target.height()), std::ceil(m.dy + m.dh)));
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<int32_t> columns(static_cast<size_t>(x1 - x0));
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t fx = std::min(m.sw - 1, int32_t((x + 0.5 - m.dx) * m.sw / m.dw));
    columns[size_t(x - x0)] = std::max(0, fx);
  }
  std::vector<Rgba> from(static_cast<size_t>(m.sw)), onto(static_cast<size_t>(x1 - x0));
  for (int32_t y = y0; y < y1; ++y) {
    const int32_t fy = std::max(0, std::min(m.sh - 1, int32_t((y + 0.5 - m.dy) * m.sh / m.dh)));
    source.CompositedRow(m.sx, m.sy + fy, m.sw, from.data());
    target.ReadRow(x0, y, x1 - x0, onto.data());
    for (size_t i = 0; i < onto.size(); ++i) {
      const Rgba s = from[size_t(columns[i])];
      const Rgba d = onto[i];
      auto over = [&](uint8_t sc, uint8_t dc) {
        return uint8_t((sc * s.a + dc * (255u - s.a) + 127u) / 255u);
      };
      onto[i] = Rgba{over(s.r, d.r), over(s.g, d.g), over(s.b, d.b),
                     uint8_t(s.a + (d.a * (255u - s.a) + 127u) / 255u)};
    }
    target.WriteRow(x0, y, x1 - x0, onto.data());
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
