// The JPEG 2000 decoder's samples (one 32-bit integer per sample, one plane per component)
// turned into 8-bit ARGB pixels, a row at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace iconservices {

// How one component's samples map to 0..255.
struct SampleFormat {
  uint32_t precision = 8;  // 1..16 bits
  bool isSigned = false;
};

// count samples of one component as bytes: signed samples shifted to unsigned, clamped to the
// precision, scaled to 0..255 with rounding.
void SamplesToBytes(const int32_t* samples, size_t count, SampleFormat format, uint8_t* out);

// count pixels from four planes of bytes (alpha, red, green, blue) into ARGB.
void InterleaveArgb(const uint8_t* alpha, const uint8_t* red, const uint8_t* green,
                    const uint8_t* blue, size_t count, uint8_t* argb);

}  // namespace iconservices
