// Basic types and status codes of the platform, as the plug-in sees them.
#pragma once

#include <cstdint>

using UInt8 = uint8_t;
using SInt8 = int8_t;
using UInt16 = uint16_t;
using SInt16 = int16_t;
using UInt32 = uint32_t;
using SInt32 = int32_t;
using Boolean = unsigned char;
using OSErr = int16_t;
using OSStatus = int32_t;
using OSType = uint32_t;
using ResType = uint32_t;
using Size = long;  // 32 bits on the i386 target
using Ptr = char*;
using Handle = char**;

// QuickDraw coordinates: vertical first, y downwards.
struct Point {
  int16_t v, h;
};

struct Rect {
  int16_t top, left, bottom, right;
};

struct RGBColor {
  uint16_t red, green, blue;
};

// Four-character code with the first character in the most significant byte.
constexpr OSType FourCC(const char (&code)[5]) {
  return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16) |
         (OSType(uint8_t(code[2])) << 8) | OSType(uint8_t(code[3]));
}

enum : OSErr {
  noErr = 0,
  paramErr = -50,
  fnfErr = -43,
  memFullErr = -108,
  nilHandleErr = -109,
  memWZErr = -111,
  memLockedErr = -117,
  noIconDataAvailableErr = -2582,
};

static_assert(sizeof(Size) == 4, "the platform is 32-bit");
