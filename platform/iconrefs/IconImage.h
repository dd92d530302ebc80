// An icon as pixels: the member that best serves a size, as straight alpha, red, green, blue.
#pragma once

#include "IconRefRecords.h"

#include <vector>

namespace iconrefs {

struct IconImage {
  int side = 0;                // 0: the icon has no image
  std::vector<uint8_t> argb;   // side * side * 4
};

// The smallest image of at least `wanted` pixels, else the largest; a composite is its
// foreground drawn over its background at the background's size. False when the reference is
// dead or memory runs out; an icon with no image gives true and side 0.
bool ImageForSize(IconRef ref, int wanted, IconImage* image);

// The member images a family has, one per size, each as above: what IconRefToIconFamily makes of
// a composite.
bool ImageSizes(IconRef ref, std::vector<int>* sides);

// The alpha of the image's pixel under (x, y) of a square of `side` pixels laid over it.
uint8_t AlphaAt(const IconImage& image, int side, int x, int y);

}  // namespace iconrefs
