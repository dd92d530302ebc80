// PNG files in and out of host pictures, for tests and tools.
#pragma once

#include <string>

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

}  // namespace host
