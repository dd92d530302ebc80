#include "RowFilters.h"

#include "PngFilters.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pngcodec {
namespace {

// How far a filtered byte is from zero, taken as signed: rows that sum smaller deflate better.
inline uint32_t Magnitude(int difference) {
  const int v = int8_t(uint8_t(difference));
  return uint32_t(v < 0 ? -v : v);
}

// The sums of bytes [from, to) of a row, each of which has a left neighbour, added to *sums.
template <bool kSub, bool kAverage, bool kPaeth>
void SumBytes(const uint8_t* row, const uint8_t* above, size_t from, size_t to, size_t bpp,
              RowSums* sums) {
  uint32_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
  for (size_t i = from; i < to; ++i) {
    const int x = row[i], b = above[i], a = row[i - bpp], c = above[i - bpp];
    none += Magnitude(x);
    up += Magnitude(x - b);
    if (kSub) sub += Magnitude(x - a);
    if (kAverage) average += Magnitude(x - ((a + b) >> 1));
    if (kPaeth) paeth += Magnitude(x - PaethPredictor(a, b, c));
  }
  sums->none += none;
  sums->sub += sub;
  sums->up += up;
  sums->average += average;
  sums->paeth += paeth;
}

#ifdef __SSE2__
inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Two candidates' residuals as the sums of their bytes' magnitudes taken as signed: the first's
// in 32-bit lanes 0 and 2, the second's in 1 and 3 (paired, a row's sums fit the few registers
// there are). With the sign bit flipped a residual r is r + 128 unsigned, 128 away from r's
// magnitude, so each sum is one sum of absolute differences from 0x80.
inline __m128i PairSums(__m128i first, __m128i second) {
  const __m128i k80 = _mm_set1_epi8(char(0x80));
  return _mm_or_si128(_mm_sad_epu8(_mm_xor_si128(first, k80), k80),
                      _mm_slli_epi64(_mm_sad_epu8(_mm_xor_si128(second, k80), k80), 32));
}

inline uint32_t FirstTotal(__m128i sums) {
  return uint32_t(_mm_cvtsi128_si32(_mm_add_epi32(sums, _mm_unpackhi_epi64(sums, sums))));
}

inline uint32_t SecondTotal(__m128i sums) { return FirstTotal(_mm_srli_epi64(sums, 32)); }

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// (a + b) >> 1: the rounded-up mean less the bit it rounded up.
inline __m128i AveragePrediction(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// |p - q| of unsigned bytes.
inline __m128i Distances(__m128i p, __m128i q) { return _mm_or_si128(_mm_subs_epu8(p, q), _mm_subs_epu8(q, p)); }

// PaethPredictor for 16 bytes, in bytes: pa = |b - c| and pb = |a - c| fit; pc = |(a - c) +
// (b - c)| is pa + pb when a and b lie on the same side of c and |pa - pb| when not. The sum
// only saturates at 255 where it is at least pa and pb anyway, so the comparisons stay exact.
inline __m128i PaethPrediction(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i aOverC = _mm_subs_epu8(a, c), cOverA = _mm_subs_epu8(c, a);
  const __m128i bOverC = _mm_subs_epu8(b, c), cOverB = _mm_subs_epu8(c, b);
  const __m128i pa = _mm_or_si128(bOverC, cOverB), pb = _mm_or_si128(aOverC, cOverA);
  const __m128i apart = _mm_xor_si128(_mm_cmpeq_epi8(cOverA, zero), _mm_cmpeq_epi8(cOverB, zero));
  const __m128i pc = Select(apart, Distances(pa, pb), _mm_adds_epu8(pa, pb));
  const __m128i nearerBOrC = _mm_min_epu8(pb, pc);
  const __m128i useA = _mm_cmpeq_epi8(_mm_min_epu8(pa, nearerBOrC), pa);
  const __m128i useB = _mm_cmpeq_epi8(nearerBOrC, pb);
  return Select(useA, a, Select(useB, b, c));
}

// The sums of whole 16-byte blocks from from (at least bpp) on, added to *sums; returns where
// the blocks end. Every input is an unfiltered byte, so the blocks are independent.
template <bool kSub, bool kAverage, bool kPaeth>
size_t SumBlocks(const uint8_t* row, const uint8_t* above, size_t from, size_t rowBytes, size_t bpp,
                 RowSums* sums) {
  const __m128i zero = _mm_setzero_si128();
  __m128i noneUp = zero, subPaeth = zero, average = zero;
  size_t i = from;
  for (; rowBytes - i >= 16; i += 16) {
    const __m128i x = Load(row + i), b = Load(above + i);
    noneUp = _mm_add_epi32(noneUp, PairSums(x, _mm_sub_epi8(x, b)));
    if constexpr (kSub || kAverage || kPaeth) {
      const __m128i a = Load(row + i - bpp);
      if constexpr (kAverage) {
        average = _mm_add_epi32(average, PairSums(_mm_sub_epi8(x, AveragePrediction(a, b)), zero));
      }
      const __m128i paeth = kPaeth ? _mm_sub_epi8(x, PaethPrediction(a, b, Load(above + i - bpp))) : zero;
      subPaeth = _mm_add_epi32(subPaeth, PairSums(_mm_sub_epi8(x, a), paeth));
    }
  }
  sums->none += FirstTotal(noneUp);
  sums->up += SecondTotal(noneUp);
  sums->sub += FirstTotal(subPaeth);
  sums->paeth += SecondTotal(subPaeth);
  sums->average += FirstTotal(average);
  return i;
}

// Whole 16-byte blocks filtered from the row's end down to from (at least bpp for the filters
// that look left); returns where they stop. Each block reads its left neighbours before it is
// stored, and the blocks below it are not yet touched, so out may be row itself.
size_t FilterBlocks(Filter filter, const uint8_t* row, const uint8_t* above, size_t from,
                    size_t rowBytes, size_t bpp, uint8_t* out) {
  size_t end = rowBytes;
  switch (filter) {
    case Filter::kSub:
      for (; end - from >= 16; end -= 16) {
        const size_t i = end - 16;
        Store(out + i, _mm_sub_epi8(Load(row + i), Load(row + i - bpp)));
      }
      break;
    case Filter::kUp:
      for (; end - from >= 16; end -= 16) {
        const size_t i = end - 16;
        Store(out + i, _mm_sub_epi8(Load(row + i), Load(above + i)));
      }
      break;
    case Filter::kAverage:
      for (; end - from >= 16; end -= 16) {
        const size_t i = end - 16;
        const __m128i prediction = AveragePrediction(Load(row + i - bpp), Load(above + i));
        Store(out + i, _mm_sub_epi8(Load(row + i), prediction));
      }
      break;
    case Filter::kPaeth:
      for (; end - from >= 16; end -= 16) {
        const size_t i = end - 16;
        const __m128i prediction =
            PaethPrediction(Load(row + i - bpp), Load(above + i), Load(above + i - bpp));
        Store(out + i, _mm_sub_epi8(Load(row + i), prediction));
      }
      break;
    default:
      break;
  }
  return end;
}
#endif

template <bool kVector, bool kSub, bool kAverage, bool kPaeth>
RowSums SumCandidates(const uint8_t* row, const uint8_t* above, size_t rowBytes, size_t bpp,
                      size_t every) {
  RowSums sums;
  // The first pixel has nothing on its left: left and corner are 0.
  const size_t first = std::min(bpp, rowBytes);
  for (size_t i = 0; i < first; ++i) {
    const int x = row[i], b = above[i];
    sums.none += Magnitude(x);
    sums.up += Magnitude(x - b);
    if (kSub) sums.sub += Magnitude(x);
    if (kAverage) sums.average += Magnitude(x - (b >> 1));
    if (kPaeth) sums.paeth += Magnitude(x - b);
  }
  if (every == 1) {
    size_t from = first;
#ifdef __SSE2__
    if constexpr (kVector) from = SumBlocks<kSub, kAverage, kPaeth>(row, above, first, rowBytes, bpp, &sums);
#endif
    SumBytes<kSub, kAverage, kPaeth>(row, above, from, rowBytes, bpp, &sums);
  } else {
    // Every'th pixel (rows are whole pixels).
    for (size_t pixel = first; pixel < rowBytes; pixel += every * bpp) {
      SumBytes<kSub, kAverage, kPaeth>(row, above, pixel, pixel + bpp, bpp, &sums);
    }
  }
  if (!kSub) sums.sub = kNotSummed;
  if (!kAverage) sums.average = kNotSummed;
  if (!kPaeth) sums.paeth = kNotSummed;
  return sums;
}

template <bool kVector>
RowSums SumRowAs(Filter choice, const uint8_t* row, const uint8_t* above, size_t rowBytes,
                 size_t bpp, size_t every) {
  switch (choice) {
    case Filter::kNoneOrUp:
      return SumCandidates<kVector, false, false, false>(row, above, rowBytes, bpp, every);
    case Filter::kNoneSubUp:
      return SumCandidates<kVector, true, false, false>(row, above, rowBytes, bpp, every);
    case Filter::kNoneSubUpPaeth:
      return SumCandidates<kVector, true, false, true>(row, above, rowBytes, bpp, every);
    default:
      return SumCandidates<kVector, true, true, true>(row, above, rowBytes, bpp, every);
  }
}

// Bytes [from, to) of the row filtered into out from the last backwards, so that with out the
// row itself each byte's left neighbour is still the unfiltered one when it is needed.
void FilterBytes(Filter filter, const uint8_t* row, const uint8_t* above, size_t from, size_t to,
                 size_t bpp, uint8_t* out) {
  switch (filter) {
    case Filter::kSub:
      for (size_t i = to; i-- > from;) out[i] = uint8_t(row[i] - (i >= bpp ? row[i - bpp] : 0));
      return;
    case Filter::kUp:
      for (size_t i = to; i-- > from;) out[i] = uint8_t(row[i] - above[i]);
      return;
    case Filter::kAverage:
      for (size_t i = to; i-- > from;) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        out[i] = uint8_t(row[i] - ((left + above[i]) >> 1));
      }
      return;
    case Filter::kPaeth:
      for (size_t i = to; i-- > from;) {
        const int left = i >= bpp ? row[i - bpp] : 0, corner = i >= bpp ? above[i - bpp] : 0;
        out[i] = uint8_t(row[i] - PaethPredictor(left, above[i], corner));
      }
      return;
    default:
      if (out != row) std::memcpy(out + from, row + from, to - from);
      return;
  }
}

}  // namespace

