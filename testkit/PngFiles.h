// PNG files made by libpng's own writer in every kind it writes, and libpng's simplified reading
// of any bytes: the reference the stand-ins' PNG coder is held to.
#pragma once

#include <libdeflate.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace icnstest {

using Bytes = std::vector<uint8_t>;

struct PngOptions {
  int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  int depth = 8;
  int interlace = PNG_INTERLACE_NONE;
  int filters = PNG_ALL_FILTERS;
  bool transparency = false;
  double gamma = 0;           // a gAMA chunk when not 0
  size_t idatBytes = 8192;    // libpng's zlib buffer: smaller splits the data over more IDATs
  const char* extraChunk = nullptr;  // a chunk of this type (and some bytes) after the header
};

inline void AppendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A width x height picture written by libpng's own writer, with smooth areas, edges and noise so
// that every filter gets used.
inline Bytes LibpngFile(int width, int height, const PngOptions& o) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, &AppendPngBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), o.depth, o.colorType,
               o.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, o.filters);
  png_set_compression_buffer_size(png, o.idatBytes);
  png_color palette[200];
  png_byte alphas[150];
  if (o.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < 200; ++i) palette[i] = png_color{png_byte(i), png_byte(255 - i), png_byte(i * 3)};
    png_set_PLTE(png, info, palette, o.depth == 8 ? 200 : 1 << o.depth);
  }
  if (o.transparency) {
    png_color_16 colour{};
    colour.gray = 7;
    colour.red = 7, colour.green = 14, colour.blue = 21;
    for (int i = 0; i < 150; ++i) alphas[i] = png_byte(i * 5 / 3);
    png_set_tRNS(png, info, alphas, o.colorType == PNG_COLOR_TYPE_PALETTE ? 150 : 0, &colour);
  }
  if (o.gamma != 0) png_set_gAMA(png, info, o.gamma);
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>("Comment");
  text.text = const_cast<char*>("ancillary chunks are skipped");
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  const int channels = o.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : o.colorType == PNG_COLOR_TYPE_RGB      ? 3
                       : o.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  const int bytesPerSample = o.depth == 16 ? 2 : 1;
  const size_t rowBytes = size_t(0) + (o.depth < 8 ? (size_t(width) * size_t(o.depth) + 7) / 8
                                      : size_t(width) * size_t(channels * bytesPerSample));
  std::vector<Bytes> rows(static_cast<size_t>(height), Bytes(rowBytes));
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      noise = noise * 1103515245 + 12345;
      uint8_t v = uint8_t(i < rowBytes / 3 ? y * 2 + i / 8 : i < 2 * rowBytes / 3 ? 7 * (i % 3 + 1) : noise >> 24);
      if (o.colorType == PNG_COLOR_TYPE_PALETTE && o.depth == 8) v = uint8_t(v % 200);
      rows[size_t(y)][i] = v;
    }
  }
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  if (o.extraChunk != nullptr) {
    Bytes chunk = {0, 0, 0, 4};
    chunk.insert(chunk.end(), o.extraChunk, o.extraChunk + 4);
    chunk.insert(chunk.end(), {'p', 0, 0, 0});
    const uint32_t crc = libdeflate_crc32(0, chunk.data() + 4, 8);
    chunk.insert(chunk.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    out.insert(out.begin() + 33, chunk.begin(), chunk.end());
  }
  return out;
}

// libpng's defaults for 8-bit RGB (channels 3) or RGBA (4) rows, width * channels bytes each:
// every filter tried per row, zlib's level 6. What the stand-ins' writer is measured against.
inline Bytes LibpngDefaultFile(uint32_t width, uint32_t height, int channels, const uint8_t* rows) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, &AppendPngBytes, nullptr);
  png_set_IHDR(png, info, width, height, 8, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t rowBytes = size_t(width) * size_t(channels);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rows + y * rowBytes));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libpng's simplified reader: false when it refuses the file.
inline bool LibpngPixels(const Bytes& file, bool argb, uint32_t* width, uint32_t* height, Bytes* pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    png_image_free(&image);
    return false;
  }
  image.format = argb ? PNG_FORMAT_ARGB : PNG_FORMAT_RGBA;
  *width = image.width;
  *height = image.height;
  pixels->assign(PNG_IMAGE_SIZE(image), 0);
  return png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
}

}  // namespace icnstest
