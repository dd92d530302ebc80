// Reductions that average the area each destination pixel covers, one axis at a time, over
// premultiplied 32-bit words (alpha << 24 | red << 16 | green << 8 | blue). Between the two
// passes the channels keep eight more bits, so that the result is rounded once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace coregraphics {

// Along one axis: destination pixel d covers source [offset + d * scale, offset + (d + 1) *
// scale), with the source's end pixels repeated beyond its ends. Each destination pixel's
// weights are fractions of 1 << 24 and sum to it exactly.
struct AreaWeights {
  std::vector<uint32_t> first;    // per destination pixel: its first source pixel
  std::vector<size_t> start;      // per destination pixel, and one more: into weights
  std::vector<uint32_t> weights;
};

// Throws std::bad_alloc when memory runs out.
AreaWeights AreaWeightsFor(size_t sourceLength, size_t count, double offset, double scale);

// Channels of a pass's result, four per pixel (alpha, red, green, blue), times 256.
using WideChannels = std::vector<uint16_t>;

// Rows of width words reduced across to columns.first.size() pixels each.
void ReduceAcross(const uint32_t* source, size_t width, size_t height,
                  const AreaWeights& columns, WideChannels* out);

// Rows of width pixels of wide channels reduced down to rows.first.size() rows of words.
void ReduceDown(const WideChannels& source, size_t width, const AreaWeights& rows,
                uint32_t* out);

// Words to wide channels and back (rounded), for a pass that is not a reduction.
void WidenWords(const uint32_t* words, size_t count, WideChannels* out);
void NarrowToWords(const WideChannels& channels, uint32_t* out);

}  // namespace coregraphics