namespace scalar {

RowSums SumRow(Filter choice, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, size_t every) {
  return SumRowAs<false>(choice, row, above, rowBytes, bpp, every);
}

void FilterRow(Filter filter, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, uint8_t* out) {
  FilterBytes(filter, row, above, 0, rowBytes, bpp, out);
}

}  // namespace scalar

RowSums SumRow(Filter choice, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, size_t every) {
#ifdef __SSE2__
  return SumRowAs<true>(choice, row, above, rowBytes, bpp, every);
#else
  return SumRowAs<false>(choice, row, above, rowBytes, bpp, every);
#endif
}

Filter ChooseFilter(Filter choice, const uint8_t* row, const uint8_t* above, size_t rowBytes,
                    size_t bpp, size_t every) {
  const RowSums sums = SumRow(choice, row, above, rowBytes, bpp, every);
  Filter chosen = Filter::kNone;
  uint32_t best = sums.none;
  const std::pair<Filter, uint32_t> candidates[] = {{Filter::kSub, sums.sub},
                                                    {Filter::kUp, sums.up},
                                                    {Filter::kAverage, sums.average},
                                                    {Filter::kPaeth, sums.paeth}};
  for (const auto& candidate : candidates) {
    if (candidate.second < best) {
      best = candidate.second;
      chosen = candidate.first;
    }
  }
  return chosen;
}

void FilterRow(Filter filter, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, uint8_t* out) {
  size_t end = rowBytes;
#ifdef __SSE2__
  // Up looks only above; the others leave the first pixel, which has no left neighbour, to
  // the plain form.
  const size_t from = filter == Filter::kUp ? 0 : std::min(bpp, rowBytes);
  end = FilterBlocks(filter, row, above, from, rowBytes, bpp, out);
#endif
  FilterBytes(filter, row, above, 0, end, bpp, out);
}

}  // namespace pngcodec
