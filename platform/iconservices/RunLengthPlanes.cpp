/*
 * Splits 4-byte pixels into byte planes coded by run length, and puts them back. Both directions
 * step through the pixels 4 bytes at a time and treat each plane on its own, so a run does not
 * cross from one plane into the next.
 */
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
        // Both limits are compared with what remains, so a count that is too large is refused
        // before its bytes are read or written.
        if (count > pixelCount - filled || count > sourceLength - in) return false;
        for (size_t i = 0; i < count; ++i) out[(filled + i) * 4] = source[in + i];
        in += count;
        filled += count;
      } else {
        // Control 0x80 gives 3 and 0xFF gives 130, the longest repeat.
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

void PackRunLengthPlane(const uint8_t* pixels, size_t pixelCount, int byteOffset,
                        std::vector<uint8_t>* out) {
  const uint8_t* plane = pixels + byteOffset;
  auto at = [plane](size_t i) { return plane[i * 4]; };
  size_t i = 0;
  while (i < pixelCount) {
    size_t run = 1;
    while (i + run < pixelCount && run < 130 && at(i + run) == at(i)) ++run;
    if (run >= 3) {
      out->push_back(uint8_t(0x80 + run - 3));
      out->push_back(at(i));
      i += run;
      continue;
    }
    // A literal stretch ends where a run of three begins.
    size_t count = 0;
    while (i + count < pixelCount && count < 128) {
      const size_t j = i + count;
      if (j + 2 < pixelCount && at(j) == at(j + 1) && at(j) == at(j + 2)) break;
      ++count;
    }
    // The count is at least 1, because a run of three at i was already taken above, and at most
    // 128, so the control stays below 0x80. A A B B B becomes 01 A A, then 80 B.
    out->push_back(uint8_t(count - 1));
    for (size_t k = 0; k < count; ++k) out->push_back(at(i + k));
    i += count;
  }
}

}  // namespace iconservices
