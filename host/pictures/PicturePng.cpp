#include "host/pictures/PicturePng.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

// Bytes of pixel data a PNG may make us hold: pictures are at most 32767 a side anyway.
constexpr size_t kMaxPixelBytes = size_t(256) << 20;

}  // namespace

Picture* LoadPicturePng(const std::string& path, PngAlpha alpha, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = path + ": " + image.message;
    return nullptr;
  }
  image.format = PNG_FORMAT_RGBA;
  const uint64_t bytes = uint64_t(image.width) * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767 ||
      bytes > kMaxPixelBytes) {
    png_image_free(&image);
    *error = path + ": picture too large";
    return nullptr;
  }
  std::vector<unsigned char> pixels(static_cast<size_t>(bytes));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    png_image_free(&image);
    return nullptr;
  }
  const int32_t w = int32_t(image.width), h = int32_t(image.height);
  Picture* picture = Picture::Create(w, h, alpha == PngAlpha::AlphaChannel);
  if (picture == nullptr) {
    *error = path + ": the host cannot make a picture of that size";
    return nullptr;
  }
  picture->TakeFromPlugin();
  Picture* mask = alpha == PngAlpha::Mask ? picture->Mask(true) : nullptr;
  std::vector<Rgba> row(static_cast<size_t>(w)), levels(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const unsigned char* p = &pixels[size_t(y) * size_t(w) * 4];
    for (size_t x = 0; x < size_t(w); ++x, p += 4) {
      row[x] = Rgba{p[0], p[1], p[2], alpha == PngAlpha::AlphaChannel ? p[3] : uint8_t(255)};
      const uint8_t level = uint8_t(255 - p[3]);
      levels[x] = Rgba{level, level, level, 255};
    }
    picture->WriteRow(0, y, w, row.data());
    if (mask != nullptr) mask->WriteRow(0, y, w, levels.data());
  }
  return picture;
}

namespace {

// Filter and zlib level chosen by measurement on real icons, whose large clear and flat areas
// deflate well unfiltered: against libpng's defaults (every filter tried per row, level 6)
// about 0.4 of the time and 0.9 of the bytes.
constexpr int kPngFilters = PNG_FILTER_NONE;

// The zlib level by picture size, measured on every member of the real icon files and on the
// drawn sample: up to 256 x 256 pixels level 4 takes 0.8 to 0.9 of level 5's time for 2 to 10%
// more bytes, still no more than 1.06 of libpng's defaults; lower levels save more time on real
// icons but give drawn pictures 1.1 to 1.25 of those bytes. Larger pictures keep level 5, where
// level 4 saves little (0.9 to 0.95 of the time for 5 to 9% more bytes).
int CompressionLevel(int32_t width, int32_t height) {
  return int64_t(width) * height <= 256 * 256 ? 4 : 5;
}

struct RowSource {
  const Picture* picture;
  bool alpha;
  std::vector<Rgba> row;
  std::vector<unsigned char> bytes;
};

// The picture's row y as the PNG's R, G, B (and A) bytes.
const unsigned char* PngRow(RowSource* source, int32_t y) {
  const int32_t w = source->picture->width();
  source->picture->CompositedRow(0, y, w, source->row.data());
  unsigned char* out = source->bytes.data();
  for (const Rgba& p : source->row) {
    *out++ = p.r;
    *out++ = p.g;
    *out++ = p.b;
    if (source->alpha) *out++ = p.a;
  }
  return source->bytes.data();
}

void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error != nullptr) *error = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Writes the rows to file; false with libpng's message. Only plain values live across setjmp.
bool WritePng(FILE* file, RowSource* source, std::string* message) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, message, &OnPngError, &OnPngWarning);
  if (png == nullptr) {
    *message = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (message->empty()) *message = "out of memory";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(source->picture->width()),
               png_uint_32(source->picture->height()), 8,
               source->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kPngFilters);
  png_set_compression_level(
      png, CompressionLevel(source->picture->width(), source->picture->height()));
  png_write_info(png, info);
  for (int32_t y = 0; y < source->picture->height(); ++y) {
    png_write_row(png, PngRow(source, y));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool SavePicturePng(const Picture& picture, const std::string& path, std::string* error) {
  const bool alpha = picture.hasAlpha() || picture.mask() != nullptr;
  const size_t channels = alpha ? 4 : 3;
  const int32_t w = picture.width();
  RowSource source{&picture, alpha, std::vector<Rgba>(size_t(w)),
                   std::vector<unsigned char>(size_t(w) * channels)};
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string message;
  bool ok = WritePng(file, &source, &message);
  if (std::ferror(file) && ok) {
    ok = false;
    message = std::strerror(errno);
  }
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

}  // namespace host
