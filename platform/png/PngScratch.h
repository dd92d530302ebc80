// One buffer a thread codes its PNG rows in, reading and writing alike: decoding a family's
// members to PNG files then holds one picture's rows at a time instead of two.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pngcodec {

// At least size bytes, not initialised; null when they cannot be had. Valid until the next call
// on this thread or ReleaseLargeScratch.
uint8_t* ScratchBuffer(size_t size);

// Gives a buffer larger than a 1024 x 1024 picture's rows back after use.
void ReleaseLargeScratch();

}  // namespace pngcodec
