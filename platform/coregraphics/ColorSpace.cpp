/*
 * Creates and counts references to device colour spaces, which carry nothing but a colour model.
 * Bitmap contexts and images retain them, so a space is deleted only when its creator and all
 * those holders have released it.
 */
#include "CoreGraphicsObjects.h"

using coregraphics::ColorModel;
using coregraphics::LiveSet;
using coregraphics::Lookup;

namespace {

// The new space starts with one reference, which belongs to the caller.
CGColorSpaceRef Create(ColorModel model) {
  return coregraphics::MakeLive(CGColorSpace{1, model});
}

}  // namespace

extern "C" {

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) { return Create(ColorModel::kRGB); }

CGColorSpaceRef CGColorSpaceCreateDeviceGray(void) { return Create(ColorModel::kGrey); }

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) {
  if (CGColorSpace* live = Lookup(space)) ++live->references;
  return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
  CGColorSpace* live = Lookup(space);
  // A null or dead reference is ignored, which lets contexts without a space release it
  // unconditionally.
  if (live == nullptr || --live->references > 0) return;
  LiveSet<CGColorSpace>().erase(live);
  delete live;
}

size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space) {
  CGColorSpace* live = Lookup(space);
  if (live == nullptr) return 0;
  // Alpha is not counted: RGB has 3 components and grey has 1.
  return live->model == ColorModel::kRGB ? 3 : 1;
}

}  // extern "C"

namespace platform {
long LiveCGColorSpaceCount() { return long(LiveSet<CGColorSpace>().size()); }
}  // namespace platform
