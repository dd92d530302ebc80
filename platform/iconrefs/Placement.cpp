/*
 * Places the largest square that fits a rectangle, reading the alignment bits for each axis
 * separately; unset or centre bits split the spare room evenly. Low means the smaller coordinate,
 * so yUp swaps top and bottom.
 */
#include "Placement.h"

#include <algorithm>

namespace iconrefs {
namespace {

enum class Side { kCentre, kLow, kHigh };

// Bits 0-1: none, centre, top, bottom; bits 2-3: none, centre, left, right.
Side Vertical(IconAlignmentType align, bool yUp) {
  switch (align & 0x3) {
    case 2: return yUp ? Side::kHigh : Side::kLow;
    case 3: return yUp ? Side::kLow : Side::kHigh;
    default: return Side::kCentre;
  }
}

Side Horizontal(IconAlignmentType align) {
  switch ((align >> 2) & 0x3) {
    case 2: return Side::kLow;
    case 3: return Side::kHigh;
    default: return Side::kCentre;
  }
}

double Offset(Side side, double room) {
  switch (side) {
    case Side::kLow: return 0;
    case Side::kHigh: return room;
    case Side::kCentre: break;
  }
  return room / 2;
}

}  // namespace

Square PlaceIcon(double x, double y, double width, double height, IconAlignmentType align,
                 bool yUp) {
  // In a 100 by 40 rectangle at x 10 the side is 40 and 60 are spare: left gives x 10, centre 40,
  // right 70.
  const double side = std::max(0.0, std::min(width, height));
  return Square{x + Offset(Horizontal(align), width - side),
                y + Offset(Vertical(align, yUp), height - side), side};
}

}  // namespace iconrefs
