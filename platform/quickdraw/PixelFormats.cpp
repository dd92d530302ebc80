#include "PixelFormats.h"

namespace platform::qd {

std::vector<RGB8> PaletteOf(const PixMap& pm) {
  std::vector<RGB8> palette(size_t(1) << pm.pixelSize, RGB8{0, 0, 0});
  for (size_t i = 0; i < palette.size() && i < pm.colors.size(); ++i) {
    const RGBColor& c = pm.colors[i];
    palette[i] = RGB8{UInt8(c.red >> 8), UInt8(c.green >> 8), UInt8(c.blue >> 8)};
  }
  return palette;
}

RGB8 ReadDirect(const UInt8* row, long x, int depth) {
  switch (depth) {
    case 16: {
      const unsigned v = unsigned(row[2 * x] << 8) | row[2 * x + 1];
      return RGB8{From5Bits((v >> 10) & 31), From5Bits((v >> 5) & 31), From5Bits(v & 31)};
    }
    case 24: return RGB8{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    default: return RGB8{row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
  }
}

void WriteDirect(UInt8* row, long x, int depth, RGB8 c) {
  switch (depth) {
    case 16: {
      const unsigned v = (To5Bits(c.r) << 10) | (To5Bits(c.g) << 5) | To5Bits(c.b);
      row[2 * x] = UInt8(v >> 8);
      row[2 * x + 1] = UInt8(v);
      break;
    }
    case 24:
      row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
      break;
    default:
      row[4 * x] = 0, row[4 * x + 1] = c.r, row[4 * x + 2] = c.g, row[4 * x + 3] = c.b;
      break;
  }
}

}  // namespace platform::qd
