#include "HelperThreads.h"
#include "PngCodec.h"
#include "PngScratch.h"
#include "RowFilters.h"
#include "StripDeflate.h"

#include <libdeflate.h>

#include "../fileio/BigEndian.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <stdexcept>

namespace pngcodec {
namespace {

using platform::fileio::WriteBigEndian32;

// At most this many bytes of filtered rows are held: a quarter of a 32-bit address space.
constexpr uint64_t kMaxFilteredBytes = uint64_t(1) << 30;

// Writes the chunk's length and type before data (already in place) and its CRC after it.
// Returns the chunk's end.
uint8_t* CloseChunk(uint8_t* chunk, const char* type, uint32_t dataLength) {
  WriteBigEndian32(chunk, dataLength);
  std::memcpy(chunk + 4, type, 4);
  WriteBigEndian32(chunk + 8 + dataLength, libdeflate_crc32(0, chunk + 4, size_t(dataLength) + 4));
  return chunk + 12 + dataLength;
}

// A band of rows [begin, end) of unfiltered rows (each behind its filter byte, stride apart)
// filtered in place, from the last row up so that each row's upper neighbour is still
// unfiltered; top is the unfiltered row above begin (zeros above the picture's first row).
struct Band {
  uint8_t* rows = nullptr;
  size_t stride = 0, bpp = 0, every = 1;
  uint32_t begin = 0, end = 0;
  const uint8_t* top = nullptr;
  Filter filter = Filter::kNone;
};

void FilterBand(const Band* band) {
  const size_t rowBytes = band->stride - 1;
  for (uint32_t y = band->end; y-- > band->begin;) {
    uint8_t* row = band->rows + size_t(y) * band->stride;
    const uint8_t* above = y == band->begin ? band->top : row - band->stride + 1;
    Filter chosen = band->filter;
    if (chosen >= Filter::kAdaptive) {
      chosen = ChooseFilter(chosen, row + 1, above, rowBytes, band->bpp, band->every);
    }
    row[0] = uint8_t(chosen);
    FilterRow(chosen, row + 1, above, rowBytes, band->bpp, row + 1);
  }
}

// Rows filtered in bands at once, the first on the calling thread and the others on the writer's
// helpers (HelperThreads.h): a large picture's filter choice costs three times its compression
// in strips on one thread.
void FilterInBands(uint8_t* rows, uint32_t height, size_t stride, size_t bpp, size_t every,
                   Filter filter, unsigned bands) {
  bands = std::max(1u, std::min({bands, kMaxStrips, height}));
  const size_t rowBytes = stride - 1;
  // The row above each band, kept unfiltered: the band above filters it.
  std::vector<uint8_t> tops(rowBytes * bands, 0);
  Band parts[kMaxStrips];
  for (unsigned i = 0; i < bands; ++i) {
    Band& band = parts[i];
    band = Band{rows, stride, bpp, every, uint32_t(uint64_t(height) * i / bands),
                uint32_t(uint64_t(height) * (i + 1) / bands), &tops[rowBytes * i], filter};
    if (band.begin > 0) {
      std::memcpy(&tops[rowBytes * i], rows + size_t(band.begin - 1) * stride + 1, rowBytes);
    }
  }
  WriterHelpers().Run(bands, [](void* all, unsigned i) { FilterBand(&static_cast<Band*>(all)[i]); },
                      parts);
}

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The thread's compressor for streams of a level, kept between pictures. One level's is kept:
// asking for another frees it first, so the new one takes its place in the heap, whose pages are
// already faulted in. Two kept would each fault in their own tables (about 50 pages), as when a
// run codes members up to 64 pixels at level 5 and larger ones at level 6.
libdeflate_compressor* CompressorFor(int level) {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> kept;
  thread_local int keptLevel = -1;
  if (!kept || keptLevel != level) {
    kept.reset();
    kept.reset(libdeflate_alloc_compressor(level));
    keptLevel = level;
  }
  return kept.get();
}

// The sample trial's compressor (level 1), kept apart from the streams': a trial never frees
// the compressor of the picture it judges.
libdeflate_compressor* TrialCompressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> trial;
  if (!trial) trial.reset(libdeflate_alloc_compressor(1));
  return trial.get();
}

// True when a sample of the picture's unfiltered rows (a few runs of rows spread over it)
// deflates smaller as it is than filtered with choice: flat and clear areas often repeat
// exactly from row to row, and a filter only hides that.
bool SampleCodesSmallerUnfiltered(const uint8_t* rows, uint32_t height, size_t stride, size_t bpp,
                                  size_t every, Filter choice) {
  constexpr uint32_t kRuns = 4, kRunRows = 8;
  libdeflate_compressor* compressor = TrialCompressor();
  if (compressor == nullptr || height < kRuns * kRunRows) return false;
  const size_t rowBytes = stride - 1, sampleBytes = size_t(kRuns) * kRunRows * stride;
  std::vector<uint8_t> plain(sampleBytes), filtered(sampleBytes), zeros(rowBytes, 0);
  uint8_t* at = plain.data();
  uint8_t* out = filtered.data();
  for (uint32_t run = 0; run < kRuns; ++run) {
    const uint32_t first = uint32_t(uint64_t(height - kRunRows) * (2 * run + 1) / (2 * kRuns));
    for (uint32_t y = first; y < first + kRunRows; ++y, at += stride, out += stride) {
      const uint8_t* row = rows + size_t(y) * stride;
      std::memcpy(at, row, stride);
      at[0] = 0;
      const uint8_t* above = y == 0 ? zeros.data() : row - stride + 1;
      const Filter chosen = ChooseFilter(choice, row + 1, above, rowBytes, bpp, every);
      out[0] = uint8_t(chosen);
      FilterRow(chosen, row + 1, above, rowBytes, bpp, out + 1);
    }
  }
  std::vector<uint8_t> coded(libdeflate_deflate_compress_bound(compressor, sampleBytes));
  const size_t asIs = libdeflate_deflate_compress(compressor, plain.data(), sampleBytes, coded.data(),
                                                  coded.size());
  const size_t withFilter = libdeflate_deflate_compress(compressor, filtered.data(), sampleBytes,
                                                        coded.data(), coded.size());
  return asIs <= withFilter;
}

}  // namespace

