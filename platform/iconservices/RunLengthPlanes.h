// The run-length coding of 32-bit members: each colour channel a plane of its own, a control
// byte c < 0x80 copying the next c + 1 bytes, c >= 0x80 repeating the next byte c - 0x80 + 3
// times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iconservices {

// Expands `planes` planes of pixelCount bytes each from source into 4-byte pixels, plane k
// going to byte firstByte + k of every pixel (the other bytes are left alone). Answers false
// when the data ends before the last plane is full or a run reaches past the end of its plane.
// *used receives the bytes consumed.
bool ExpandRunLengthPlanes(const uint8_t* source, size_t sourceLength, size_t pixelCount,
                           int planes, int firstByte, uint8_t* pixels, size_t* used);

// Appends the plane of byte `byteOffset` of every 4-byte pixel, run-length coded: runs of 3 to
// 130 equal bytes become one repeat, everything else literal stretches of up to 128 bytes.
void PackRunLengthPlane(const uint8_t* pixels, size_t pixelCount, int byteOffset,
                        std::vector<uint8_t>* out);

}  // namespace iconservices
