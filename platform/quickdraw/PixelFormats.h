// Reading and writing single pixels of a pixel map's row in each depth's layout. Colours in
// between are packed 0xRRGGBB words.
#pragma once

#include <cstdint>
#include <vector>

#include "QuickDrawState.h"

namespace platform::qd {

using Packed = uint32_t;

inline Packed Pack(unsigned r, unsigned g, unsigned b) { return Packed(r << 16 | g << 8 | b); }
inline unsigned Red(Packed c) { return (c >> 16) & 0xFF; }
inline unsigned Green(Packed c) { return (c >> 8) & 0xFF; }
inline unsigned Blue(Packed c) { return c & 0xFF; }

inline bool IsIndexed(int depth) { return depth <= 8; }

// Index of pixel x of a row of 1, 2, 4 or 8 bits a pixel, leftmost in the high bits.
inline unsigned ReadIndex(const UInt8* row, long x, int depth) {
  const long bit = x * depth;
  const int shift = 8 - depth - int(bit & 7);
  return (row[bit >> 3] >> shift) & ((1u << depth) - 1);
}

inline void WriteIndex(UInt8* row, long x, int depth, unsigned index) {
  const long bit = x * depth;
  const int shift = 8 - depth - int(bit & 7);
  const unsigned mask = ((1u << depth) - 1) << shift;
  UInt8& byte = row[bit >> 3];
  byte = UInt8((byte & ~mask) | ((index << shift) & mask));
}

// The colours that the indices of a table stand for, as high bytes; indices past the end of
// the table are black.
std::vector<Packed> PaletteOf(const PixMap& pm);

// The 5-bit level nearest to an 8-bit value, and back.
inline unsigned To5Bits(unsigned v) { return (v * 31 + 127) / 255; }
inline unsigned From5Bits(unsigned v) { return (v << 3) | (v >> 2); }

// Colour of pixel x of a direct (16, 24 or 32 bits) row.
inline Packed ReadDirect(const UInt8* row, long x, int depth) {
  switch (depth) {
    case 16: {
      const unsigned v = unsigned(row[2 * x] << 8) | row[2 * x + 1];
      return Pack(From5Bits((v >> 10) & 31), From5Bits((v >> 5) & 31), From5Bits(v & 31));
    }
    case 24: return Pack(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    default: return Pack(row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
  }
}

// Writes a direct pixel (the first byte of a 32-bit pixel as 0) and gives the colour that the
// pixel now holds.
inline Packed WriteDirect(UInt8* row, long x, int depth, Packed c) {
  switch (depth) {
    case 16: {
      const unsigned r = To5Bits(Red(c)), g = To5Bits(Green(c)), b = To5Bits(Blue(c));
      const unsigned v = r << 10 | g << 5 | b;
      row[2 * x] = UInt8(v >> 8);
      row[2 * x + 1] = UInt8(v);
      return Pack(From5Bits(r), From5Bits(g), From5Bits(b));
    }
    case 24:
      row[3 * x] = UInt8(Red(c)), row[3 * x + 1] = UInt8(Green(c)), row[3 * x + 2] = UInt8(Blue(c));
      return c;
    default:
      row[4 * x] = 0, row[4 * x + 1] = UInt8(Red(c)), row[4 * x + 2] = UInt8(Green(c)),
      row[4 * x + 3] = UInt8(Blue(c));
      return c;
  }
}

}  // namespace platform::qd
