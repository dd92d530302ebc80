// Drawing an icon into a Core Graphics context: the member that serves the placed size, with
// the transform applied to its pixels, drawn through an image so that the context composites
// and scales it like any other.
#include "IconImage.h"
#include "Placement.h"

#include <cmath>
#include <exception>

namespace iconrefs {
namespace {

// parts256 is the weight of to in 256ths, from 0 to 256; a larger one would wrap the unsigned
// subtraction. The 128 added before the shift rounds to nearest: 255 mixed half with 0 gives (255
// * 128 + 128) >> 8 = 128.
uint8_t Mix(unsigned from, unsigned to, unsigned parts256) {
  return uint8_t((from * (256 - parts256) + to * parts256 + 128) >> 8);
}

// Changes the pixels in place, four bytes each in the order alpha, red, green, blue, so the length
// must be a multiple of four. The effects build on each other: with a tint of 255, a channel of 0
// becomes 128 by the label and then 64 by the selection.
void ApplyTransform(IconTransformType transform, const RGBColor* label, PlotIconRefFlags flags,
                    std::vector<uint8_t>* argb) {
  const int state = transform & 0xFF;
  const bool labelled = (transform & 0x0700) != 0 && label != nullptr;
  const bool selected = (transform & kTransformSelected) != 0;
  // RGBColor channels have 16 bits; the high byte serves as the 8-bit value.
  const uint8_t tint[3] = {uint8_t(label ? label->red >> 8 : 0), uint8_t(label ? label->green >> 8 : 0),
                           uint8_t(label ? label->blue >> 8 : 0)};
  for (size_t i = 0; i < argb->size(); i += 4) {
    uint8_t* p = &(*argb)[i];
    if (labelled) {
      for (int c = 0; c < 3; ++c) p[1 + c] = Mix(p[1 + c], tint[c], 128);
    }
    if (selected) {
      for (int c = 1; c < 4; ++c) p[c] = Mix(p[c], 0, 128);
    }
    if (state == kTransformDisabled || state == kTransformOffline) p[0] = Mix(p[0], 0, 128);
    if (state == kTransformOpen) {
      for (int c = 1; c < 4; ++c) p[c] = Mix(p[c], 128, 128);
    }
    // The flags come last so that they override the transform: without a mask even a disabled
    // icon, its alpha just halved, is fully opaque.
    if (flags & kPlotIconRefNoMask) p[0] = 255;
    if (flags & kPlotIconRefNoImage) p[1] = p[2] = p[3] = 0;
  }
}

// An image of the pixels (straight alpha, as the context's alpha info 4 holds them).
CGImageRef MakeImage(const IconImage& image) {
  CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
  if (space == nullptr) return nullptr;
  // A copy, because the bitmap context needs writable memory and the image is const.
  std::vector<uint8_t> pixels(image.argb);
  CGContextRef context = CGBitmapContextCreate(pixels.data(), size_t(image.side),
                                               size_t(image.side), 8, size_t(image.side) * 4,
                                               space, kCGImageAlphaFirst);
  CGColorSpaceRelease(space);
  if (context == nullptr) return nullptr;
  CGImageRef made = CGBitmapContextCreateImage(context);
  CGContextRelease(context);
  return made;
}

}  // namespace
}  // namespace iconrefs

using namespace iconrefs;

extern "C" {

OSStatus PlotIconRefInContext(CGContextRef inContext, const CGRect* inRect,
                              IconAlignmentType inAlign, IconTransformType inTransform,
                              const RGBColor* inLabelColor, PlotIconRefFlags inFlags,
                              IconRef inIconRef) {
  // Recorded before any check, so a refused call shows up here too. A null label or rectangle
  // leaves the earlier value standing.
  platform::IconRefCallRecord& calls = platform::IconRefCalls();
  calls.lastPlotAlign = inAlign;
  calls.lastPlotTransform = inTransform;
  calls.lastPlotFlags = inFlags;
  calls.lastPlotLabelGiven = inLabelColor != nullptr;
  if (inLabelColor != nullptr) calls.lastPlotLabel = *inLabelColor;
  if (inRect != nullptr) calls.lastPlotRect = *inRect;
  if (inContext == nullptr || inRect == nullptr || CGBitmapContextGetWidth(inContext) == 0) {
    return paramErr;
  }
  if (Lookup(inIconRef) == nullptr) return invalidIconRefErr;
  const Square square = PlaceIcon(inRect->origin.x, inRect->origin.y, inRect->size.width,
                                  inRect->size.height, inAlign, true);
  // The negated comparison also catches a NaN side, for which side < 1 would be false.
  if (!(square.side >= 1) || !std::isfinite(square.side)) return noErr;  // nothing to draw
  try {
    IconImage image;
    // The cap bounds the member asked for and keeps the conversion to int in range. A square of
    // 32.4 asks for 33 pixels, which are then scaled into 32.4.
    const double wanted = std::fmin(square.side, 1024.0);
    if (!ImageForSize(inIconRef, int(std::ceil(wanted)), &image)) return memFullErr;
    if (image.side == 0) return noErr;
    ApplyTransform(inTransform, inLabelColor, inFlags, &image.argb);
    CGImageRef cgImage = MakeImage(image);
    if (cgImage == nullptr) return memFullErr;
    CGContextDrawImage(inContext, CGRectMake(CGFloat(square.x), CGFloat(square.y),
                                             CGFloat(square.side), CGFloat(square.side)),
                       cgImage);
    CGImageRelease(cgImage);
    return noErr;
  } catch (const std::exception&) {
    return memFullErr;
  }
}

}  // extern "C"
