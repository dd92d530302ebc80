#include "RunLengthPlanes.h"

namespace iconservices {

bool ExpandRunLengthPlanes(const uint8_t* source, size_t sourceLength, size_t pixelCount,
                           int planes, int firstByte, uint8_t* pixels, size_t* used) {
  size_t in = 0;
  for (int plane = 0; plane < planes; ++plane) {
    uint8_t* out = pixels + firstByte + plane;
    size_t filled = 0;
    while (filled < pixelCount) {
      if (in >= sourceLength) return false;
      const uint8_t control = source[in++];
      if (control < 0x80) {
        const size_t count = size_t(control) + 1;
        if (count > pixelCount - filled || count > sourceLength - in) return false;
        for (size_t i = 0; i < count; ++i) out[(filled + i) * 4] = source[in + i];
        in += count;
        filled += count;
      } else {
        const size_t count = size_t(control) - 0x80 + 3;
        if (count > pixelCount - filled || in >= sourceLength) return false;
        const uint8_t value = source[in++];
        for (size_t i = 0; i < count; ++i) out[(filled + i) * 4] = value;
        filled += count;
      }
    }
  }
  *used = in;
  return true;
}

}  // namespace iconservices
