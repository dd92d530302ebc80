#include "host/pictures/PicturePng.h"

#include <png.h>

#include "platform/png/PngCodec.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

static_assert(sizeof(Rgba) == 4 && offsetof(Rgba, r) == 0 && offsetof(Rgba, g) == 1 &&
                  offsetof(Rgba, b) == 2 && offsetof(Rgba, a) == 3,
              "a row of Rgba is the PNG's RGBA bytes");

// The alpha byte of an RGBA pixel read as one word, full.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr uint32_t kOpaqueAlpha = 0x000000ffu;
#else
constexpr uint32_t kOpaqueAlpha = 0xff000000u;
#endif

// Bytes of pixel data a PNG may make us hold: pictures are at most 32767 a side anyway.
constexpr size_t kMaxPixelBytes = size_t(256) << 20;

// Largest PNG file read into memory for the fast reader; larger ones go to libpng from the file.
constexpr long kMaxInMemoryFile = long(64) << 20;

// The file's bytes, or false (the file is then left to libpng, which reports why it fails).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  // ftell gives -1 when it fails, so size > 0 turns away that case and the empty file together.
  // The chain stops at the first failure, and nothing is read unless the file could be wound back
  // to its start.
  ok = ok && size > 0 && size <= kMaxInMemoryFile && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    // The exception is caught here so that the fclose below is reached even when there is no
    // memory for the bytes.
    try {
      bytes->resize(size_t(size));
      ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    } catch (const std::exception&) {
      ok = false;
    }
  }
  std::fclose(file);
  return ok;
}

// Both limits apply: 8192 x 8192 needs exactly 268435456 bytes and passes, while a picture 32767
// wide may have at most 2048 rows. Callers rely on the result to convert the sizes to int32_t and
// to index a buffer that is not empty.
bool SizeAllowed(uint32_t width, uint32_t height) {
  return width != 0 && height != 0 && width <= 32767 && height <= 32767 &&
         uint64_t(width) * height * 4 <= kMaxPixelBytes;
}

// RGBA pixels of the file, by the fast reader when it takes the file, else by libpng.
bool DecodeRgba(const std::string& path, std::vector<unsigned char>* pixels, uint32_t* width,
                uint32_t* height, std::string* error) {
  std::vector<uint8_t> file;
  const bool inMemory = ReadWholeFile(path, &file);
  if (inMemory) {
    pngcodec::FastPng png;
    if (pngcodec::ParseFastPng(file.data(), file.size(), &png)) {
      // The sizes come from the file itself, so they are checked before any memory is taken for
      // them.
      if (!SizeAllowed(png.width, png.height)) {
        *error = path + ": picture too large";
        return false;
      }
      try {
        pixels->resize(size_t(png.width) * png.height * 4);
      } catch (const std::exception&) {
        *error = path + ": out of memory";
        return false;
      }
      // When this fails, control drops out of the block and libpng starts afresh from the same
      // bytes, sizing and filling pixels again. *width and *height are set only on success.
      if (pngcodec::DecodeFastPng(png, pngcodec::PixelOrder::kRgba, pixels->data(),
                                  size_t(png.width) * 4)) {
        *width = png.width;
        *height = png.height;
        return true;
      }
    }
  }
  png_image image;
  // libpng's simplified interface wants the structure zeroed and its version set before reading
  // begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const bool begun = inMemory
                         ? png_image_begin_read_from_memory(&image, file.data(), file.size())
                         : png_image_begin_read_from_file(&image, path.c_str());
  if (!begun) {
    *error = path + ": " + image.message;
    return false;
  }
  // Asking for this format makes libpng convert palette, grey and 16-bit images, so the rest sees
  // 4 bytes a pixel whatever the file holds.
  image.format = PNG_FORMAT_RGBA;
  if (!SizeAllowed(image.width, image.height)) {
    // Reading has begun but will not be finished, so what libpng holds for the image must be freed
    // here.
    png_image_free(&image);
    *error = path + ": picture too large";
    return false;
  }
  pixels->resize(size_t(image.width) * image.height * 4);
  // A row stride of 0 means rows packed without gaps, here width * 4 bytes each, which is how
  // LoadPicturePng steps through them.
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  *width = image.width;
  *height = image.height;
  return true;
}

}  // namespace

Picture* LoadPicturePng(const std::string& path, PngAlpha alpha, std::string* error) {
  std::vector<unsigned char> pixels;
  uint32_t width = 0, height = 0;
  if (!DecodeRgba(path, &pixels, &width, &height, error)) return nullptr;
  const int32_t w = int32_t(width), h = int32_t(height);
  Picture* picture = Picture::Create(w, h, alpha == PngAlpha::AlphaChannel);
  if (picture == nullptr) {
    *error = path + ": the host cannot make a picture of that size";
    return nullptr;
  }
  picture->TakeFromPlugin();
  Picture* mask = alpha == PngAlpha::Mask ? picture->Mask(true) : nullptr;
  const size_t columns = static_cast<size_t>(w);
  std::vector<Rgba> row(columns), levels(mask != nullptr ? columns : 0);
  unsigned char* rowBytes = reinterpret_cast<unsigned char*>(row.data());
  for (int32_t y = 0; y < h; ++y) {
    const unsigned char* p = &pixels[size_t(y) * columns * 4];
    if (alpha == PngAlpha::AlphaChannel) {
      std::memcpy(rowBytes, p, columns * 4);
    } else {
      // Opaque: each pixel's colour with its alpha byte set, a word at a time.
      for (size_t x = 0; x < columns * 4; x += 4) {
        uint32_t word;
        std::memcpy(&word, p + x, 4);
        word |= kOpaqueAlpha;
        std::memcpy(rowBytes + x, &word, 4);
      }
    }
    picture->WriteRow(0, y, w, row.data());
    if (mask != nullptr) {
      for (size_t x = 0; x < columns; ++x) {
        const uint8_t level = uint8_t(255 - p[x * 4 + 3]);
        levels[x] = Rgba{level, level, level, 255};
      }
      mask->WriteRow(0, y, w, levels.data());
    }
  }
  return picture;
}

