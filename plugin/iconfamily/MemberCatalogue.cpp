/*
 * Holds the geometry of the icon members as two constant tables and answers lookups in them by
 * linear search. Row sizes and data lengths are computed from side and depth when a row is built,
 * so they cannot drift apart. The lookups return pointers into these static tables, which callers
 * neither free nor change, and null when nothing matches.
 */
#include "plugin/iconfamily/MemberCatalogue.h"

#include <cstring>

namespace {

enum : int16_t {
  kBlackAndWhiteTable = 33,
  kSystem4BitTable = 68,
  kSystem8BitTable = 72,
  kGrey8BitTable = 40,
};

// A 1-bit row counts both halves in its length: 48 pixels give 48 * 1 / 8 = 6 bytes a row and 6 *
// 48 * 2 = 576 bytes in all. At 4 bits, 32 pixels give 16 bytes a row and 512 in all.
constexpr IconMember Row(const char* name, const char (&type)[5], int32_t pixels, int32_t depth,
                         int16_t table, MemberPart part = kWholeMember) {
  // Exact while the side is a multiple of 8, as in the rows below; a 1-bit side of 20 would come
  // out as 2 bytes, one too few.
  const int32_t rowBytes = pixels * depth / 8;
  const int32_t dataLength = rowBytes * pixels * (depth == 1 ? 2 : 1);
  return IconMember{name, FourCC(type), pixels, depth, rowBytes, dataLength, table, part, false};
}

// Four bytes a pixel, so "ic07" at 128 has 512 bytes a row and 65536 in all. The null name keeps
// these rows out of any search by name.
constexpr IconMember AlphaRow(const char (&type)[5], int32_t pixels) {
  return IconMember{nullptr, FourCC(type), pixels, 32, pixels * 4, pixels * pixels * 4,
                    kNoColorTable, kWholeMember, true};
}

}  // namespace

// Each 1-bit type fills two rows with equal geometry that differ in name and part.
const IconMember kAccessorMembers[kAccessorMemberCount] = {
    Row("Thumbnail32BitData", "it32", 128, 32, kNoColorTable),
    Row("Thumbnail8BitMask", "t8mk", 128, 8, kGrey8BitTable),
    Row("Huge1BitMask", "ich#", 48, 1, kBlackAndWhiteTable, kSecondHalf),
    Row("Huge1BitData", "ich#", 48, 1, kBlackAndWhiteTable, kFirstHalf),
    Row("Huge4BitData", "ich4", 48, 4, kSystem4BitTable),
    Row("Huge8BitData", "ich8", 48, 8, kSystem8BitTable),
    Row("Huge32BitData", "ih32", 48, 32, kNoColorTable),
    Row("Huge8BitMask", "h8mk", 48, 8, kGrey8BitTable),
    Row("Large1BitMask", "ICN#", 32, 1, kBlackAndWhiteTable, kSecondHalf),
    Row("Large1BitData", "ICN#", 32, 1, kBlackAndWhiteTable, kFirstHalf),
    Row("Large4BitData", "icl4", 32, 4, kSystem4BitTable),
    Row("Large8BitData", "icl8", 32, 8, kSystem8BitTable),
    Row("Large32BitData", "il32", 32, 32, kNoColorTable),
    Row("Large8BitMask", "l8mk", 32, 8, kGrey8BitTable),
    Row("Small1BitMask", "ics#", 16, 1, kBlackAndWhiteTable, kSecondHalf),
    Row("Small1BitData", "ics#", 16, 1, kBlackAndWhiteTable, kFirstHalf),
    Row("Small4BitData", "ics4", 16, 4, kSystem4BitTable),
    Row("Small8BitData", "ics8", 16, 8, kSystem8BitTable),
    Row("Small32BitData", "is32", 16, 32, kNoColorTable),
    Row("Small8BitMask", "s8mk", 16, 8, kGrey8BitTable),
};

const IconMember kAlphaMembers[kAlphaMemberCount] = {
    AlphaRow("ic04", 16),  AlphaRow("ic05", 32),  AlphaRow("ic06", 48),
    AlphaRow("ic07", 128), AlphaRow("ic08", 256), AlphaRow("ic09", 512),
    AlphaRow("ic10", 1024),
};

// Exact, case-sensitive match over the accessor rows alone; the alpha rows have null names, which
// strcmp cannot take.
const IconMember* FindMemberByScriptName(const char* scriptName) {
  if (scriptName == nullptr) return nullptr;
  for (const IconMember& member : kAccessorMembers) {
    if (std::strcmp(member.scriptName, scriptName) == 0) return &member;
  }
  return nullptr;
}

const IconMember* FindMemberByType(OSType type) {
  for (const IconMember& member : kAccessorMembers) {
    // For "ich#" the mask row comes first in the table; skipping second halves makes the search
    // return Huge1BitData.
    if (member.type == type && member.part != kSecondHalf) return &member;
  }
  for (const IconMember& member : kAlphaMembers) {
    if (member.type == type) return &member;
  }
  return nullptr;
}

// The part must match exactly, so a 1-bit type asked for with kWholeMember finds nothing.
const IconMember* FindMemberByTypeAndPart(OSType type, MemberPart part) {
  for (const IconMember& member : kAccessorMembers) {
    if (member.type == type && member.part == part) return &member;
  }
  for (const IconMember& member : kAlphaMembers) {
    if (member.type == type && member.part == part) return &member;
  }
  return nullptr;
}

// There is no rounding to a neighbour: 128 finds "ic07", 64 gives null.
const IconMember* FindAlphaMember(int32_t pixels) {
  for (const IconMember& member : kAlphaMembers) {
    if (member.pixels == pixels) return &member;
  }
  return nullptr;
}

// For Huge1BitMask this is 6 * 48 = 288, the middle of its 576 bytes.
int32_t MemberPartOffset(const IconMember& member) {
  return member.part == kSecondHalf ? member.rowBytes * member.pixels : 0;
}
