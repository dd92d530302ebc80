// The PNG coder against libpng: any bytes go to the fast reader; when it decodes them, libpng's
// simplified reader must decode them to the same pixels, and the writer's coding of those pixels
// must read back to them. The member decoder (fast reader, else libpng) must never fail where
// libpng alone succeeds.
#include <libdeflate.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImagePayloads.h"
#include "PngCodec.h"

namespace {

// Pictures larger than this are not worth a run's time.
constexpr uint32_t kMaxFuzzPixels = 256 * 256;

bool LibpngRgba(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height,
                std::vector<uint8_t>* pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    png_image_free(&image);
    return false;
  }
  if (uint64_t(image.width) * image.height > kMaxFuzzPixels) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  *width = image.width;
  *height = image.height;
  pixels->assign(PNG_IMAGE_SIZE(image), 0);
  return png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
}

struct Picture {
  const std::vector<uint8_t>* rgba;
  uint32_t width;
};

void PictureRow(void* context, uint32_t y, uint8_t* row) {
  const auto* p = static_cast<const Picture*>(context);
  std::memcpy(row, p->rgba->data() + size_t(y) * p->width * 4, size_t(p->width) * 4);
}

// The input with every whole chunk's CRC made right, so that changed chunk data reaches the
// decoder instead of stopping at the CRC.
std::vector<uint8_t> WithRightCrcs(const uint8_t* data, size_t size) {
  std::vector<uint8_t> file(data, data + size);
  for (size_t at = 8; size >= 8 && size - at >= 12;) {
    const uint32_t length = (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) |
                            (uint32_t(file[at + 2]) << 8) | file[at + 3];
    if (length > size - at - 12) break;
    const uint32_t crc = libdeflate_crc32(0, &file[at + 4], size_t(length) + 4);
    uint8_t* out = &file[at + 8 + length];
    out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8), out[3] = uint8_t(crc);
    at += size_t(length) + 12;
  }
  return file;
}

void Check(const uint8_t* data, size_t size) {
  pngcodec::FastPng png;
  if (pngcodec::ParseFastPng(data, size, &png) &&
      uint64_t(png.width) * png.height <= kMaxFuzzPixels) {
    std::vector<uint8_t> fast(size_t(png.width) * png.height * 4);
    const bool decoded = pngcodec::DecodeFastPng(png, pngcodec::PixelOrder::kRgba, fast.data(),
                                                 size_t(png.width) * 4);
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> expected;
    const bool libpng = LibpngRgba(data, size, &width, &height, &expected);
    // What the fast reader decodes, libpng decodes the same.
    if (decoded && (!libpng || width != png.width || height != png.height || fast != expected)) {
      std::abort();
    }
    if (decoded) {
      Picture picture{&fast, png.width};
      std::vector<uint8_t> coded, again;
      if (pngcodec::EncodePng(png.width, png.height, pngcodec::Channels::kRgba, &PictureRow,
                              &picture, pngcodec::DefaultEncodeSettings(png.width, png.height),
                              true, &coded) != pngcodec::EncodeResult::kEncoded ||
          !LibpngRgba(coded.data(), coded.size(), &width, &height, &again) || again != fast) {
        std::abort();
      }
    }
  }
  // Square pictures of member sizes through the member decoder: libpng's answer or better.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    const uint32_t side = (uint32_t(data[16]) << 24) | (uint32_t(data[17]) << 16) |
                          (uint32_t(data[18]) << 8) | data[19];
    if (side >= 1 && side <= 256) {
      std::vector<uint8_t> argb(size_t(side) * side * 4);
      uint32_t width = 0, height = 0;
      std::vector<uint8_t> expected;
      const bool libpng = LibpngRgba(data, size, &width, &height, &expected) && width == side &&
                          height == side;
      const OSErr status = iconservices::DecodePngImage(data, size, int(side), argb.data());
      if (libpng && status != noErr) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(data, size);
  const std::vector<uint8_t> fixed = WithRightCrcs(data, size);
  if (size > 0 && std::memcmp(fixed.data(), data, size) != 0) Check(fixed.data(), fixed.size());
  return 0;
}
