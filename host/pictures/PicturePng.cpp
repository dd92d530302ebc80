#include "host/pictures/PicturePng.h"

#include <png.h>

#include <cstring>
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

bool SavePicturePng(const Picture& picture, const std::string& path, std::string* error) {
  const bool alpha = picture.hasAlpha() || picture.mask() != nullptr;
  const size_t channels = alpha ? 4 : 3;
  const int32_t w = picture.width(), h = picture.height();
  if (uint64_t(w) * uint64_t(h) * channels > kMaxPixelBytes) {
    *error = path + ": picture too large";
    return false;
  }
  std::vector<unsigned char> pixels(size_t(w) * size_t(h) * channels);
  std::vector<Rgba> row(static_cast<size_t>(w));
  unsigned char* out = pixels.data();
  for (int32_t y = 0; y < h; ++y) {
    picture.CompositedRow(0, y, w, row.data());
    for (const Rgba& p : row) {
      *out++ = p.r;
      *out++ = p.g;
      *out++ = p.b;
      if (alpha) *out++ = p.a;
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
    *error = path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace host
