/*
 * Answers questions about an image, cuts a copy out of one and counts its references. Each entry
 * point taking an image passes it through Lookup first, and one that is not live gives zero, null
 * or no action. A cut-out owns its malloc'd pixels and holds a reference on the colour space it
 * shares with its source; the release that brings the count to zero gives both back.
 */
#include "CoreGraphicsObjects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

using coregraphics::LiveSet;
using coregraphics::Lookup;

extern "C" {

size_t CGImageGetWidth(CGImageRef image) {
  CGImage* live = Lookup(image);
  return live ? live->width : 0;
}

size_t CGImageGetHeight(CGImageRef image) {
  CGImage* live = Lookup(image);
  return live ? live->height : 0;
}

size_t CGImageGetBitsPerPixel(CGImageRef image) {
  CGImage* live = Lookup(image);
  return live ? live->layout.bytesPerPixel * 8 : 0;
}

size_t CGImageGetBitsPerComponent(CGImageRef image) { return Lookup(image) ? 8 : 0; }

size_t CGImageGetBytesPerRow(CGImageRef image) {
  CGImage* live = Lookup(image);
  return live ? live->bytesPerRow : 0;
}

CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image) {
  CGImage* live = Lookup(image);
  return live ? live->layout.alpha : kCGImageAlphaNone;
}

CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect rect) {
  CGImage* live = Lookup(image);
  if (live == nullptr) return nullptr;
  // Whole pixels: the rectangle rounded outwards, then cut to the image.
  const double left = std::fmax(std::floor(double(rect.origin.x)), 0.0);
  const double top = std::fmax(std::floor(double(rect.origin.y)), 0.0);
  const double right =
      std::fmin(std::ceil(double(rect.origin.x) + double(rect.size.width)), double(live->width));
  const double bottom = std::fmin(std::ceil(double(rect.origin.y) + double(rect.size.height)),
                                  double(live->height));
  if (!(right > left) || !(bottom > top)) return nullptr;  // also catches NaN
  // The conversion waits until the bounds are clamped, as a negative double has no defined size_t
  // value. With x 1.5 and width 2 in a ten-pixel row, left is 1 and right is 4, so three columns
  // are copied.
  const size_t x = size_t(left), y = size_t(top);
  const size_t width = size_t(right - left), height = size_t(bottom - top);
  const size_t bpp = live->layout.bytesPerPixel;
  // The copy's rows are packed without padding, so its stride can be smaller than the source's.
  const size_t row = width * bpp;
  auto* bytes = static_cast<unsigned char*>(std::malloc(row * height));
  if (bytes == nullptr) return nullptr;
  for (size_t r = 0; r < height; ++r) {
    std::memcpy(bytes + r * row, live->bytes + (y + r) * live->bytesPerRow + x * bpp, row);
  }
  CGImage* part =
      coregraphics::MakeLive(CGImage{1, width, height, row, live->layout, live->space, bytes});
  if (part == nullptr) {
    std::free(bytes);
    return nullptr;
  }
  // Retained only once the part exists, so the failure path above has just the bytes to give back.
  CGColorSpaceRetain(live->space);
  return part;
}

CGImageRef CGImageRetain(CGImageRef image) {
  if (CGImage* live = Lookup(image)) ++live->references;
  return image;
}

void CGImageRelease(CGImageRef image) {
  CGImage* live = Lookup(image);
  if (live == nullptr || --live->references > 0) return;
  // Out of the live set before anything is freed, so that the set holds no pointer to a dead
  // image.
  LiveSet<CGImage>().erase(live);
  std::free(live->bytes);
  CGColorSpaceRelease(live->space);
  delete live;
}

}  // extern "C"

namespace platform {
long LiveCGImageCount() { return long(LiveSet<CGImage>().size()); }
}  // namespace platform
