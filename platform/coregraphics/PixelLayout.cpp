#include "PixelLayout.h"

#include "CoreGraphicsObjects.h"

#include <type_traits>

namespace coregraphics {

bool LayoutFor(const CGColorSpace* space, size_t bitsPerComponent, CGBitmapInfo info,
               PixelLayout* out) {
  if (bitsPerComponent != 8) return false;
  if (info & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask | kCGBitmapFloatComponents)) {
    return false;
  }
  if (info & kCGBitmapFloatComponents) return false;
  // Bytes sit in the order the alpha info names; a big-endian 32-bit order says the same.
  const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
  if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big) return false;
  const uint32_t alpha = info & kCGBitmapAlphaInfoMask;
  if (alpha == kCGImageAlphaOnly) {
    *out = PixelLayout{kCGImageAlphaOnly, false, 1};
    return true;
  }
  if (space == nullptr || alpha > kCGImageAlphaNoneSkipFirst) return false;
  if (space->model == ColorModel::kGrey) {
    if (alpha != kCGImageAlphaNone) return false;
    *out = PixelLayout{kCGImageAlphaNone, true, 1};
    return true;
  }
  *out = PixelLayout{CGImageAlphaInfo(alpha), false, alpha == kCGImageAlphaNone ? 3u : 4u};
  return true;
}

bool HasAlpha(const PixelLayout& layout) {
  switch (layout.alpha) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaLast:
    case kCGImageAlphaFirst:
    case kCGImageAlphaOnly:
      return true;
    default:
      return false;
  }
}

namespace {

// The components of one pixel as its bytes hold them (premultiplied or not, as the layout is).
struct Components {
  uint32_t r, g, b, a;
};

// Layouts by kind: the alpha infos, and grey (alpha info 0 with one byte a pixel).
constexpr uint32_t kGreyKind = 8;
template <uint32_t Kind>
using KindTag = std::integral_constant<uint32_t, Kind>;

constexpr bool StoresPremultiplied(uint32_t kind) {
  return kind == kCGImageAlphaPremultipliedLast || kind == kCGImageAlphaPremultipliedFirst;
}
constexpr bool StoresStraight(uint32_t kind) {
  return kind == kCGImageAlphaLast || kind == kCGImageAlphaFirst;
}

template <uint32_t Kind>
inline Components Load(const unsigned char* s) {
  switch (Kind) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaLast: return {s[0], s[1], s[2], s[3]};
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaFirst: return {s[1], s[2], s[3], s[0]};
    case kCGImageAlphaNoneSkipFirst: return {s[1], s[2], s[3], 255};
    case kCGImageAlphaOnly: return {0, 0, 0, s[0]};
    case kGreyKind: return {s[0], s[0], s[0], 255};
    default: return {s[0], s[1], s[2], 255};  // skip last, packed R, G, B
  }
}

template <uint32_t Kind>
inline void Store(unsigned char* d, const Components& c) {
  switch (Kind) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaLast:
      d[0] = uint8_t(c.r); d[1] = uint8_t(c.g); d[2] = uint8_t(c.b); d[3] = uint8_t(c.a);
      break;
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaFirst:
      d[0] = uint8_t(c.a); d[1] = uint8_t(c.r); d[2] = uint8_t(c.g); d[3] = uint8_t(c.b);
      break;
    case kCGImageAlphaNoneSkipLast:
      d[0] = uint8_t(c.r); d[1] = uint8_t(c.g); d[2] = uint8_t(c.b); d[3] = 255;
      break;
    case kCGImageAlphaNoneSkipFirst:
      d[0] = 255; d[1] = uint8_t(c.r); d[2] = uint8_t(c.g); d[3] = uint8_t(c.b);
      break;
    case kCGImageAlphaOnly: d[0] = uint8_t(c.a); break;
    case kGreyKind:
      // Rec. 601 weights summing to 256, so that a grey pixel keeps its value.
      d[0] = uint8_t((c.r * 77u + c.g * 150u + c.b * 29u + 128u) >> 8);
      break;
    default: d[0] = uint8_t(c.r); d[1] = uint8_t(c.g); d[2] = uint8_t(c.b); break;
  }
}

inline uint32_t Premultiply(uint32_t c, uint32_t a) { return (c * a + 127) / 255; }

inline uint32_t Unpremultiply(uint32_t c, uint32_t a) {
  if (a == 0) return 0;
  const uint32_t v = (c * 255 + a / 2) / a;
  return v > 255 ? 255 : v;
}

