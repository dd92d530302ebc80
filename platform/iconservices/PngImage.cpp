#include "ImagePayloads.h"

#include <png.h>

#include <cstring>

namespace iconservices {

OSErr DecodePngImage(const uint8_t* payload, size_t length, int pixels, uint8_t* argb) {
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

OSErr EncodePngImage(const uint8_t* argb, int pixels, std::vector<uint8_t>* png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(pixels);
  image.height = png_uint_32(pixels);
  image.format = PNG_FORMAT_ARGB;
  // One pass into a buffer as large as the image can ever code to.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  png->resize(size);
  if (!png_image_write_to_memory(&image, png->data(), &size, 0, argb, png_int_32(pixels) * 4,
                                 nullptr)) {
    png_image_free(&image);
    return paramErr;
  }
  png->resize(size);
  return noErr;
}

}  // namespace iconservices
