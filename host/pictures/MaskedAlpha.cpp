#include "host/pictures/MaskedAlpha.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace host {

static_assert(sizeof(Rgba) == 4, "a row of Rgba is 4 bytes a pixel");

// Over an opaque pixel the product is the inverse itself: (255 * inverse + 127) / 255 rounds
// down to it, so one formula serves every pixel.
void ApplyMaskLevels(Rgba* pixels, const Rgba* levels, size_t count) {
  size_t i = 0;
#ifdef __SSE2__
  // Four pixels a step, each in a 32-bit lane, red in its low byte and alpha in its high one.
  // The product fits 16 bits; n / 255 for any 16-bit n is (n * 0x8081) >> 23.
  const __m128i lowByte = _mm_set1_epi32(0xFF), colours = _mm_set1_epi32(0x00FFFFFF);
  const __m128i rounding = _mm_set1_epi32(127), reciprocal = _mm_set1_epi32(0x8081);
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(pixels + i);
    const __m128i pixel = _mm_loadu_si128(at);
    const __m128i level = _mm_and_si128(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i)), lowByte);
    const __m128i alpha = _mm_srli_epi32(pixel, 24);
    const __m128i product = _mm_mullo_epi16(alpha, _mm_sub_epi32(lowByte, level));
    const __m128i quotient =
        _mm_srli_epi32(_mm_mulhi_epu16(_mm_add_epi32(product, rounding), reciprocal), 7);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(pixel, colours), _mm_slli_epi32(quotient, 24)));
  }
#endif
  for (; i < count; ++i) {
    const uint32_t a = pixels[i].a, inverse = 255u - levels[i].r;
    pixels[i].a = uint8_t((a * inverse + 127u) / 255u);
  }
}

}  // namespace host
