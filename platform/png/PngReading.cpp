#include "PngCodec.h"
#include "PngFilters.h"
#include "PngScratch.h"

#include <libdeflate.h>

#include "../fileio/BigEndian.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace pngcodec {
namespace {

using platform::fileio::ReadBigEndian32;

// libpng's sRGB gamma (1 / 2.2 in its fixed point): a gAMA of just this value changes nothing.
constexpr uint32_t kSrgbGamma = 45455;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Samples are 8 bits, so this is also the bytes a pixel. 0 marks a colour type PNG does not
// define, which both the parser and the decoder refuse.
size_t ChannelsOf(uint8_t colorType) {
  switch (colorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

// Goes through memcpy because rows start one byte after their filter byte and so may lie
// unaligned. The machine's byte order does not matter to AddBytes, which treats each byte alone.
uint32_t Load32(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

void Store32(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

// Four bytewise sums modulo 256 in one word: the low seven bits of each byte added, the top
// bits put back without their carry.
uint32_t AddBytes(uint32_t a, uint32_t b) {
  // For the bytes 0xff and 0x02 the low bits give 0x7f + 0x02 = 0x81, and the differing top bits
  // flip 0x80, leaving 0x01, which is 257 modulo 256. No carry reaches the next byte.
  return ((a & 0x7f7f7f7fu) + (b & 0x7f7f7f7fu)) ^ ((a ^ b) & 0x80808080u);
}

// Undoes a row's filter in place; above is the previous row, already unfiltered (zeros above
// the first row).
template <size_t kBpp>
bool UnfilterRow(uint8_t filter, uint8_t* row, const uint8_t* above, size_t rowBytes) {
  switch (filter) {
    case 0:
      return true;
    case 1:
      if (kBpp == 4) {
        // A pixel a word: each adds the one to its left, already restored.
        uint32_t left = rowBytes >= 4 ? Load32(row) : 0;
        // Rows of this pixel size are whole words, so no tail is left over. The first pixel has no
        // left neighbour and stays as it is.
        for (size_t i = 4; i + 4 <= rowBytes; i += 4) {
          left = AddBytes(Load32(row + i), left);
          Store32(row + i, left);
        }
        return true;
      }
      for (size_t i = kBpp; i < rowBytes; ++i) row[i] = uint8_t(row[i] + row[i - kBpp]);
      return true;
    case 2: {
      size_t i = 0;
      // Up takes nothing from its own row, so words work for any pixel size. A 15-byte row goes as
      // three words and then three single bytes.
      for (; i + 4 <= rowBytes; i += 4) Store32(row + i, AddBytes(Load32(row + i), Load32(above + i)));
      for (; i < rowBytes; ++i) row[i] = uint8_t(row[i] + above[i]);
      return true;
    }
    case 3:
      // The first pixel's left neighbour counts as 0, so the average is half of the byte above.
      for (size_t i = 0; i < kBpp; ++i) row[i] = uint8_t(row[i] + (above[i] >> 1));
      for (size_t i = kBpp; i < rowBytes; ++i) {
        // The sum is taken as int and keeps its ninth bit: left 200 and above 101 give 301 >> 1 =
        // 150. The order must run left to right, since row[i - kBpp] has to be restored already.
        row[i] = uint8_t(row[i] + ((row[i - kBpp] + above[i]) >> 1));
      }
      return true;
    case 4:
      // With left and corner both 0, Paeth predicts the byte above, so the first pixel is undone
      // as for Up.
      for (size_t i = 0; i < kBpp; ++i) row[i] = uint8_t(row[i] + above[i]);
      for (size_t i = kBpp; i < rowBytes; ++i) {
        row[i] = uint8_t(row[i] + PaethPredictor(row[i - kBpp], above[i], above[i - kBpp]));
      }
      return true;
    default:
      return false;
  }
}

// Turns the pixel size into a template constant, so each loop has a fixed distance to its left
// neighbour. The default stands for 4, as DecodeFastPng has refused 0 by then.
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t rowBytes, size_t bpp) {
  switch (bpp) {
    case 1: return UnfilterRow<1>(filter, row, above, rowBytes);
    case 2: return UnfilterRow<2>(filter, row, above, rowBytes);
    case 3: return UnfilterRow<3>(filter, row, above, rowBytes);
    default: return UnfilterRow<4>(filter, row, above, rowBytes);
  }
}

void Put(PixelOrder order, uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint8_t* out) {
  if (order == PixelOrder::kRgba) {
    out[0] = r, out[1] = g, out[2] = b, out[3] = a;
  } else {
    out[0] = a, out[1] = r, out[2] = g, out[3] = b;
  }
}

// A row of grey (kStep 1) or RGB (kStep 3) pixels without a transparent colour: every pixel
// opaque, nothing to compare, the order chosen once for the row.
template <size_t kStep>
void PutOpaqueRow(PixelOrder order, const uint8_t* row, uint32_t w, uint8_t* out) {
  constexpr size_t kG = kStep == 3 ? 1 : 0, kB = kStep == 3 ? 2 : 0;
  if (order == PixelOrder::kRgba) {
    uint32_t x = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A word a pixel: grey spread over R, G and B, or an RGB pixel read with the next one's
    // first byte (so not the row's last), the top byte then made the opaque alpha.
    const uint32_t words = kStep == 3 ? (w > 0 ? w - 1 : 0) : w;
    for (; x < words; ++x, row += kStep, out += 4) {
      const uint32_t colour = kStep == 3 ? Load32(row) : uint32_t(row[0]) * 0x010101u;
      Store32(out, colour | 0xff000000u);
    }
#endif
    for (; x < w; ++x, row += kStep, out += 4) {
      Put(PixelOrder::kRgba, row[0], row[kG], row[kB], 255, out);
    }
  } else {
    for (uint32_t x = 0; x < w; ++x, row += kStep, out += 4) {
      Put(PixelOrder::kArgb, row[0], row[kG], row[kB], 255, out);
    }
  }
}

// One unfiltered row as 4-byte pixels; false on a palette index past the palette.
bool ConvertRow(const FastPng& png, PixelOrder order, const uint8_t* row, uint8_t* out) {
  const uint32_t w = png.width;
  switch (png.colorType) {
    case 6:
      if (order == PixelOrder::kRgba) {
        std::memcpy(out, row, size_t(w) * 4);
      } else {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // R, G, B, A in memory is one word whose rotation by a byte is A, R, G, B.
        for (uint32_t x = 0; x < w; ++x, row += 4, out += 4) {
          const uint32_t rgba = Load32(row);
          Store32(out, (rgba << 8) | (rgba >> 24));
        }
#else
        for (uint32_t x = 0; x < w; ++x, row += 4, out += 4) {
          out[0] = row[3];
          out[1] = row[0];
          out[2] = row[1];
          out[3] = row[2];
        }
#endif
      }
      return true;
    case 2:
      if (!png.transparentColor) {
        PutOpaqueRow<3>(order, row, w, out);
        return true;
      }
      for (uint32_t x = 0; x < w; ++x, row += 3, out += 4) {
        const bool clear = row[0] == png.transparent[0] && row[1] == png.transparent[1] &&
                           row[2] == png.transparent[2];
        Put(order, row[0], row[1], row[2], clear ? 0 : 255, out);
      }
      return true;
    case 0:
      if (!png.transparentColor) {
        PutOpaqueRow<1>(order, row, w, out);
        return true;
      }
      for (uint32_t x = 0; x < w; ++x, ++row, out += 4) {
        const bool clear = row[0] == png.transparent[0];
        Put(order, row[0], row[0], row[0], clear ? 0 : 255, out);
      }
      return true;
    case 4:
      for (uint32_t x = 0; x < w; ++x, row += 2, out += 4) Put(order, row[0], row[0], row[0], row[1], out);
      return true;
    case 3:
      for (uint32_t x = 0; x < w; ++x, ++row, out += 4) {
        if (row[0] >= png.paletteCount) return false;
        const uint8_t* c = png.palette[row[0]];
        Put(order, c[0], c[1], c[2], c[3], out);
      }
      return true;
    default:
      return false;
  }
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor a thread, made on first use and freed when the thread ends, so threads share no
// state. Null if it could not be allocated.
libdeflate_decompressor* Decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

}  // namespace

bool ParseFastPng(const uint8_t* file, size_t length, FastPng* png) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (length < 8 || std::memcmp(file, kSignature, 8) != 0) return false;
  size_t at = 8;
  bool header = false, ended = false, palette = false, transparency = false, gamma = false,
       srgb = false;
  // IDAT chunks: none yet, in the current run, or after the run (no more may come).
  enum { kBefore, kIn, kAfter } idat = kBefore;
  const uint8_t* firstData = nullptr;
  size_t zlibLength = 0, idatCount = 0;
  while (!ended) {
    // at never passes length, so the subtraction cannot wrap. 12 bytes are the least a chunk
    // takes: length, type and CRC. A file that stops before IEND is refused here.
    if (length - at < 12) return false;
    const uint32_t dataLength = ReadBigEndian32(file + at);
    // Compared with what is left rather than added to at, so that a huge length cannot overflow
    // the sum.
    if (dataLength > 0x7fffffff || dataLength > length - at - 12) return false;
    const uint8_t* type = file + at + 4;
    const uint8_t* data = file + at + 8;
    if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3])) return false;
    // The CRC covers the type and the data but not the length field, hence the start at type and
    // the 4 extra bytes.
    if (ReadBigEndian32(data + dataLength) != libdeflate_crc32(0, type, size_t(dataLength) + 4)) {
      return false;
    }
    at += size_t(dataLength) + 12;
    if (!header) {
      // The header comes first and says what the rest must be.
      if (!Is(type, "IHDR") || dataLength != 13) return false;
      png->width = ReadBigEndian32(data);
      png->height = ReadBigEndian32(data + 4);
      png->colorType = data[9];
      if (png->width == 0 || png->height == 0 || png->width > kMaxSide || png->height > kMaxSide ||
          data[8] != 8 || ChannelsOf(png->colorType) == 0 || data[10] != 0 || data[11] != 0 ||
          data[12] != 0) {
        return false;
      }
      // A second IHDR no longer enters this branch and is refused below as an unexpected critical
      // chunk.
      header = true;
      continue;
    }
    if (Is(type, "IDAT")) {
      // IDAT chunks must be consecutive, and indexed pictures need their palette before the first
      // of them.
      if (idat == kAfter || (png->colorType == 3 && !palette)) return false;
      if (idat == kBefore) firstData = data;
      idat = kIn;
      zlibLength += dataLength;
      ++idatCount;
      continue;
    }
    // Any other chunk closes the run of IDATs. This must come before the IEND test, which takes
    // kAfter as proof that image data was seen.
    if (idat == kIn) idat = kAfter;
    if (Is(type, "IEND")) {
      if (dataLength != 0 || idat != kAfter) return false;
      ended = true;
    } else if (Is(type, "PLTE")) {
      if (png->colorType != 3 || palette || idat != kBefore || transparency || dataLength == 0 ||
          dataLength % 3 != 0 || dataLength / 3 > 256) {
        return false;
      }
      palette = true;
      png->paletteCount = uint16_t(dataLength / 3);
      for (uint32_t i = 0; i < png->paletteCount; ++i) {
        std::memcpy(png->palette[i], data + i * 3, 3);
        // Opaque until a tRNS chunk says otherwise.
        png->palette[i][3] = 255;
      }
    } else if (Is(type, "tRNS")) {
      if (transparency || idat != kBefore) return false;
      transparency = true;
      if (png->colorType == 3) {
        // tRNS may be shorter than the palette: 2 bytes for 5 colours set entries 0 and 1, and
        // entries 2 to 4 stay at 255. This is why the palette has to come first.
        if (!palette || dataLength == 0 || dataLength > png->paletteCount) return false;
        for (uint32_t i = 0; i < dataLength; ++i) png->palette[i][3] = data[i];
      } else if (png->colorType == 0 || png->colorType == 2) {
        const uint32_t samples = png->colorType == 0 ? 1 : 3;
        // Each sample is stored in two bytes whatever the bit depth, so grey takes 2 bytes and RGB
        // takes 6; the value itself is in the low one.
        if (dataLength != samples * 2) return false;
        for (uint32_t i = 0; i < samples; ++i) {
          if (data[i * 2] != 0) return false;  // out of range for 8 bits
          png->transparent[i] = data[i * 2 + 1];
        }
        png->transparentColor = true;
      } else {
        return false;
      }
    } else if (Is(type, "gAMA")) {
      // Any other gamma would be corrected to sRGB by libpng.
      if (gamma || idat != kBefore || palette ||
          dataLength != 4 || ReadBigEndian32(data) != kSrgbGamma) {
        return false;
      }
      gamma = true;
    } else if (Is(type, "sRGB")) {
      if (srgb || idat != kBefore || palette || dataLength != 1 || data[0] > 3) return false;
      srgb = true;
    } else if (Is(type, "iCCP") || Is(type, "cHRM") || (type[0] & 0x20) == 0) {
      // Colour spaces libpng weighs up, and critical chunks we do not know.
      return false;
    }
    // Any other ancillary chunk changes no pixel.
  }
  if (idatCount == 0) return false;
  png->joined.clear();
  if (idatCount == 1) {
    png->zlib = firstData;
    png->zlibLength = zlibLength;
    return true;
  }
  // Split image data is joined for the one-buffer decompressor.
  try {
    // Reserving the whole length up front means the inserts below do not reallocate, so this is
    // the one step that needs the try.
    png->joined.reserve(zlibLength);
  } catch (const std::exception&) {
    return false;
  }
  // The second walk repeats no checks, because the first has verified each length and CRC on the
  // way. It stops once the last IDAT byte is copied: chunks of 8192, 8192 and 100 bytes end it at
  // 16484.
  for (size_t chunk = 8; png->joined.size() < zlibLength;) {
    const uint32_t dataLength = ReadBigEndian32(file + chunk);
    if (Is(file + chunk + 4, "IDAT")) {
      png->joined.insert(png->joined.end(), file + chunk + 8, file + chunk + 8 + dataLength);
    }
    chunk += size_t(dataLength) + 12;
  }
  // zlib now points into png's own buffer, so a copy of png would still refer to the original's
  // bytes.
  png->zlib = png->joined.data();
  png->zlibLength = png->joined.size();
  return true;
}

