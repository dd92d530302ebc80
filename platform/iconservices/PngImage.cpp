#include "ImagePayloads.h"

#include "PngCodec.h"

#include <png.h>

#include <cstring>

namespace iconservices {
namespace {

// Files the fast reader does not take (16-bit, interlaced, corrected colour spaces, damaged
// data) are decoded by libpng, which also says what is wrong with them.
OSErr DecodeWithLibpng(const uint8_t* payload, size_t length, int pixels, uint8_t* argb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, payload, length)) {
    png_image_free(&image);
    return paramErr;
  }
  // The size is checked before any pixel is decoded, so a forged header costs nothing.
  if (image.width != png_uint_32(pixels) || image.height != png_uint_32(pixels)) {
    png_image_free(&image);
    return paramErr;
  }
  image.format = PNG_FORMAT_ARGB;
  // Releases the decoder's state whatever the outcome.
  if (!png_image_finish_read(&image, nullptr, argb, png_int_32(pixels) * 4, nullptr)) {
    return paramErr;
  }
  return noErr;
}

struct ArgbImage {
  const uint8_t* argb;
  uint32_t side;
};

void ArgbRowToRgba(void* context, uint32_t y, uint8_t* row) {
  const auto* image = static_cast<const ArgbImage*>(context);
  const uint8_t* p = image->argb + size_t(y) * image->side * 4;
  for (uint32_t x = 0; x < image->side; ++x, p += 4, row += 4) {
    row[0] = p[1];
    row[1] = p[2];
    row[2] = p[3];
    row[3] = p[0];
  }
}

}  // namespace

OSErr DecodePngImage(const uint8_t* payload, size_t length, int pixels, uint8_t* argb) {
  pngcodec::FastPng png;
  if (pngcodec::ParseFastPng(payload, length, &png)) {
    if (png.width != uint32_t(pixels) || png.height != uint32_t(pixels)) return paramErr;
    if (pngcodec::DecodeFastPng(png, pngcodec::PixelOrder::kArgb, argb, size_t(pixels) * 4)) {
      return noErr;
    }
  }
  return DecodeWithLibpng(payload, length, pixels, argb);
}

OSErr EncodePngImage(const uint8_t* argb, int pixels, std::vector<uint8_t>* png) {
  if (pixels <= 0) return paramErr;
  ArgbImage image{argb, uint32_t(pixels)};
  const uint32_t side = uint32_t(pixels);
  switch (pngcodec::EncodePng(side, side, pngcodec::Channels::kRgba, &ArgbRowToRgba, &image,
                              pngcodec::DefaultEncodeSettings(side, side), true, png)) {
    case pngcodec::EncodeResult::kEncoded:
      return noErr;
    case pngcodec::EncodeResult::kOutOfMemory:
      return memFullErr;
    case pngcodec::EncodeResult::kTooLarge:
      break;
  }
  return paramErr;
}

}  // namespace iconservices
