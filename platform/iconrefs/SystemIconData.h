// The system icons' families, drawn by tools/systemicons when the project is built.
#pragma once

#include "PlatformTypes.h"

#include <cstddef>
#include <cstdint>

namespace iconrefs {

struct SystemIconData {
  OSType type;
  const uint8_t* family;  // whole 'icns' bytes
  size_t length;
};

extern const SystemIconData kSystemIconData[];
extern const size_t kSystemIconCount;

}  // namespace iconrefs
