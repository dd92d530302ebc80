// Member payloads coded as whole images: what coding a payload is in, and the image decoders.
#pragma once

#include "PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iconservices {

enum class PayloadCoding {
  kOther,       // no image magic: plain bytes or run-length planes
  kArgbPlanes,  // 'ARGB', then four run-length planes
  kPng,
  kJpeg2000,    // the JP2 box form or a bare codestream
};

// The payload, not the element type, tells the coding.
PayloadCoding DetectPayloadCoding(const uint8_t* payload, size_t length);

// Decode an image of exactly pixels x pixels into pixels * pixels * 4 bytes of alpha, red, green,
// blue. paramErr for a payload that is corrupt, of another size or of a form they cannot give in
// 8-bit channels; memFullErr when memory runs out.
OSErr DecodePngImage(const uint8_t* payload, size_t length, int pixels, uint8_t* argb);
OSErr DecodeJpeg2000Image(const uint8_t* payload, size_t length, int pixels, uint8_t* argb);

// Codes pixels * pixels * 4 bytes of alpha, red, green, blue as an RGBA PNG, replacing *png.
// memFullErr when memory runs out, paramErr when the image cannot be coded.
OSErr EncodePngImage(const uint8_t* argb, int pixels, std::vector<uint8_t>* png);

}  // namespace iconservices
