// The console host's scaling: each destination pixel is the average of the source area it
// covers, weighted by that area and by the source's alpha (the weights of gdImageCopyResampled),
// worked out in whole numbers and rounded once at the end, so that weights sum to exactly one
// and a uniform picture keeps its colour at any size.
#pragma once

#include <cstdint>

#include "host/pictures/Picture.h"

struct gdImageStruct;

namespace host {

// Draws the source rectangle (sx, sy, sw, sh), which lies in the source, scaled onto
// (dx, dy, dw, dh) of the true-colour image, through gdImageSetPixel (so the image's clipping
// and alpha blending apply). The source's mask goes along. Empty rectangles draw nothing.
// The destination may be far larger than the image (a script's sizes): only what lands inside
// is worked out.
void DrawAreaScaled(gdImageStruct* target, const Picture& source, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, int64_t dx, int64_t dy, int64_t dw, int64_t dh);

}  // namespace host