inline Components Premultiplied(const Components& c) {
  return {Premultiply(c.r, c.a), Premultiply(c.g, c.a), Premultiply(c.b, c.a), c.a};
}
inline Components Unpremultiplied(const Components& c) {
  return {Unpremultiply(c.r, c.a), Unpremultiply(c.g, c.a), Unpremultiply(c.b, c.a), c.a};
}

// Calls f with the tag of the layout's kind, once: the loops inside are made per kind.
template <typename F>
void WithKind(const PixelLayout& layout, F&& f) {
  switch (layout.alpha) {
    case kCGImageAlphaPremultipliedLast: f(KindTag<kCGImageAlphaPremultipliedLast>{}); break;
    case kCGImageAlphaPremultipliedFirst: f(KindTag<kCGImageAlphaPremultipliedFirst>{}); break;
    case kCGImageAlphaLast: f(KindTag<kCGImageAlphaLast>{}); break;
    case kCGImageAlphaFirst: f(KindTag<kCGImageAlphaFirst>{}); break;
    case kCGImageAlphaNoneSkipLast: f(KindTag<kCGImageAlphaNoneSkipLast>{}); break;
    case kCGImageAlphaNoneSkipFirst: f(KindTag<kCGImageAlphaNoneSkipFirst>{}); break;
    case kCGImageAlphaOnly: f(KindTag<kCGImageAlphaOnly>{}); break;
    case kCGImageAlphaNone:
      if (layout.grey) {
        f(KindTag<kGreyKind>{});
      } else {
        f(KindTag<kCGImageAlphaNone>{});
      }
      break;
  }
}

}  // namespace

void RowToPremultiplied(const PixelLayout& layout, const unsigned char* s, uint32_t* out,
                        size_t count) {
  WithKind(layout, [&](auto kind) {
    constexpr uint32_t K = decltype(kind)::value;
    for (size_t i = 0; i < count; ++i, s += layout.bytesPerPixel) {
      Components c = Load<K>(s);
      if (StoresStraight(K)) c = Premultiplied(c);
      out[i] = c.a << 24 | c.r << 16 | c.g << 8 | c.b;
    }
  });
}

void RowFromPremultiplied(const PixelLayout& layout, const uint32_t* source, unsigned char* d,
                          size_t count) {
  WithKind(layout, [&](auto kind) {
    constexpr uint32_t K = decltype(kind)::value;
    for (size_t i = 0; i < count; ++i, d += layout.bytesPerPixel) {
      const uint32_t w = source[i];
      Components c{w >> 16 & 0xFF, w >> 8 & 0xFF, w & 0xFF, w >> 24};
      if (StoresStraight(K)) c = Unpremultiplied(c);
      Store<K>(d, c);
    }
  });
}

void RowFromPremultipliedWhereChanged(const PixelLayout& layout, const uint32_t* source,
                                      const uint32_t* before, unsigned char* out, size_t count) {
  for (size_t i = 0; i < count;) {
    if (source[i] == before[i]) {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < count && source[end] != before[end]) ++end;
    RowFromPremultiplied(layout, source + i, out + i * layout.bytesPerPixel, end - i);
    i = end;
  }
}

}  // namespace coregraphics

namespace platform {

using namespace coregraphics;

void CGReadRGBA(const CGPixelFormat& format, const unsigned char* pixels, uint8_t* rgba,
                size_t count) {
  WithKind(format, [&](auto kind) {
    constexpr uint32_t K = decltype(kind)::value;
    for (size_t i = 0; i < count; ++i, pixels += format.bytesPerPixel, rgba += 4) {
      Components c = Load<K>(pixels);
      if (StoresPremultiplied(K)) c = Unpremultiplied(c);
      rgba[0] = uint8_t(c.r); rgba[1] = uint8_t(c.g); rgba[2] = uint8_t(c.b);
      rgba[3] = uint8_t(c.a);
    }
  });
}

void CGWriteRGBA(const CGPixelFormat& format, const uint8_t* rgba, unsigned char* pixels,
                 size_t count) {
  WithKind(format, [&](auto kind) {
    constexpr uint32_t K = decltype(kind)::value;
    for (size_t i = 0; i < count; ++i, pixels += format.bytesPerPixel, rgba += 4) {
      Components c{rgba[0], rgba[1], rgba[2], rgba[3]};
      if (StoresPremultiplied(K)) c = Premultiplied(c);
      Store<K>(pixels, c);
    }
  });
}

}  // namespace platform
