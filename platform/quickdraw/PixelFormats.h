// Reading and writing single pixels of a pixel map's row in each depth's layout.
#pragma once

#include <vector>

#include "QuickDrawState.h"

namespace platform::qd {

struct RGB8 {
  UInt8 r, g, b;
};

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
std::vector<RGB8> PaletteOf(const PixMap& pm);

// Colour of pixel x of a direct (16, 24 or 32 bits) row.
RGB8 ReadDirect(const UInt8* row, long x, int depth);
void WriteDirect(UInt8* row, long x, int depth, RGB8 color);

// The 5-bit level nearest to an 8-bit value, and back.
inline unsigned To5Bits(unsigned v) { return (v * 31 + 127) / 255; }
inline UInt8 From5Bits(unsigned v) { return UInt8((v << 3) | (v >> 2)); }

}  // namespace platform::qd
