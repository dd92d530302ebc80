#include "PngCodec.h"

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
// unfiltered at level 6 give 0.89 of its bytes in total and no file above 1.08 of them, at about
// the time of the unfiltered zlib level 4 and 5 used before. Lower levels take little less time
// (libdeflate's work on these mostly clear pictures hardly depends on the level up to 7) but let
// small pictures grow to 1.2 to 1.3 of libpng's bytes; filtered rows are larger at every level
// (drawn pictures' flat areas deflate best as they are), and libpng's per-row choice takes three
// times as long for 0.94 of the bytes. The size does not change the choice.
EncodeSettings DefaultEncodeSettings(uint32_t, uint32_t) { return EncodeSettings{Filter::kNone, 6}; }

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
    std::vector<uint8_t> filtered(static_cast<size_t>(filteredBytes));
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
    const size_t bound = libdeflate_zlib_compress_bound(compressor, filtered.size());
    constexpr size_t kSignature = 8, kIhdr = 12 + 13, kSrgb = 12 + 1, kChunk = 12;
    png->resize(kSignature + kIhdr + (srgbChunk ? kSrgb : 0) + kChunk + bound + kChunk);
    uint8_t* at = png->data();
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
    const size_t coded = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(),
                                                  at + 8, bound);
    if (coded == 0 || coded > 0x7fffffff) {
      png->clear();
      return EncodeResult::kTooLarge;
    }
    at = CloseChunk(at, "IDAT", uint32_t(coded));
    at = CloseChunk(at, "IEND", 0);
    png->resize(size_t(at - png->data()));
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
