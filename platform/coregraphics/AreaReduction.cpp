/*
 * Shrinks images by averaging covered area in fixed point, in two passes. AreaWeightsFor prepares
 * the weights for one axis; ReduceAcross applies the column weights and yields channels times 256,
 * and ReduceDown applies the row weights to those and packs words again. For an axis that is not
 * reduced, WidenWords stands in for the first pass or NarrowToWords for the second, on the same
 * scale. The width given to ReduceDown is that of the first pass's result, not of the original
 * image.
 */
#include "AreaReduction.h"

#include <algorithm>
#include <cmath>

namespace coregraphics {
namespace {

constexpr uint32_t kWeightOne = uint32_t(1) << 24;

// Channel c (0 alpha, 1 red, 2 green, 3 blue) of a premultiplied word.
inline uint32_t Channel(uint32_t word, int c) { return (word >> (24 - 8 * c)) & 0xff; }

}  // namespace

// Needs a sourceLength of at least 1 and a positive scale. Reducing 3 pixels to 2 with offset 0
// and scale 1.5 gives first {0, 1}, start {0, 2, 4} and weights {11184811, 5592405, 5592405,
// 11184811}.
AreaWeights AreaWeightsFor(size_t sourceLength, size_t count, double offset, double scale) {
  AreaWeights axis;
  axis.first.reserve(count);
  axis.start.reserve(count + 1);
  const double last = double(sourceLength) - 1;
  for (size_t d = 0; d < count; ++d) {
    const double lo = offset + double(d) * scale, hi = lo + scale;
    // Clamping both ends keeps at least one real pixel in every span, even one that lies wholly
    // outside the source.
    const double from = std::min(std::max(std::floor(lo), 0.0), last);
    // The upper edge is exclusive: a span ending at 3.0 stops at pixel 2, one ending at 3.2 at
    // pixel 3.
    const double to = std::max(std::min(std::ceil(hi) - 1, last), from);
    axis.first.push_back(uint32_t(from));
    axis.start.push_back(axis.weights.size());
    // Weights by error diffusion: each is the rounded running total less what came before,
    // so that together they are exactly one and none is off by more than one unit.
    double covered = 0;
    uint32_t given = 0;
    for (double i = from; i <= to; ++i) {
      // The end pixels stand for everything beyond them.
      const double pixelLo = i == 0 ? -HUGE_VAL : i, pixelHi = i == last ? HUGE_VAL : i + 1;
      covered += std::max(0.0, std::min(hi, pixelHi) - std::max(lo, pixelLo));
      // The last pixel takes whatever remains, so floating-point drift in covered cannot spoil the
      // exact total.
      const uint32_t upTo =
          i == to ? kWeightOne
                  : uint32_t(std::min(std::llround(covered / scale * kWeightOne),
                                      (long long)kWeightOne));
      axis.weights.push_back(upTo - given);
      given = upTo;
    }
  }
  axis.start.push_back(axis.weights.size());
  return axis;
}

void ReduceAcross(const uint32_t* source, size_t width, size_t height,
                  const AreaWeights& columns, WideChannels* out) {
  const size_t count = columns.first.size();
  out->resize(count * height * 4);
  uint16_t* o = out->data();
  for (size_t y = 0; y < height; ++y) {
    const uint32_t* row = source + y * width;
    for (size_t d = 0; d < count; ++d, o += 4) {
      // At most 255 times the weights' total of 1 << 24 each: within 32 bits.
      uint32_t sums[4] = {0, 0, 0, 0};
      const uint32_t* p = row + columns.first[d];
      for (size_t k = columns.start[d]; k < columns.start[d + 1]; ++k, ++p) {
        const uint32_t w = columns.weights[k], word = *p;
        for (int c = 0; c < 4; ++c) sums[c] += w * Channel(word, c);
      }
      // The shift drops 16 of the weights' 24 bits and so keeps eight extra; a full channel comes
      // out as 65280, which is 255 * 256. All channels share weights and rounding, so no colour
      // rises above its alpha.
      for (int c = 0; c < 4; ++c) o[c] = uint16_t((sums[c] + (1u << 15)) >> 16);
    }
  }
}

void ReduceDown(const WideChannels& source, size_t width, const AreaWeights& rows,
                uint32_t* out) {
  const size_t count = rows.first.size(), channels = width * 4;
  std::vector<uint64_t> sums(channels);
  for (size_t d = 0; d < count; ++d, out += width) {
    std::fill(sums.begin(), sums.end(), 0);
    const uint16_t* row = source.data() + size_t(rows.first[d]) * channels;
    for (size_t k = rows.start[d]; k < rows.start[d + 1]; ++k, row += channels) {
      const uint64_t w = rows.weights[k];
      // The sums need 64 bits: 65280 times 1 << 24 is close to 1 << 40.
      for (size_t i = 0; i < channels; ++i) sums[i] += w * row[i];
    }
    for (size_t x = 0; x < width; ++x) {
      uint32_t word = 0;
      for (int c = 0; c < 4; ++c) {
        // The 32 bits removed are the weights' 24 and the eight extra ones from the first pass;
        // adding half rounds to nearest.
        const uint64_t v = (sums[x * 4 + size_t(c)] + (uint64_t(1) << 31)) >> 32;
        word |= uint32_t(std::min<uint64_t>(v, 255)) << (24 - 8 * c);
      }
      out[x] = word;
    }
  }
}

void WidenWords(const uint32_t* words, size_t count, WideChannels* out) {
  out->resize(count * 4);
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) (*out)[i * 4 + size_t(c)] = uint16_t(Channel(words[i], c) << 8);
}

void NarrowToWords(const WideChannels& channels, uint32_t* out) {
  for (size_t i = 0; i < channels.size() / 4; ++i) {
    uint32_t word = 0;
    for (int c = 0; c < 4; ++c) {
      const uint32_t v = (uint32_t(channels[i * 4 + size_t(c)]) + 128) >> 8;
      // A channel of 65535 would round to 256 and spill into its neighbour without this cap.
      word |= std::min<uint32_t>(v, 255) << (24 - 8 * c);
    }
    out[i] = word;
  }
}

}  // namespace coregraphics