bool DecodeFastPng(const FastPng& png, PixelOrder order, uint8_t* out, size_t rowBytes) {
  const size_t bpp = ChannelsOf(png.colorType);
  if (bpp == 0 || png.width == 0 || png.width > kMaxSide || png.height > kMaxSide) return false;
  const size_t lineBytes = size_t(png.width) * bpp;
  // Each row has one filter byte in front: a 3 x 2 RGB picture inflates to (9 + 1) * 2 = 20 bytes.
  // Worked out in 64 bits so that a 32-bit size_t cannot wrap before the check.
  const uint64_t expected = (uint64_t(lineBytes) + 1) * png.height;
  if (expected > uint64_t(SIZE_MAX / 2)) return false;
  libdeflate_decompressor* decompressor = Decompressor();
  if (decompressor == nullptr) return false;
  uint8_t* filtered = ScratchBuffer(size_t(expected));
  if (filtered == nullptr) return false;
  struct Release {
    // Runs on every return from here on, so a failed decode also gives an oversized buffer back.
    ~Release() { ReleaseLargeScratch(); }
  } release;
  size_t usedIn = 0, usedOut = 0;
  // Both counts must match exactly: a stream that inflates to fewer bytes, or ends before the
  // image data does, is refused.
  if (libdeflate_zlib_decompress_ex(decompressor, png.zlib, png.zlibLength, filtered,
                                    size_t(expected), &usedIn, &usedOut) != LIBDEFLATE_SUCCESS ||
      usedIn != png.zlibLength || usedOut != size_t(expected)) {
    return false;
  }
  std::unique_ptr<uint8_t[]> zeros(new (std::nothrow) uint8_t[lineBytes]());
  if (!zeros) return false;
  const uint8_t* above = zeros.get();
  for (uint32_t y = 0; y < png.height; ++y) {
    uint8_t* line = filtered + size_t(y) * (lineBytes + 1);
    if (!Unfilter(line[0], line + 1, above, lineBytes, bpp)) return false;
    // rowBytes is the distance between output rows and must be at least width * 4; bytes beyond
    // the pixels are left alone. When a later row fails, the earlier ones are already in out.
    if (!ConvertRow(png, order, line + 1, out + size_t(y) * rowBytes)) return false;
    // The restored row stays in the scratch buffer as the next row's neighbour, which works
    // because ConvertRow writes only to out.
    above = line + 1;
  }
  return true;
}

}  // namespace pngcodec
