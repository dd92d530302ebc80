/*
 * Builds, for one axis, the weighted source samples behind each visible destination sample.
 */
#include "Resampling.h"

#include <algorithm>

namespace platform::qd {

long AxisMap::TotalWeight(long i) const {
  long total = 0;
  for (size_t k = begin[size_t(i)]; k < begin[size_t(i) + 1]; ++k) total += taps[k].weight;
  return total;
}

AxisMap MapAxis(long srcLo, long srcHi, long srcMin, long srcMax, long dstLo, long dstHi,
                long dstMin, long dstMax) {
  AxisMap map;
  const long long ws = srcHi - srcLo, wd = dstHi - dstLo;
  const long from = std::max(dstLo, dstMin), to = std::min(dstHi, dstMax);
  if (ws <= 0 || wd <= 0 || from >= to) return map;
  map.first = from;
  map.count = to - from;
  map.begin.reserve(size_t(map.count) + 1);
  for (long d = from; d < to; ++d) {
    // Pushed even when no tap follows, so a sample whose sources are all out of bounds gets an
    // empty range.
    map.begin.push_back(map.taps.size());
    const long long i = d - dstLo;
    if (ws <= wd) {
      // The centre (i + 0.5) * ws / wd in whole numbers: with ws 2 and wd 4, samples 0 to 3 read
      // sources 0, 0, 1, 1.
      const long s = srcLo + long((2 * i + 1) * ws / (2 * wd));
      if (s >= srcMin && s < srcMax) map.taps.push_back(Tap{s, 1});
      continue;
    }
    // Destination sample i covers [i * ws, (i + 1) * ws) in units of 1 / wd source samples.
    const long long lo = i * ws, hi = (i + 1) * ws;
    // With ws 5 and wd 2, sample 0 covers [0, 5) and takes sources 0, 1 and 2 with weights 2, 2
    // and 1.
    for (long long j = lo / wd; j * wd < hi; ++j) {
      const long s = srcLo + long(j);
      const long long overlap = std::min(hi, (j + 1) * wd) - std::max(lo, j * wd);
      if (overlap > 0 && s >= srcMin && s < srcMax) map.taps.push_back(Tap{s, long(overlap)});
    }
    if (map.taps.size() - map.begin.back() > 1) map.single = false;
  }
  map.begin.push_back(map.taps.size());
  return map;
}

}  // namespace platform::qd
