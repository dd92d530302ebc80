// What Icon Services knows of each member type: the layout it answers the member in.
#pragma once

#include "PlatformTypes.h"

#include <cstddef>

namespace iconservices {

enum class MemberLayout {
  kRows,       // 1-, 4- or 8-bit colour rows, answered as stored
  kMask8,      // one byte a pixel; from an image payload, its alpha
  kXRGB32,     // 4 bytes a pixel: 0, red, green, blue
  kARGB32,     // 4 bytes a pixel: alpha, red, green, blue
};

struct MemberInfo {
  OSType type;
  MemberLayout layout;
  int pixels;           // width and height (the width for the 16 x 12 mini members)
  size_t length;        // bytes of the uncompressed member
  size_t codingPrefix;  // bytes before the run-length planes ('it32' alone has 4)
};

// The layout entry of a type, or null for a type Icon Services keeps as plain bytes.
const MemberInfo* FindMemberInfo(OSType type);

}  // namespace iconservices
