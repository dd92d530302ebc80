// The pixels of a bitmap context in its own byte layout, for code that works on a context's
// memory directly (the host's picture store): one conversion to and from plain R, G, B, A.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CoreGraphics.h"

namespace platform {

struct CGPixelFormat {
  CGImageAlphaInfo alpha;
  bool grey;               // one grey byte a pixel (alpha info 0 only)
  unsigned bytesPerPixel;  // 4, 3 (packed R, G, B) or 1 (grey, alpha only)
};

// The format of a live context; bytesPerPixel 0 for anything else.
CGPixelFormat CGBitmapContextGetPixelFormat(CGContextRef context);

// count pixels of a format to R, G, B, A bytes (four a pixel, colour not premultiplied, alpha
// 255 where the format has none), and back. Writing keeps the format's own rules: colour is
// premultiplied where the format says so, skipped bytes become 255, grey takes the luminance.
void CGReadRGBA(const CGPixelFormat& format, const unsigned char* pixels, uint8_t* rgba,
                size_t count);
void CGWriteRGBA(const CGPixelFormat& format, const uint8_t* rgba, unsigned char* pixels,
                 size_t count);

}  // namespace platform
