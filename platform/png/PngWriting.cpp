#include "PngCodec.h"
#include "PngScratch.h"
#include "StripDeflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace pngcodec {
namespace {

// At most this many bytes of filtered rows are held: a quarter of a 32-bit address space.
constexpr uint64_t kMaxFilteredBytes = uint64_t(1) << 30;

void Put32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

// Writes the chunk's length and type before data (already in place) and its CRC after it.
// Returns the chunk's end.
uint8_t* CloseChunk(uint8_t* chunk, const char* type, uint32_t dataLength) {
  Put32(chunk, dataLength);
  std::memcpy(chunk + 4, type, 4);
  Put32(chunk + 8 + dataLength, libdeflate_crc32(0, chunk + 4, size_t(dataLength) + 4));
  return chunk + 12 + dataLength;
}

uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// Row filtered with one filter into out (rowBytes bytes, no filter byte).
void FilterRow(Filter filter, const uint8_t* row, const uint8_t* above, size_t rowBytes,
               size_t bpp, uint8_t* out) {
  switch (filter) {
    case Filter::kSub:
      for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(row[i] - (i >= bpp ? row[i - bpp] : 0));
      return;
    case Filter::kUp:
      for (size_t i = 0; i < rowBytes; ++i) out[i] = uint8_t(row[i] - above[i]);
      return;
    case Filter::kAverage:
      for (size_t i = 0; i < rowBytes; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        out[i] = uint8_t(row[i] - ((left + above[i]) >> 1));
      }
      return;
    case Filter::kPaeth:
      for (size_t i = 0; i < rowBytes; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0, corner = i >= bpp ? above[i - bpp] : 0;
        out[i] = uint8_t(row[i] - PaethPredictor(left, above[i], corner));
      }
      return;
    case Filter::kNone:
    case Filter::kAdaptive:
      std::memcpy(out, row, rowBytes);
      return;
  }
}

// How far a filtered row is from zero, bytes taken as signed: smaller deflates better.
uint64_t SignedSum(const uint8_t* bytes, size_t count) {
  uint64_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += uint64_t(bytes[i] < 128 ? bytes[i] : 256 - bytes[i]);
  return sum;
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per level and thread, kept: making one costs more than coding a small icon.
libdeflate_compressor* CompressorFor(int level) {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressors[13];
  auto& slot = compressors[level];
  if (!slot) slot.reset(libdeflate_alloc_compressor(level));
  return slot.get();
}

}  // namespace

// Measured on every PNG `iconqox members --out` writes from the real icon files and on the drawn
// sample pictures, against libpng's defaults (every filter tried per row, zlib level 6): rows
// left unfiltered give the smallest files at every level (flat and clear areas deflate best as
// they are) and take the least time; libpng's per-row choice takes three times as long. Up to
// 256 x 256 pixels level 6: lower levels let small pictures grow to 1.2 to 1.3 of libpng's bytes,
// level 6 keeps every one within 1.08 of them in 0.6 of the time of zlib's level 4. Larger
// pictures take level 4: 0.9 of the time of level 6 for 2% more bytes, within 1.04 of libpng's.
// From 256 KB of rows (256 x 256 pixels) on, where the machine has the cores, the rows are
// compressed in strips on up to 4 threads (StripDeflate.h): a 1024 picture in a third of the
// time, with every real member of that size within 1.06 of libpng's bytes.
EncodeSettings DefaultEncodeSettings(uint32_t width, uint32_t height) {
  const uint64_t rows = (uint64_t(width) * 4 + 1) * height;
  return EncodeSettings{Filter::kNone, uint64_t(width) * height <= 256 * 256 ? 6 : 4,
                        StripCountFor(size_t(std::min<uint64_t>(rows, kMaxFilteredBytes)))};
}

EncodeResult EncodePng(uint32_t width, uint32_t height, Channels channels, RowSource source,
                       void* context, const EncodeSettings& settings, bool srgbChunk,
                       std::vector<uint8_t>* png) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
    return EncodeResult::kTooLarge;
  }
  const size_t bpp = size_t(channels);
  const uint64_t filteredBytes = (uint64_t(width) * bpp + 1) * height;
  if (filteredBytes > kMaxFilteredBytes) return EncodeResult::kTooLarge;
  const size_t rowBytes = size_t(width) * bpp, stride = rowBytes + 1;
  const int level = std::min(std::max(settings.level, 0), 12);
  libdeflate_compressor* compressor = CompressorFor(level);
  if (compressor == nullptr) return EncodeResult::kOutOfMemory;
  try {
    // Buffers left uninitialised: every filtered byte is written, and of the coded buffer only
    // the pages the PNG needs are ever touched.
    const size_t filteredSize = static_cast<size_t>(filteredBytes);
    uint8_t* filtered = ScratchBuffer(filteredSize);
    if (filtered == nullptr) return EncodeResult::kOutOfMemory;
    struct Release {
      ~Release() { ReleaseLargeScratch(); }
    } release;
    if (settings.filter == Filter::kNone) {
      for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = &filtered[y * stride];
        row[0] = 0;
        source(context, y, row + 1);
      }
    } else {
      // The unfiltered row and the one above it; the row above the first is zeros.
      std::vector<uint8_t> current(rowBytes), above(rowBytes, 0), trial(rowBytes);
      for (uint32_t y = 0; y < height; ++y) {
        source(context, y, current.data());
        uint8_t* row = &filtered[y * stride];
        Filter chosen = settings.filter;
        if (chosen == Filter::kAdaptive) {
          chosen = Filter::kNone;
          uint64_t best = SignedSum(current.data(), rowBytes);
          for (Filter f : {Filter::kSub, Filter::kUp, Filter::kAverage, Filter::kPaeth}) {
            FilterRow(f, current.data(), above.data(), rowBytes, bpp, trial.data());
            const uint64_t sum = SignedSum(trial.data(), rowBytes);
            if (sum < best) {
              best = sum;
              chosen = f;
            }
          }
        }
        row[0] = uint8_t(chosen);
        FilterRow(chosen, current.data(), above.data(), rowBytes, bpp, row + 1);
        current.swap(above);
      }
    }
    const unsigned strips = std::min(settings.strips, kMaxStrips);
    const size_t bound = std::max(libdeflate_zlib_compress_bound(compressor, filteredSize),
                                  strips > 1 ? StripsBound(filteredSize, strips) : 0);
    constexpr size_t kSignature = 8, kIhdr = 12 + 13, kSrgb = 12 + 1, kChunk = 12;
    const size_t capacity = kSignature + kIhdr + (srgbChunk ? kSrgb : 0) + kChunk + bound + kChunk;
    std::unique_ptr<uint8_t[]> file(new uint8_t[capacity]);
    uint8_t* at = file.get();
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::memcpy(at, kPngSignature, 8);
    at += 8;
    Put32(at + 8, width);
    Put32(at + 12, height);
    at[16] = 8;                                             // bits a sample
    at[17] = channels == Channels::kRgba ? 6 : 2;           // colour type
    at[18] = at[19] = at[20] = 0;                           // deflate, filter set 0, no interlace
    at = CloseChunk(at, "IHDR", 13);
    if (srgbChunk) {
      at[8] = 0;  // perceptual
      at = CloseChunk(at, "sRGB", 1);
    }
    size_t coded = strips > 1 ? CompressInStrips(filtered, filteredSize, strips, at + 8, bound) : 0;
    if (coded == 0) coded = libdeflate_zlib_compress(compressor, filtered, filteredSize, at + 8, bound);
    if (coded == 0 || coded > 0x7fffffff) {
      png->clear();
      return EncodeResult::kTooLarge;
    }
    at = CloseChunk(at, "IDAT", uint32_t(coded));
    at = CloseChunk(at, "IEND", 0);
    png->assign(file.get(), at);
    return EncodeResult::kEncoded;
  } catch (const std::bad_alloc&) {
    png->clear();
    return EncodeResult::kOutOfMemory;
  } catch (const std::length_error&) {
    png->clear();
    return EncodeResult::kOutOfMemory;
  }
}

}  // namespace pngcodec
