// The PNG writer's row filters: each candidate filter's sum over a row, the choice among them,
// and a row filtered with the one chosen. Where the build has SSE2, rows are taken 16 bytes at
// a time; the plain forms below stay as the reference the vector forms must match byte for byte
// (and as the whole path on builds without SSE2).
#pragma once

#include <cstddef>
#include <cstdint>

#include "PngCodec.h"

namespace pngcodec {

// Each candidate filter's sum over a row of its bytes' magnitudes taken as signed; a filter that
// is not a candidate of the choice sums to kNotSummed. A row's sums stay below 32767 * 4 * 128.
struct RowSums {
  uint32_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
};

constexpr uint32_t kNotSummed = ~0u;

// The sums of the candidates of choice (an adaptive filter) over the row of rowBytes bytes,
// judged by every'th pixel (from the first) when every is more than 1; above is the unfiltered
// row above it (zeros above the first).
RowSums SumRow(Filter choice, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, size_t every);

// The filter among the candidates of choice whose bytes of row sum smallest, the earlier on a
// tie.
Filter ChooseFilter(Filter choice, const uint8_t* row, const uint8_t* above, size_t rowBytes,
                    size_t bpp, size_t every);

// The row filtered with filter (None, Sub, Up, Average or Paeth) into out, which is either row
// itself or does not overlap it.
void FilterRow(Filter filter, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, uint8_t* out);

// The plain forms, one byte at a time.
namespace scalar {
RowSums SumRow(Filter choice, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, size_t every);
void FilterRow(Filter filter, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, uint8_t* out);
}  // namespace scalar

}  // namespace pngcodec
