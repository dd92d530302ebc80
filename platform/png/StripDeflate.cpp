#include "StripDeflate.h"

#include "HelperThreads.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace pngcodec {
namespace {

// zlib's level 6: on rows filtered as the writer filters them, level 5 lets drawn pictures scaled
// up to 256 to 512 pixels grow to 1.17 of libpng's bytes, level 6 keeps them within 0.99 (as a
// single stream would). On unfiltered rows of the real 1024 member 4 strips took 7.0 ms where
// libdeflate's level 4 took 19.7 (level 5: 6.2 ms, 2 strips 11.3).
constexpr int kZlibLevel = 6;
constexpr size_t kWindow = 32768;
// A smaller strip gains too little over handing it to a helper (0.1 to 0.3 ms on a busy machine):
// 2 strips of a 128 x 128 picture take 1.4 times as long as one stream, of a 192 x 192 one 0.9
// to 1.5 times, of a 256 x 256 one 0.8 (bench_png_strips).
constexpr size_t kMinStripBytes = 128 * 1024;

std::atomic<int> gFailCompressorAfter{0};

// True when an armed counter reaches its Nth call.
bool Injected(std::atomic<int>& counter) {
  int n = counter.load();
  while (n > 0) {
    if (counter.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

struct Strip {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t primed = 0;  // bytes before data that the stream may refer back to
  bool last = false;
  uint8_t* out = nullptr;
  size_t capacity = 0;
  size_t coded = 0;  // 0: failed
  uint32_t adler = 1;
};

// Room for one strip: zlib's bound for a stream, which also covers the sync flush's marker.
size_t StripBound(size_t size) { return size_t(compressBound(uLong(size))) + 16; }

void CompressStrip(Strip* strip) {
  strip->adler = libdeflate_adler32(1, strip->data, strip->size);
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (Injected(gFailCompressorAfter) ||
      deflateInit2(&z, kZlibLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return;
  }
  bool ok = strip->primed == 0 ||
            deflateSetDictionary(&z, strip->data - strip->primed, uInt(strip->primed)) == Z_OK;
  z.next_in = const_cast<Bytef*>(strip->data);
  z.avail_in = uInt(strip->size);
  z.next_out = strip->out;
  z.avail_out = uInt(strip->capacity);
  if (ok) {
    // One call: the room is enough for all of it, so the stream ends (or, for the strips before
    // the last, is flushed to a byte boundary) in it.
    const int status = deflate(&z, strip->last ? Z_FINISH : Z_SYNC_FLUSH);
    ok = strip->last ? status == Z_STREAM_END : status == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  }
  if (ok) strip->coded = size_t(z.total_out);
  deflateEnd(&z);
}

}  // namespace

void FailStripCompressorAfter(int n) { gFailCompressorAfter = n; }

unsigned StripCountFor(size_t bytes) {
  const size_t byBytes = bytes / kMinStripBytes;
  const unsigned strips =
      unsigned(std::min<size_t>({size_t(kMaxStrips), size_t(UsableCores()), byBytes}));
  return std::max(strips, 1u);
}

size_t StripsBound(size_t size, unsigned strips) {
  strips = std::min(std::max(strips, 1u), kMaxStrips);
  return 2 + StripBound(size / strips + 1) * strips + 4;
}

size_t CompressInStrips(const uint8_t* data, size_t size, unsigned strips, uint8_t* out,
                        size_t capacity) {
  strips = std::min(std::max(strips, 1u), kMaxStrips);
  if (size > 0x7fffffff || capacity < StripsBound(size, strips)) return 0;
  // Each strip codes into a room of its own; the pieces are closed up behind the header after.
  Strip parts[kMaxStrips];
  uint8_t* room = out + 2;
  for (unsigned i = 0; i < strips; ++i) {
    const size_t begin = size_t(uint64_t(size) * i / strips);
    const size_t end = size_t(uint64_t(size) * (i + 1) / strips);
    Strip& strip = parts[i];
    strip.data = data + begin;
    strip.size = end - begin;
    strip.primed = std::min(begin, kWindow);
    strip.last = i + 1 == strips;
    strip.out = room;
    strip.capacity = StripBound(strip.size);
    room += strip.capacity;
  }
  WriterHelpers().Run(
      strips, [](void* all, unsigned i) { CompressStrip(&static_cast<Strip*>(all)[i]); }, parts);
  // zlib header: deflate with a 32 KB window, the level's class, the check bits.
  const unsigned flags = (kZlibLevel < 2 ? 0 : kZlibLevel < 6 ? 1 : kZlibLevel == 6 ? 2 : 3) << 6;
  out[0] = 0x78;
  out[1] = uint8_t(flags + 31 - (0x7800 + flags) % 31);
  uint8_t* at = out + 2;
  uint32_t adler = 1;
  for (unsigned i = 0; i < strips; ++i) {
    if (parts[i].coded == 0) return 0;
    std::memmove(at, parts[i].out, parts[i].coded);
    at += parts[i].coded;
    adler = uint32_t(adler32_combine(adler, parts[i].adler, z_off_t(parts[i].size)));
  }
  for (int shift = 24; shift >= 0; shift -= 8) *at++ = uint8_t(adler >> shift);
  return size_t(at - out);
}

}  // namespace pngcodec
