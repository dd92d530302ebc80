// What the PNG reader and writer share about row filters.
#pragma once

#include <algorithm>
#include <cstdlib>

namespace pngcodec {

// The neighbour nearest to left + above - corner, left first on a tie, then above; chosen
// without branches, which guess badly on pictures.
inline int PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  const int bOrC = pb <= pc ? b : c;
  return pa <= std::min(pb, pc) ? a : bOrC;
}

}  // namespace pngcodec
