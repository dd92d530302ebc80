// The system icons, drawn from shapes at any size: document, folder, application and the
// documents of a few common types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace systemicons {

struct Art {
  int size = 0;
  std::vector<uint8_t> argb;  // size * size pixels of straight alpha, red, green, blue
};

struct IconDesign {
  const char* type;  // four characters
  Art (*draw)(int size);
};

const std::vector<IconDesign>& Designs();

}  // namespace systemicons
