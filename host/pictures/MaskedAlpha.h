// A picture's alpha seen through its mask: each pixel's alpha times the inverse of the mask's
// level there (the mask's red: 0 opaque, 255 clear), rounded as (a * inverse + 127) / 255.
#pragma once

#include <cstddef>

#include "host/pictures/PixelStore.h"

namespace host {

void ApplyMaskLevels(Rgba* pixels, const Rgba* levels, size_t count);

}  // namespace host
