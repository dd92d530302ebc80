#include "PixelLayout.h"

#include "CoreGraphicsObjects.h"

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

inline uint32_t Word(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

inline uint32_t Premultiply(uint32_t c, uint32_t a) { return (c * a + 127) / 255; }

inline unsigned char Unpremultiply(uint32_t c, uint32_t a) {
  if (a == 0) return 0;
  const uint32_t v = (c * 255 + a / 2) / a;
  return static_cast<unsigned char>(v > 255 ? 255 : v);
}

}  // namespace

void RowToPremultiplied(const PixelLayout& layout, const unsigned char* s, uint32_t* out,
                        size_t count) {
  for (size_t i = 0; i < count; ++i, s += layout.bytesPerPixel) {
    uint32_t word = 0;
    switch (layout.alpha) {
      case kCGImageAlphaPremultipliedLast: word = Word(s[3], s[0], s[1], s[2]); break;
      case kCGImageAlphaPremultipliedFirst: word = Word(s[0], s[1], s[2], s[3]); break;
      case kCGImageAlphaLast:
        word = Word(s[3], Premultiply(s[0], s[3]), Premultiply(s[1], s[3]),
                    Premultiply(s[2], s[3]));
        break;
      case kCGImageAlphaFirst:
        word = Word(s[0], Premultiply(s[1], s[0]), Premultiply(s[2], s[0]),
                    Premultiply(s[3], s[0]));
        break;
      case kCGImageAlphaNoneSkipLast: word = Word(255, s[0], s[1], s[2]); break;
      case kCGImageAlphaNoneSkipFirst: word = Word(255, s[1], s[2], s[3]); break;
      case kCGImageAlphaOnly: word = Word(s[0], 0, 0, 0); break;
      case kCGImageAlphaNone:
        word = layout.grey ? Word(255, s[0], s[0], s[0]) : Word(255, s[0], s[1], s[2]);
        break;
    }
    out[i] = word;
  }
}

void RowFromPremultiplied(const PixelLayout& layout, const uint32_t* source, unsigned char* d,
                          size_t count) {
  for (size_t i = 0; i < count; ++i, d += layout.bytesPerPixel) {
    const uint32_t w = source[i];
    const unsigned char a = static_cast<unsigned char>(w >> 24);
    const unsigned char r = static_cast<unsigned char>(w >> 16);
    const unsigned char g = static_cast<unsigned char>(w >> 8);
    const unsigned char b = static_cast<unsigned char>(w);
    switch (layout.alpha) {
      case kCGImageAlphaPremultipliedLast: d[0] = r; d[1] = g; d[2] = b; d[3] = a; break;
      case kCGImageAlphaPremultipliedFirst: d[0] = a; d[1] = r; d[2] = g; d[3] = b; break;
      case kCGImageAlphaLast:
        d[0] = Unpremultiply(r, a); d[1] = Unpremultiply(g, a); d[2] = Unpremultiply(b, a);
        d[3] = a;
        break;
      case kCGImageAlphaFirst:
        d[0] = a;
        d[1] = Unpremultiply(r, a); d[2] = Unpremultiply(g, a); d[3] = Unpremultiply(b, a);
        break;
      case kCGImageAlphaNoneSkipLast: d[0] = r; d[1] = g; d[2] = b; d[3] = 255; break;
      case kCGImageAlphaNoneSkipFirst: d[0] = 255; d[1] = r; d[2] = g; d[3] = b; break;
      case kCGImageAlphaOnly: d[0] = a; break;
      case kCGImageAlphaNone:
        if (layout.grey) {
          // Rec. 601 weights summing to 256, so that a grey pixel keeps its value.
          d[0] = static_cast<unsigned char>((r * 77u + g * 150u + b * 29u + 128u) >> 8);
        } else {
          d[0] = r; d[1] = g; d[2] = b;
        }
        break;
    }
  }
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
