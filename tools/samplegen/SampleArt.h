// The project's own sample icon, drawn procedurally at any size: a rounded square with a
// diagonal blue gradient and a white five-pointed star. Edges are antialiased by supersampling.
#pragma once

#include <cstdint>
#include <vector>

namespace samplegen {

struct Art {
  int32_t size = 0;
  // size x size pixels, rows top to bottom: colour (r, g, b) and mask grey (0 opaque, 255
  // transparent). The colour is defined everywhere, under transparent pixels too, so that
  // scaling blends no foreign colour into the edges.
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> mask;
};

Art DrawSampleIcon(int32_t size);

}  // namespace samplegen
