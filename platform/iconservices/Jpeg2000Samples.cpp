#include "Jpeg2000Samples.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace iconservices {
namespace {

// 8-bit unsigned samples, the only kind real icon files hold, clamped to 0..255.
void ClampTo8Bits(const int32_t* samples, size_t count, uint8_t* out) {
  size_t x = 0;
#ifdef __SSE2__
  // Packing saturates twice, to -32768..32767 and then to 0..255: a clamp to 0..255.
  for (; x + 16 <= count; x += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(samples + x);
    const __m128i low = _mm_packs_epi32(_mm_loadu_si128(in), _mm_loadu_si128(in + 1));
    const __m128i high = _mm_packs_epi32(_mm_loadu_si128(in + 2), _mm_loadu_si128(in + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
#endif
  for (; x < count; ++x) out[x] = uint8_t(std::clamp<int32_t>(samples[x], 0, 255));
}

}  // namespace

void SamplesToBytes(const int32_t* samples, size_t count, SampleFormat format, uint8_t* out) {
  if (format.precision == 8 && !format.isSigned) {
    ClampTo8Bits(samples, count, out);
    return;
  }
  const int64_t offset = format.isSigned ? int64_t(1) << (format.precision - 1) : 0;
  const int64_t top = (int64_t(1) << format.precision) - 1;
  for (size_t x = 0; x < count; ++x) {
    const int64_t v = std::clamp<int64_t>(int64_t(samples[x]) + offset, 0, top);
    out[x] = uint8_t(format.precision == 8 ? v : (v * 255 + top / 2) / top);
  }
}

void InterleaveArgb(const uint8_t* alpha, const uint8_t* red, const uint8_t* green,
                    const uint8_t* blue, size_t count, uint8_t* argb) {
  size_t x = 0;
#ifdef __SSE2__
  for (; x + 16 <= count; x += 16) {
    const auto load = [x](const uint8_t* plane) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + x));
    };
    const __m128i a = load(alpha), r = load(red), g = load(green), b = load(blue);
    const __m128i arLow = _mm_unpacklo_epi8(a, r), arHigh = _mm_unpackhi_epi8(a, r);
    const __m128i gbLow = _mm_unpacklo_epi8(g, b), gbHigh = _mm_unpackhi_epi8(g, b);
    auto* out = reinterpret_cast<__m128i*>(argb + x * 4);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(arLow, gbLow));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(arLow, gbLow));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(arHigh, gbHigh));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(arHigh, gbHigh));
  }
#endif
  for (; x < count; ++x) {
    argb[x * 4] = alpha[x];
    argb[x * 4 + 1] = red[x];
    argb[x * 4 + 2] = green[x];
    argb[x * 4 + 3] = blue[x];
  }
}

}  // namespace iconservices
