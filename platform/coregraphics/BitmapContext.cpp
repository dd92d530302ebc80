/*
 * Creates bitmap contexts, answers questions about them and copies them into images. Every
 * reference is looked up in the set of live objects first, so a null or already freed one gives
 * null, zero or no action. A context starts with one reference, holds one on its colour space, and
 * frees its pixels at the last release only if it allocated them. Two counters can make a chosen
 * creation fail on purpose.
 */
#include "CoreGraphicsObjects.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using coregraphics::LiveSet;
using coregraphics::Lookup;
using coregraphics::PixelLayout;

namespace {

int gFailAfter = 0;
int gImageFailAfter = 0;

// Setting the counter to 3 lets two calls through and fails the third; it then rests at 0, which
// means off. The first test keeps it from going below 0.
bool InjectedFailure() { return gFailAfter > 0 && --gFailAfter == 0; }
bool InjectedImageFailure() { return gImageFailAfter > 0 && --gImageFailAfter == 0; }

// Keeps every row address and byte count within a signed 32-bit range, as drawing needs.
constexpr size_t kMaxBytes = size_t(INT32_MAX);

}  // namespace

extern "C" {

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height,
                                   size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo) {
  // Counted before the arguments are checked, so a call with bad arguments uses up a step too.
  if (InjectedFailure()) return nullptr;
  if (space != nullptr && Lookup(space) == nullptr) return nullptr;
  PixelLayout layout;
  if (!coregraphics::LayoutFor(space, bitsPerComponent, bitmapInfo, &layout)) return nullptr;
  // Dividing the limit avoids a product that could overflow: at 4 bytes per pixel the widest row
  // is 536870911 pixels.
  if (width == 0 || height == 0 || width > kMaxBytes / layout.bytesPerPixel) return nullptr;
  const size_t minimumRow = width * layout.bytesPerPixel;
  // The default must be set before the next test, which divides by bytesPerRow.
  if (bytesPerRow == 0) bytesPerRow = minimumRow;
  if (bytesPerRow < minimumRow || height > kMaxBytes / bytesPerRow) return nullptr;

  bool ownsData = false;
  if (data == nullptr) {
    // Pixels allocated here start as zeros; a buffer passed in by the caller is used in place and
    // not cleared.
    data = std::calloc(bytesPerRow * height, 1);
    if (data == nullptr) return nullptr;
    ownsData = true;
  }
  CGContext* context = coregraphics::MakeLive(CGContext{1, width, height, bytesPerRow, layout,
                                                        bitmapInfo, space,
                                                        static_cast<unsigned char*>(data),
                                                        ownsData});
  if (context == nullptr) {
    // Only memory allocated above is freed; the caller's buffer stays the caller's.
    if (ownsData) std::free(data);
    return nullptr;
  }
  // Retained only once the context exists, so no failure path has a reference to give back. A null
  // space is simply ignored.
  CGColorSpaceRetain(space);
  return context;
}

// The pointer is to the context's own pixels, not a copy; if the context allocated them, it dies
// with the last release.
void* CGBitmapContextGetData(CGContextRef context) {
  CGContext* live = Lookup(context);
  return live ? live->data : nullptr;
}

size_t CGBitmapContextGetWidth(CGContextRef context) {
  CGContext* live = Lookup(context);
  return live ? live->width : 0;
}

size_t CGBitmapContextGetHeight(CGContextRef context) {
  CGContext* live = Lookup(context);
  return live ? live->height : 0;
}

size_t CGBitmapContextGetBitsPerPixel(CGContextRef context) {
  CGContext* live = Lookup(context);
  return live ? live->layout.bytesPerPixel * 8 : 0;
}

size_t CGBitmapContextGetBitsPerComponent(CGContextRef context) {
  return Lookup(context) ? 8 : 0;
}

size_t CGBitmapContextGetBytesPerRow(CGContextRef context) {
  CGContext* live = Lookup(context);
  return live ? live->bytesPerRow : 0;
}

CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef context) {
  CGContext* live = Lookup(context);
  return live ? live->layout.alpha : kCGImageAlphaNone;
}

CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context) {
  CGContext* live = Lookup(context);
  return live ? live->bitmapInfo : 0;
}

CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context) {
  CGContext* live = Lookup(context);
  // The reference is borrowed: it is not retained for the caller, who must retain it to keep it
  // beyond the context.
  return live ? live->space : nullptr;
}

// The image is a snapshot, and later drawing into the context does not change it.
CGImageRef CGBitmapContextCreateImage(CGContextRef context) {
  if (InjectedImageFailure()) return nullptr;
  CGContext* live = Lookup(context);
  if (live == nullptr) return nullptr;
  // The image keeps rows of the minimum length: a copy, whatever the context's padding.
  const size_t row = live->width * live->layout.bytesPerPixel;
  auto* bytes = static_cast<unsigned char*>(std::malloc(row * live->height));
  if (bytes == nullptr) return nullptr;
  for (size_t y = 0; y < live->height; ++y) {
    // With 3 pixels of 4 bytes and a bytesPerRow of 16, each step copies 12 bytes and skips 4 of
    // padding.
    std::memcpy(bytes + y * row, live->data + y * live->bytesPerRow, row);
  }
  CGImage* image = coregraphics::MakeLive(
      CGImage{1, live->width, live->height, row, live->layout, live->space, bytes});
  if (image == nullptr) {
    std::free(bytes);
    return nullptr;
  }
  // The image holds its own reference, so the colour space can outlive the context it came from.
  CGColorSpaceRetain(live->space);
  return image;
}

CGContextRef CGContextRetain(CGContextRef context) {
  if (CGContext* live = Lookup(context)) ++live->references;
  // The argument comes back unchanged even when it is not live and nothing was counted.
  return context;
}

void CGContextRelease(CGContextRef context) {
  CGContext* live = Lookup(context);
  if (live == nullptr || --live->references > 0) return;
  // The record leaves the live set before it is deleted, so that a later Lookup of this pointer
  // finds nothing instead of reading freed memory.
  LiveSet<CGContext>().erase(live);
  if (live->ownsData) std::free(live->data);
  CGColorSpaceRelease(live->space);
  delete live;
}

}  // extern "C"

namespace platform {
CGPixelFormat CGBitmapContextGetPixelFormat(CGContextRef context) {
  CGContext* live = Lookup(context);
  // A dead reference gives a format of zero bytes per pixel.
  return live ? live->layout : CGPixelFormat{kCGImageAlphaNone, false, 0};
}
long LiveCGContextCount() { return long(LiveSet<CGContext>().size()); }
// The nth creation from now fails; zero or a negative n turns this off.
void FailBitmapContextCreationAfter(int n) { gFailAfter = n; }
void FailBitmapContextImageAfter(int n) { gImageFailAfter = n; }
}  // namespace platform
