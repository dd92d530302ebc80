// Hit tests against an icon's mask, in QuickDraw coordinates (y downwards, a pixel's top left
// corner at its coordinates).
#include "IconImage.h"
#include "Placement.h"

#include <algorithm>
#include <cmath>

namespace iconrefs {
namespace {

constexpr uint8_t kOpaqueEnough = 128;

struct PlacedIcon {
  IconImage image;
  long left = 0, top = 0, side = 0;

  bool OpaqueAt(long h, long v) const {
    if (h < left || v < top || h >= left + side || v >= top + side) return false;
    return AlphaAt(image, int(side), int(h - left), int(v - top)) >= kOpaqueEnough;
  }
};

bool Place(const Rect& iconRect, IconAlignmentType align, IconRef ref, PlacedIcon* placed) {
  const double width = double(iconRect.right) - iconRect.left;
  const double height = double(iconRect.bottom) - iconRect.top;
  if (width <= 0 || height <= 0) return false;
  const Square square = PlaceIcon(iconRect.left, iconRect.top, width, height, align, false);
  placed->left = std::lround(std::floor(square.x));
  placed->top = std::lround(std::floor(square.y));
  placed->side = std::lround(std::floor(square.side));
  if (placed->side <= 0) return false;
  return ImageForSize(ref, int(placed->side), &placed->image) && placed->image.side > 0;
}

}  // namespace
}  // namespace iconrefs

using namespace iconrefs;

extern "C" {

Boolean PtInIconRef(const Point* testPt, const Rect* iconRect, IconAlignmentType align,
                    IconServicesUsageFlags, IconRef theIconRef) {
  platform::IconRefCallRecord& calls = platform::IconRefCalls();
  calls.lastHitAlign = align;
  calls.lastHitIcon = theIconRef;
  if (testPt == nullptr || iconRect == nullptr) return false;
  calls.lastPoint = *testPt;
  calls.lastIconRect = *iconRect;
  PlacedIcon placed;
  if (!Place(*iconRect, align, theIconRef, &placed)) return false;
  return placed.OpaqueAt(testPt->h, testPt->v);
}

Boolean RectInIconRef(const Rect* testRect, const Rect* iconRect, IconAlignmentType align,
                      IconServicesUsageFlags, IconRef theIconRef) {
  platform::IconRefCallRecord& calls = platform::IconRefCalls();
  calls.lastHitAlign = align;
  calls.lastHitIcon = theIconRef;
  if (testRect == nullptr || iconRect == nullptr) return false;
  calls.lastTestRect = *testRect;
  calls.lastIconRect = *iconRect;
  PlacedIcon placed;
  if (!Place(*iconRect, align, theIconRef, &placed)) return false;
  // Only the part of the test rectangle over the icon can hit.
  const long left = std::max<long>(testRect->left, placed.left);
  const long top = std::max<long>(testRect->top, placed.top);
  const long right = std::min<long>(testRect->right, placed.left + placed.side);
  const long bottom = std::min<long>(testRect->bottom, placed.top + placed.side);
  if (left >= right || top >= bottom) return false;
  const long image = placed.image.side;
  if (placed.side <= image) {
    // Each pixel of the placed icon is one image pixel: at most the image's pixels to look at.
    for (long v = top; v < bottom; ++v) {
      for (long h = left; h < right; ++h) {
        if (placed.OpaqueAt(h, v)) return true;
      }
    }
    return false;
  }
  // Enlarged: every image pixel under the rectangle covers at least one of its pixels, so the
  // image pixels are looked at instead, however large the rectangles.
  const long fromX = (left - placed.left) * image / placed.side;
  const long toX = (right - 1 - placed.left) * image / placed.side;
  const long fromY = (top - placed.top) * image / placed.side;
  const long toY = (bottom - 1 - placed.top) * image / placed.side;
  for (long y = fromY; y <= toY; ++y) {
    for (long x = fromX; x <= toX; ++x) {
      if (placed.image.argb[size_t(y * image + x) * 4] >= kOpaqueEnough) return true;
    }
  }
  return false;
}

Boolean IsIconRefMaskEmpty(IconRef iconRef) {
  IconImage image;
  if (!ImageForSize(iconRef, 1024, &image)) return true;
  for (size_t i = 0; i < image.argb.size(); i += 4) {
    if (image.argb[i] != 0) return false;
  }
  return true;
}

}  // extern "C"
