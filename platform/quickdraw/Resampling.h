// How the destination samples of one axis draw on the source samples when a source range is
// scaled onto a destination range: area weights where the destination is shorter, the one
// source sample under the destination sample's centre otherwise (exact at 1:1). Samples
// outside either pixel map's bounds are dropped.
#pragma once

#include <cstddef>
#include <vector>

namespace platform::qd {

struct Tap {
  long source;  // source coordinate
  long weight;
};

struct AxisMap {
  long first = 0;  // first destination coordinate drawn
  long count = 0;  // number of destination coordinates drawn
  bool single = true;  // every destination sample has at most one tap
  std::vector<std::size_t> begin;  // taps of destination sample i: [begin[i], begin[i + 1])
  std::vector<Tap> taps;

  long TotalWeight(long i) const;
};

// src: the source range [srcLo, srcHi) within source bounds [srcMin, srcMax); the same for dst.
AxisMap MapAxis(long srcLo, long srcHi, long srcMin, long srcMax, long dstLo, long dstHi,
                long dstMin, long dstMax);

}  // namespace platform::qd
