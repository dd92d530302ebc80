// PNG files in and out of host pictures, for tests and tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/pictures/Picture.h"

namespace host {

// What a PNG's alpha becomes in the loaded picture.
enum class PngAlpha { AlphaChannel, Mask, Drop };

// A new picture in the active host's store; its one reference belongs to the caller's host
// code (release it with HostRelease). Null with *error set when the file cannot be read.
Picture* LoadPicturePng(const std::string& path, PngAlpha alpha, std::string* error);

// Writes the picture as 8-bit RGBA with its mask or alpha channel merged into the PNG's alpha,
// or as RGB when it has neither.
bool SavePicturePng(const Picture& picture, const std::string& path, std::string* error);

// A picture's rows as SavePicturePng codes them (RGBA, or RGB, each row behind a byte for its
// filter), taken at once: they hold nothing of the host, so coding and writing them may wait,
// or run on another thread.
struct PngRows {
  uint32_t width = 0, height = 0;
  bool alpha = false;
  std::vector<uint8_t> bytes;
};
bool CapturePngRows(const Picture& picture, const std::string& path, PngRows* rows,
                    std::string* error);
// The same file SavePicturePng writes of the picture the rows were taken from. The rows are
// coded in place and used up.
bool SavePngRows(PngRows* rows, const std::string& path, std::string* error);

}  // namespace host
