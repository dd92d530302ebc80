// Every icon family member the plug-in reads or writes, with its geometry: the one table that
// decoding, encoding, image selection and the accessors read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "PlatformTypes.h"

// Which bytes of a member an accessor uses. The 1-bit members hold the picture rows followed
// by as many mask rows.
enum MemberPart : uint8_t {
  kWholeMember,
  kFirstHalf,   // the picture rows of a 1-bit member
  kSecondHalf,  // its mask rows
};

// Colour table id of members decoded without one (the 32-bit members).
constexpr int16_t kNoColorTable = 0;

struct IconMember {
  const char* scriptName;  // the accessor's name; null for members without one
  OSType type;
  int32_t pixels;          // width and height
  int32_t depth;           // bits per pixel
  int32_t rowBytes;
  int32_t dataLength;      // bytes of the whole member
  int16_t colorTableId;    // for GetCTable; kNoColorTable for none
  MemberPart part;
  bool hasAlpha;           // 32-bit A, R, G, B members written from a picture and its mask
};

// The twenty members with an accessor, in the order of the class's method table.
constexpr size_t kAccessorMemberCount = 20;
extern const IconMember kAccessorMembers[kAccessorMemberCount];

// The seven 32-bit members with alpha, smallest first.
constexpr size_t kAlphaMemberCount = 7;
extern const IconMember kAlphaMembers[kAlphaMemberCount];

// The accessor row of that script name, or null.
const IconMember* FindMemberByScriptName(const char* scriptName);

// The first row of that type (for a 1-bit type, its picture-rows row), or null.
const IconMember* FindMemberByType(OSType type);

// The row of that type and part, or null.
const IconMember* FindMemberByTypeAndPart(OSType type, MemberPart part);

// The alpha member of that size, or null.
const IconMember* FindAlphaMember(int32_t pixels);

// First byte of the part of the member an accessor uses.
int32_t MemberPartOffset(const IconMember& member);
