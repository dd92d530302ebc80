/*
 * Turns a pixel map's 16-bit table colours into packed words, one for each index its depth can
 * hold.
 */
#include "PixelFormats.h"

namespace platform::qd {

std::vector<Packed> PaletteOf(const PixMap& pm) {
  std::vector<Packed> palette(size_t(1) << pm.pixelSize, 0);
  for (size_t i = 0; i < palette.size() && i < pm.colors.size(); ++i) {
    const RGBColor& c = pm.colors[i];
    palette[i] = Pack(c.red >> 8, c.green >> 8, c.blue >> 8);
  }
  return palette;
}

}  // namespace platform::qd