// Measured (bench/png_filters.cpp) on the 365 PNGs the tool writes from the real icon files
// (members, renders at 16 to 1024 pixels as icon, image and mask, sheets, conversions, make
// --from round trips and their PNG members) and on the drawn sample pictures, against libpng's
// defaults (every filter tried per row, zlib level 6). Unfiltered rows are small for the real
// members but not for upscaled pictures: 1.83 of libpng's bytes in all, 3.4 for one file. Up for
// every row, or a choice per row between None and Up or among None, Sub and Up, all leave some
// file 1.14 to 1.54 of libpng's (drawn masks, sheets); judging wide rows by a sample of their
// pixels lets sheets grow to 1.15. A choice per row among None, Sub, Up and Paeth by the rows'
// signed sums keeps every file within 1.084 of libpng's (1.007 in all) in about half libpng's
// time; Average adds nothing to it. Level 6 for one stream: lower levels let small pictures grow
// to 1.2 to 1.3 of libpng's bytes, and filtered smooth pictures of 300 x 300 to 1.75 at level 4.
// Pictures of at most 64 x 64 pixels (a classic family's members and their renders) take level
// 5, whose matching costs 0.84 of level 6's on a 48-pixel render: no file grows past 1.077 of
// level 6's bytes, where level 4 lets one grow to 1.098 and level 5 up to 128 pixels lets the
// sample's drawn 128 picture grow to 1.21.
// From 256 KB of rows (256 x 256 pixels) on, where the machine has the cores, the rows are
// filtered in bands and compressed in strips (zlib's level 6) on up to 8 threads (StripDeflate.h).
EncodeSettings DefaultEncodeSettings(uint32_t width, uint32_t height) {
  const uint64_t rows = (uint64_t(width) * 4 + 1) * height;
  const int level = uint64_t(width) * height <= 64 * 64 ? 5 : 6;
  return EncodeSettings{Filter::kNoneSubUpPaeth, level,
                        StripCountFor(size_t(std::min<uint64_t>(rows, kMaxFilteredBytes))), 1};
}

namespace {

// step's answer, or kOutOfMemory (and no file) when it runs out of memory on the way.
template <typename Step>
EncodeResult MemoryShortageAsResult(std::vector<uint8_t>* png, Step step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  png->clear();
  return EncodeResult::kOutOfMemory;
}

// Bytes of rows with their filter bytes for a picture of this size; 0 when it is too large.
size_t FilteredSizeFor(uint32_t width, uint32_t height, Channels channels) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return 0;
  const uint64_t filteredBytes = LaidOutRowsSize(width, height, channels);
  return filteredBytes > kMaxFilteredBytes ? 0 : size_t(filteredBytes);
}

// The thread's compressor for the settings' level (0 to 12).
libdeflate_compressor* CompressorForSettings(const EncodeSettings& settings) {
  return CompressorFor(std::min(std::max(settings.level, 0), 12));
}

