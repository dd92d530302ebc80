// The byte layouts a bitmap context or image can have, and their conversion to and from the
// premultiplied 32-bit word (alpha << 24 | red << 16 | green << 8 | blue) that drawing uses.
#pragma once

#include "CGPixels.h"
#include "CoreGraphics.h"

#include <cstddef>
#include <cstdint>

namespace coregraphics {

using PixelLayout = platform::CGPixelFormat;

// The layout for a (live or null) colour space, component size and bitmap info; false when
// the combination is not supported.
bool LayoutFor(const CGColorSpace* space, size_t bitsPerComponent, CGBitmapInfo info,
               PixelLayout* out);

// True when the layout carries an alpha channel, that is when drawing composites it.
bool HasAlpha(const PixelLayout& layout);

void RowToPremultiplied(const PixelLayout& layout, const unsigned char* source, uint32_t* out,
                        size_t count);
void RowFromPremultiplied(const PixelLayout& layout, const uint32_t* source, unsigned char* out,
                          size_t count);
// The same for only those pixels whose word differs from the one out already holds; the
// others are not touched.
void RowFromPremultipliedWhereChanged(const PixelLayout& layout, const uint32_t* source,
                                      unsigned char* out, size_t count);

}  // namespace coregraphics
