#include "PixelLayout.h"

#include "CoreGraphicsObjects.h"

#include <cstring>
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

// The four-byte layouts are worked a whole pixel at a time, as one native word holding the
// pixel's R, G, B, A bytes in that memory order (an "RGBA word"); their rows then cost a load,
// a rotation and a store a pixel.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words are little-endian");

constexpr bool IsFourBytes(uint32_t kind) {
  return kind >= kCGImageAlphaPremultipliedLast && kind <= kCGImageAlphaNoneSkipFirst;
}
constexpr bool AlphaFirst(uint32_t kind) {
  return kind == kCGImageAlphaPremultipliedFirst || kind == kCGImageAlphaFirst ||
         kind == kCGImageAlphaNoneSkipFirst;
}
constexpr bool Skips(uint32_t kind) {
  return kind == kCGImageAlphaNoneSkipLast || kind == kCGImageAlphaNoneSkipFirst;
}

inline uint32_t LoadWord(const unsigned char* s) {
  uint32_t w;
  std::memcpy(&w, s, 4);
  return w;
}
inline void StoreWord(unsigned char* d, uint32_t w) { std::memcpy(d, &w, 4); }

// An RGBA word and the premultiplied word (alpha << 24 | red << 16 | green << 8 | blue) of
// the same bytes differ by red and blue trading places, both ways.
inline uint32_t SwapRedAndBlue(uint32_t w) {
  return (w & 0xFF00FF00u) | (w & 0xFFu) << 16 | (w >> 16 & 0xFFu);
}

// The stored components of a four-byte pixel as an RGBA word; a skipped byte reads 255.
template <uint32_t Kind>
inline uint32_t LoadRgba(const unsigned char* s) {
  const uint32_t w = LoadWord(s);
  if (AlphaFirst(Kind)) {
    const uint32_t rgba = w >> 8 | w << 24;
    return Skips(Kind) ? rgba | 0xFF000000u : rgba;
  }
  return Skips(Kind) ? w | 0xFF000000u : w;
}

// Stores an RGBA word's components in a four-byte layout; a skipped byte gets 255.
template <uint32_t Kind>
inline void StoreRgba(unsigned char* d, uint32_t rgba) {
  if (AlphaFirst(Kind)) {
    const uint32_t w = rgba << 8 | rgba >> 24;
    StoreWord(d, Skips(Kind) ? w | 0xFFu : w);
  } else {
    StoreWord(d, Skips(Kind) ? rgba | 0xFF000000u : rgba);
  }
}

inline Components OfRgba(uint32_t w) { return {w & 0xFF, w >> 8 & 0xFF, w >> 16 & 0xFF, w >> 24}; }
inline uint32_t RgbaOf(const Components& c) { return c.r | c.g << 8 | c.b << 16 | c.a << 24; }

// Opaque and clear pixels, most of an icon, need no arithmetic: an opaque one keeps its
// colours both ways, and a clear one is all zero both ways.
inline uint32_t PremultipliedRgba(uint32_t w) {
  const uint32_t a = w >> 24;
  if (a == 255) return w;
  if (a == 0) return 0;
  return RgbaOf(Premultiplied(OfRgba(w)));
}
inline uint32_t UnpremultipliedRgba(uint32_t w) {
  const uint32_t a = w >> 24;
  if (a == 255) return w;
  if (a == 0) return 0;
  return RgbaOf(Unpremultiplied(OfRgba(w)));
}

// The premultiplied word of one pixel, and a pixel stored from one.
template <uint32_t Kind>
inline uint32_t PremultipliedWordAt(const unsigned char* s) {
  if constexpr (IsFourBytes(Kind) && StoresStraight(Kind)) {
    return SwapRedAndBlue(PremultipliedRgba(LoadRgba<Kind>(s)));
  } else if constexpr (IsFourBytes(Kind)) {
    // Bytes A R G B are the word's bytes in reverse; R G B A trade red and blue.
    const uint32_t w = LoadWord(s);
    const uint32_t word = AlphaFirst(Kind) ? __builtin_bswap32(w) : SwapRedAndBlue(w);
    return Skips(Kind) ? word | 0xFF000000u : word;
  } else {
    const Components c = Load<Kind>(s);
    return c.a << 24 | c.r << 16 | c.g << 8 | c.b;
  }
}

