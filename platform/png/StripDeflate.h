// Large pictures' rows compressed on a few threads at once. The bytes are cut into strips; each
// strip is a raw deflate stream of its own, primed with the 32 KB before it so that matches
// still reach back across the cut, and every strip but the last ends on a byte boundary without
// closing the stream. Joined behind a zlib header and followed by the Adler-32 of the whole,
// they make one ordinary zlib stream that any reader inflates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pngcodec {

// Strips are never more than this many, one thread each at most. Measured on 15 cores
// (bench_png_strips, the writer's default settings): a 1024 x 1024 picture takes 6.5 ms in 4
// strips, 4.2 in 8 and 3.6 in 12; a 512 x 512 one 2.4, 1.9 and 1.8. The process's CPU time stays
// the same.
constexpr unsigned kMaxStrips = 8;

// How many strips rows of this many bytes pay to be compressed in on this machine: 1 when the
// threads would cost more than they save (small pictures, a single core).
unsigned StripCountFor(size_t bytes);

// Room CompressInStrips needs for size bytes cut into strips pieces.
size_t StripsBound(size_t size, unsigned strips);

// data as one zlib stream into out, in strips pieces (1 to kMaxStrips) compressed at once, the
// first on the calling thread and the others on the writer's helpers (HelperThreads.h), or on
// the calling thread after its own when no helper takes them. Returns the stream's length, or 0
// when a strip's compressor cannot be had (no memory) or out is too small: the caller then codes
// the bytes another way.
size_t CompressInStrips(const uint8_t* data, size_t size, unsigned strips, uint8_t* out,
                        size_t capacity);

// For tests: the Nth following strip compressor (1 = the next one) cannot be made. 0 disarms.
void FailStripCompressorAfter(int n);

}  // namespace pngcodec