// Rows laid out behind their filter bytes, filtered in place as the settings say.
void FilterLaidOutRows(uint8_t* rows, uint32_t height, size_t stride, size_t bpp,
                       const EncodeSettings& settings) {
  if (settings.filter == Filter::kNone) return;
  const size_t every = std::max(settings.sampleEvery, 1u);
  const bool trial = settings.trial && settings.filter >= Filter::kAdaptive && height >= kTrialRows;
  if (trial && SampleCodesSmallerUnfiltered(rows, height, stride, bpp, every, settings.filter)) {
    return;
  }
  FilterInBands(rows, height, stride, bpp, every, settings.filter, settings.strips);
}

// The PNG file around filtered rows: signature, IHDR, sRGB when asked, one IDAT, IEND.
EncodeResult WrapFilteredRows(uint32_t width, uint32_t height, Channels channels,
                              const uint8_t* filtered, size_t filteredSize,
                              libdeflate_compressor* compressor, const EncodeSettings& settings,
                              bool srgbChunk, std::vector<uint8_t>* png) {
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
  WriteBigEndian32(at + 8, width);
  WriteBigEndian32(at + 12, height);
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
}

}  // namespace

EncodeResult EncodePng(uint32_t width, uint32_t height, Channels channels, RowSource source,
                       void* context, const EncodeSettings& settings, bool srgbChunk,
                       std::vector<uint8_t>* png) {
  const size_t filteredSize = FilteredSizeFor(width, height, channels);
  if (filteredSize == 0) return EncodeResult::kTooLarge;
  const size_t bpp = size_t(channels);
  const size_t rowBytes = size_t(width) * bpp, stride = rowBytes + 1;
  return MemoryShortageAsResult(png, [&] {
    // Buffers left uninitialised: every filtered byte is written, and of the coded buffer only
    // the pages the PNG needs are ever touched.
    uint8_t* filtered = ScratchBuffer(filteredSize);
    if (filtered == nullptr) return EncodeResult::kOutOfMemory;
    struct Release {
      ~Release() { ReleaseLargeScratch(); }
    } release;
    const bool trial = settings.trial && settings.filter >= Filter::kAdaptive && height >= kTrialRows;
    if (settings.filter == Filter::kNone || settings.strips > 1 || trial) {
      // Rows laid out whole first: bands, strips and the trial work on all of them.
      for (uint32_t y = 0; y < height; ++y) source(context, y, &filtered[y * stride + 1]);
      return EncodeLaidOutRows(width, height, channels, filtered, filteredSize, settings,
                               srgbChunk, png);
    }
    libdeflate_compressor* compressor = CompressorForSettings(settings);
    if (compressor == nullptr) return EncodeResult::kOutOfMemory;
    // The unfiltered row and the one above it; the row above the first is zeros.
    const size_t every = std::max(settings.sampleEvery, 1u);
    std::vector<uint8_t> current(rowBytes), above(rowBytes, 0);
    for (uint32_t y = 0; y < height; ++y) {
      source(context, y, current.data());
      uint8_t* row = &filtered[y * stride];
      Filter chosen = settings.filter;
      if (chosen >= Filter::kAdaptive) {
        chosen = ChooseFilter(chosen, current.data(), above.data(), rowBytes, bpp, every);
      }
      row[0] = uint8_t(chosen);
      FilterRow(chosen, current.data(), above.data(), rowBytes, bpp, row + 1);
      current.swap(above);
    }
    return WrapFilteredRows(width, height, channels, filtered, filteredSize, compressor, settings,
                            srgbChunk, png);
  });
}

EncodeResult EncodeLaidOutRows(uint32_t width, uint32_t height, Channels channels, uint8_t* rows,
                               size_t size, const EncodeSettings& settings, bool srgbChunk,
                               std::vector<uint8_t>* png) {
  const size_t filteredSize = FilteredSizeFor(width, height, channels);
  if (filteredSize == 0 || size != filteredSize) return EncodeResult::kTooLarge;
  libdeflate_compressor* compressor = CompressorForSettings(settings);
  if (compressor == nullptr) return EncodeResult::kOutOfMemory;
  const size_t stride = size_t(width) * size_t(channels) + 1;
  for (uint32_t y = 0; y < height; ++y) rows[y * stride] = 0;
  return MemoryShortageAsResult(png, [&] {
    FilterLaidOutRows(rows, height, stride, size_t(channels), settings);
    return WrapFilteredRows(width, height, channels, rows, filteredSize, compressor, settings,
                            srgbChunk, png);
  });
}

}  // namespace pngcodec