template <uint32_t Kind>
inline void StorePremultipliedWord(unsigned char* d, uint32_t word) {
  if constexpr (IsFourBytes(Kind) && StoresStraight(Kind)) {
    StoreRgba<Kind>(d, UnpremultipliedRgba(SwapRedAndBlue(word)));
  } else if constexpr (IsFourBytes(Kind)) {
    if (AlphaFirst(Kind)) {
      const uint32_t w = __builtin_bswap32(word);
      StoreWord(d, Skips(Kind) ? w | 0xFFu : w);
    } else {
      const uint32_t w = SwapRedAndBlue(word);
      StoreWord(d, Skips(Kind) ? w | 0xFF000000u : w);
    }
  } else {
    Store<Kind>(d, Components{word >> 16 & 0xFF, word >> 8 & 0xFF, word & 0xFF, word >> 24});
  }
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
      out[i] = PremultipliedWordAt<K>(s);
    }
  });
}

void RowFromPremultiplied(const PixelLayout& layout, const uint32_t* source, unsigned char* d,
                          size_t count) {
  WithKind(layout, [&](auto kind) {
    constexpr uint32_t K = decltype(kind)::value;
    for (size_t i = 0; i < count; ++i, d += layout.bytesPerPixel) {
      StorePremultipliedWord<K>(d, source[i]);
    }
  });
}

void RowFromPremultipliedWhereChanged(const PixelLayout& layout, const uint32_t* source,
                                      unsigned char* d, size_t count) {
  WithKind(layout, [&](auto kind) {
    constexpr uint32_t K = decltype(kind)::value;
    for (size_t i = 0; i < count; ++i, d += layout.bytesPerPixel) {
      if (source[i] != PremultipliedWordAt<K>(d)) StorePremultipliedWord<K>(d, source[i]);
    }
  });
}

}  // namespace coregraphics

namespace platform {

using namespace coregraphics;

void CGReadRGBA(const CGPixelFormat& format, const unsigned char* pixels, uint8_t* rgba,
                size_t count) {
  WithKind(format, [&](auto kind) {
    constexpr uint32_t K = decltype(kind)::value;
    if constexpr (IsFourBytes(K)) {
      // One pixel (a Pixel call) goes round the vectorised loop's checks and set-up.
      if (count == 1) {
        const uint32_t w = LoadRgba<K>(pixels);
        StoreWord(rgba, StoresPremultiplied(K) ? UnpremultipliedRgba(w) : w);
        return;
      }
      for (size_t i = 0; i < count; ++i, pixels += 4, rgba += 4) {
        const uint32_t w = LoadRgba<K>(pixels);
        StoreWord(rgba, StoresPremultiplied(K) ? UnpremultipliedRgba(w) : w);
      }
    } else {
      for (size_t i = 0; i < count; ++i, pixels += format.bytesPerPixel, rgba += 4) {
        const Components c = Load<K>(pixels);
        rgba[0] = uint8_t(c.r); rgba[1] = uint8_t(c.g); rgba[2] = uint8_t(c.b);
        rgba[3] = uint8_t(c.a);
      }
    }
  });
}

void CGWriteRGBA(const CGPixelFormat& format, const uint8_t* rgba, unsigned char* pixels,
                 size_t count) {
  WithKind(format, [&](auto kind) {
    constexpr uint32_t K = decltype(kind)::value;
    if constexpr (IsFourBytes(K)) {
      // One pixel (a SetPixel call) goes round the vectorised loop's checks and set-up.
      if (count == 1) {
        const uint32_t w = LoadWord(rgba);
        StoreRgba<K>(pixels, StoresPremultiplied(K) ? PremultipliedRgba(w) : w);
        return;
      }
      for (size_t i = 0; i < count; ++i, pixels += 4, rgba += 4) {
        const uint32_t w = LoadWord(rgba);
        StoreRgba<K>(pixels, StoresPremultiplied(K) ? PremultipliedRgba(w) : w);
      }
    } else {
      for (size_t i = 0; i < count; ++i, pixels += format.bytesPerPixel, rgba += 4) {
        Store<K>(pixels, Components{rgba[0], rgba[1], rgba[2], rgba[3]});
      }
    }
  });
}

}  // namespace platform
