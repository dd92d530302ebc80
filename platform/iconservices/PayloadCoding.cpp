/*
 * Tells how a payload is coded from its first bytes alone. The rest is not examined, so a match
 * does not prove that the payload will decode.
 */
#include "ImagePayloads.h"

#include <cstring>

namespace iconservices {

PayloadCoding DetectPayloadCoding(const uint8_t* payload, size_t length) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const uint8_t kJp2Box[8] = {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' '};
  static const uint8_t kJ2kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
  // Each length test precedes its memcmp, so a short or empty payload is not read past its end.
  if (length >= 8 && std::memcmp(payload, kPng, 8) == 0) return PayloadCoding::kPng;
  if (length >= 8 && std::memcmp(payload, kJp2Box, 8) == 0) return PayloadCoding::kJpeg2000;
  if (length >= 4 && std::memcmp(payload, kJ2kCodestream, 4) == 0) return PayloadCoding::kJpeg2000;
  if (length >= 4 && std::memcmp(payload, "ARGB", 4) == 0) return PayloadCoding::kArgbPlanes;
  return PayloadCoding::kOther;
}

}  // namespace iconservices