namespace {

// What PngRow needs between calls, passed through the encoder's context pointer. The row is a work
// buffer of exactly the picture's width, used again for each y, and the picture is borrowed for
// the length of the encoding.
struct RowSource {
  const Picture* picture;
  bool alpha;
  std::vector<Rgba> row;
};

// The picture's row y as the PNG's R, G, B (and A) bytes.
void PngRow(void* context, uint32_t y, uint8_t* out) {
  auto* source = static_cast<RowSource*>(context);
  const int32_t w = source->picture->width();
  Rgba* row = source->row.data();
  source->picture->CompositedRow(0, int32_t(y), w, row);
  // RGBA is the row's own byte order. The count and the row pointer are locals: a store through
  // out, a byte pointer, could otherwise change the source's fields for all the compiler knows.
  const size_t n = source->row.size();
  if (source->alpha) {
    std::memcpy(out, row, n * sizeof(Rgba));
    return;
  }
  for (size_t i = 0; i < n; ++i, out += 3) {
    out[0] = row[i].r;
    out[1] = row[i].g;
    out[2] = row[i].b;
  }
}

}  // namespace

namespace {

// The file written whole, or removed: a failed save leaves no partial PNG behind.
bool WriteWholeFile(const std::vector<uint8_t>& png, const std::string& path, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string message;
  bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (!ok) message = std::strerror(errno);
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    message = std::strerror(errno);
  }
  if (!ok) {
    std::remove(path.c_str());
    *error = path + ": " + message;
  }
  return ok;
}

bool Coded(pngcodec::EncodeResult coded, const std::string& path, std::string* error) {
  if (coded == pngcodec::EncodeResult::kEncoded) return true;
  *error = path + (coded == pngcodec::EncodeResult::kTooLarge ? ": picture too large for PNG"
                                                              : ": out of memory");
  return false;
}

// Codes rows (from rows(context, y, out)) and writes the file.
bool EncodeAndWrite(uint32_t width, uint32_t height, bool alpha, pngcodec::RowSource rows,
                    void* context, const std::string& path, std::string* error) {
  std::vector<uint8_t> png;
  pngcodec::EncodeResult coded = pngcodec::EncodeResult::kOutOfMemory;
  try {
    coded = pngcodec::EncodePng(width, height,
                                alpha ? pngcodec::Channels::kRgba : pngcodec::Channels::kRgb,
                                rows, context, pngcodec::DefaultEncodeSettings(width, height),
                                false, &png);
  } catch (const std::exception&) {
    coded = pngcodec::EncodeResult::kOutOfMemory;
  }
  return Coded(coded, path, error) && WriteWholeFile(png, path, error);
}

bool HasPngAlpha(const Picture& picture) {
  return picture.hasAlpha() || picture.mask() != nullptr;
}

}  // namespace

bool SavePicturePng(const Picture& picture, const std::string& path, std::string* error) {
  const bool alpha = HasPngAlpha(picture);
  const int32_t w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) {
    *error = path + ": an empty picture cannot be saved as PNG";
    return false;
  }
  try {
    RowSource source{&picture, alpha, std::vector<Rgba>(size_t(w))};
    return EncodeAndWrite(uint32_t(w), uint32_t(h), alpha, &PngRow, &source, path, error);
  } catch (const std::bad_alloc&) {
    *error = path + ": out of memory";
    return false;
  }
}

bool CapturePngRows(const Picture& picture, const std::string& path, PngRows* rows,
                    std::string* error) {
  const bool alpha = HasPngAlpha(picture);
  const int32_t w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) {
    *error = path + ": an empty picture cannot be saved as PNG";
    return false;
  }
  const pngcodec::Channels channels = alpha ? pngcodec::Channels::kRgba : pngcodec::Channels::kRgb;
  const uint64_t size = pngcodec::LaidOutRowsSize(uint32_t(w), uint32_t(h), channels);
  if (size > kMaxPixelBytes) {
    *error = path + ": picture too large for PNG";
    return false;
  }
  const size_t stride = size_t(w) * size_t(channels) + 1;
  try {
    rows->bytes.resize(size_t(size));
    RowSource source{&picture, alpha, std::vector<Rgba>(size_t(w))};
    for (int32_t y = 0; y < h; ++y) PngRow(&source, uint32_t(y), &rows->bytes[size_t(y) * stride + 1]);
  } catch (const std::bad_alloc&) {
    *error = path + ": out of memory";
    return false;
  }
  rows->width = uint32_t(w);
  rows->height = uint32_t(h);
  rows->alpha = alpha;
  return true;
}

bool SavePngRows(PngRows* rows, const std::string& path, std::string* error) {
  std::vector<uint8_t> png;
  pngcodec::EncodeResult coded = pngcodec::EncodeResult::kOutOfMemory;
  try {
    coded = pngcodec::EncodeLaidOutRows(
        rows->width, rows->height, rows->alpha ? pngcodec::Channels::kRgba : pngcodec::Channels::kRgb,
        rows->bytes.data(), rows->bytes.size(),
        pngcodec::DefaultEncodeSettings(rows->width, rows->height), false, &png);
  } catch (const std::exception&) {
    coded = pngcodec::EncodeResult::kOutOfMemory;
  }
  // The rows are filtered now: they are no picture any more.
  *rows = PngRows();
  return Coded(coded, path, error) && WriteWholeFile(png, path, error);
}

}  // namespace host
