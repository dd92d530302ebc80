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
// The same in bands of rows (1 to 16, at least a row each), each by a decoder of its own with
// threadsEach threads, where the codestream allows it (the reversible wavelet only), else whole
// with threadsEach threads: the same pixels either way. *bandsDecoded (when given) tells which:
// the bands, or 1 for whole. DecodeJpeg2000Image chooses the bands by the member's size and the
// machine's cores.
OSErr DecodeJpeg2000ImageInBands(const uint8_t* payload, size_t length, int pixels, uint8_t* argb,
                                 int bands, int threadsEach, int* bandsDecoded);

// Codes pixels * pixels * 4 bytes of alpha, red, green, blue as an RGBA PNG, replacing *png.
// memFullErr when memory runs out, paramErr when the image cannot be coded.
OSErr EncodePngImage(const uint8_t* argb, int pixels, std::vector<uint8_t>* png);

}  // namespace iconservices
