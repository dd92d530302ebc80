// PNG coding of the stand-ins' pictures and icon members: a writer of its own (one zlib stream
// from libdeflate, or from zlib on a few threads for large pictures) and a fast reader for the
// common 8-bit, non-interlaced kinds. The reader only answers for files it decodes exactly as
// libpng's simplified reader does; everything else is left to libpng by the callers, so pixels
// and errors stay libpng's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pngcodec {

// Pictures are at most this many pixels a side.
constexpr uint32_t kMaxSide = 32767;

enum class Channels : uint8_t { kRgb = 3, kRgba = 4 };

// The PNG row filter every row gets, or a choice per row of the filter whose bytes sum smallest
// as signed values: kAdaptive among all five (libpng's heuristic), kNoneOrUp between those two,
// kNoneSubUp and kNoneSubUpPaeth among those.
enum class Filter : uint8_t {
  kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4, kAdaptive = 5, kNoneOrUp = 6,
  kNoneSubUp = 7, kNoneSubUpPaeth = 8
};

struct EncodeSettings {
  Filter filter;
  int level;  // libdeflate's: 0 (stored) to 12, for one stream
  // More than 1: the rows are compressed in this many strips at once instead (StripDeflate.h),
  // and in one stream at level only when that cannot be done.
  unsigned strips = 1;
  // A choice per row judges the row by every this many pixels (from the first), not by all.
  unsigned sampleEvery = 1;
  // With a choice per row, pictures of kTrialRows rows and more are first tried on a sample of
  // their rows, filtered and not, and left unfiltered when that codes smaller.
  bool trial = false;
};

constexpr uint32_t kTrialRows = 64;

// The settings chosen by measurement for a picture of this size.
EncodeSettings DefaultEncodeSettings(uint32_t width, uint32_t height);

// Puts row y's bytes (width * channels: R, G, B and A when there is alpha) into row.
using RowSource = void (*)(void* context, uint32_t y, uint8_t* row);

enum class EncodeResult { kEncoded, kTooLarge, kOutOfMemory };

// The whole PNG file into *png: signature, IHDR, an sRGB chunk when asked, one IDAT, IEND.
EncodeResult EncodePng(uint32_t width, uint32_t height, Channels channels, RowSource source,
                       void* context, const EncodeSettings& settings, bool srgbChunk,
                       std::vector<uint8_t>* png);

// Bytes of rows for EncodeLaidOutRows: each row behind a byte for its filter.
inline uint64_t LaidOutRowsSize(uint32_t width, uint32_t height, Channels channels) {
  return (uint64_t(width) * uint64_t(channels) + 1) * height;
}

// The same file as EncodePng, from rows already laid out as the coder works on them: row y's
// bytes at rows + y * (width * channels + 1) + 1, behind its filter byte. size is the rows'
// bytes (LaidOutRowsSize; any other size is kTooLarge). The rows are filtered in place, so
// their memory needs no second copy.
EncodeResult EncodeLaidOutRows(uint32_t width, uint32_t height, Channels channels, uint8_t* rows,
                               size_t size, const EncodeSettings& settings, bool srgbChunk,
                               std::vector<uint8_t>* png);

// A PNG file the fast reader can decode, as found by ParseFastPng. Points into the file's bytes.
struct FastPng {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t colorType = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA; 8 bits each
  const uint8_t* zlib = nullptr;  // the image's zlib stream (IDAT data, joined when split)
  size_t zlibLength = 0;
  std::vector<uint8_t> joined;
  uint16_t paletteCount = 0;
  uint8_t palette[256][4] = {};  // R, G, B, A
  bool transparentColor = false;  // tRNS of grey or RGB: this value is clear
  uint8_t transparent[3] = {};
};

// True when the file is one the fast reader decodes (8-bit, not interlaced, no colour space
// that libpng would correct), with every chunk whole and its CRC right. False leaves the file
// to libpng.
bool ParseFastPng(const uint8_t* file, size_t length, FastPng* png);

enum class PixelOrder { kRgba, kArgb };

// Decodes into width * height pixels of 4 bytes, rowBytes apart. False when the image data is
// not exactly what the header promises (the caller then asks libpng, which says what is wrong);
// *out may then hold part of an image.
bool DecodeFastPng(const FastPng& png, PixelOrder order, uint8_t* out, size_t rowBytes);

}  // namespace pngcodec
