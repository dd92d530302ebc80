// Where an icon goes in a rectangle: a square as large as the shorter side, placed on the
// longer side as the alignment says.
#pragma once

#include "IconReferences.h"

namespace iconrefs {

struct Square {
  double x, y, side;  // x, y: the corner with the smallest coordinates
};

// yUp: the rectangle is in a space whose y grows upwards, so "top" is the largest y.
Square PlaceIcon(double x, double y, double width, double height, IconAlignmentType align,
                 bool yUp);

}  // namespace iconrefs
