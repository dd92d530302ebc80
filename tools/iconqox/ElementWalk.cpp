/*
 * Walks the flat run of elements in an icon family's bytes, naming each from a fixed table and
 * judging its coding from the start of its data. WalkElements checks the outer header, then steps
 * from element to element by each one's own length, asking KindOf first because CodingOf depends
 * on the kind. Each length is checked against the bytes left before the data it covers is looked
 * at. A nested family is listed as one element and not entered.
 */
#include "ElementWalk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace iconqox {
namespace {

// Four type bytes and a four-byte big-endian length. The length counts the header itself, so 8 is
// the smallest valid one.
constexpr uint32_t kHeaderBytes = 8;

// The fifth char holds the ending zero, which lets KindOf compare type as a C string.
struct KnownType {
  char type[5];
  ElementKind kind;
};

// Types this tool can name. readBy is what a script calls; members read by nothing are still
// listed so that a report shows them.
const KnownType kKnownTypes[] = {
    {"it32", {"32-bit colour", 128, 128, 32, "Thumbnail32BitData"}},
    {"t8mk", {"8-bit mask", 128, 128, 8, "Thumbnail8BitMask"}},
    {"ich#", {"1-bit icon and mask", 48, 48, 1, "Huge1BitData, Huge1BitMask"}},
    {"ich4", {"4-bit colour", 48, 48, 4, "Huge4BitData"}},
    {"ich8", {"8-bit colour", 48, 48, 8, "Huge8BitData"}},
    {"ih32", {"32-bit colour", 48, 48, 32, "Huge32BitData"}},
    {"h8mk", {"8-bit mask", 48, 48, 8, "Huge8BitMask"}},
    {"ICN#", {"1-bit icon and mask", 32, 32, 1, "Large1BitData, Large1BitMask"}},
    {"icl4", {"4-bit colour", 32, 32, 4, "Large4BitData"}},
    {"icl8", {"8-bit colour", 32, 32, 8, "Large8BitData"}},
    {"il32", {"32-bit colour", 32, 32, 32, "Large32BitData"}},
    {"l8mk", {"8-bit mask", 32, 32, 8, "Large8BitMask"}},
    {"ics#", {"1-bit icon and mask", 16, 16, 1, "Small1BitData, Small1BitMask"}},
    {"ics4", {"4-bit colour", 16, 16, 4, "Small4BitData"}},
    {"ics8", {"8-bit colour", 16, 16, 8, "Small8BitData"}},
    {"is32", {"32-bit colour", 16, 16, 32, "Small32BitData"}},
    {"s8mk", {"8-bit mask", 16, 16, 8, "Small8BitMask"}},
    {"ic04", {"32-bit with alpha", 16, 16, 32, "GetIconImage(16)"}},
    {"ic05", {"32-bit with alpha", 32, 32, 32, "GetIconImage(32)"}},
    {"ic06", {"32-bit with alpha", 48, 48, 32, "GetIconImage(48)"}},
    {"ic07", {"32-bit with alpha", 128, 128, 32, "GetIconImage(128)"}},
    {"ic08", {"32-bit with alpha", 256, 256, 32, "GetIconImage(256)"}},
    {"ic09", {"32-bit with alpha", 512, 512, 32, "GetIconImage(512)"}},
    {"ic10", {"32-bit with alpha", 1024, 1024, 32, "GetIconImage(1024)"}},
    {"icp4", {"32-bit with alpha", 16, 16, 32, nullptr}},
    {"icp5", {"32-bit with alpha", 32, 32, 32, nullptr}},
    {"icp6", {"32-bit with alpha", 64, 64, 32, nullptr}},
    {"ic11", {"32-bit with alpha, 16 at double density", 32, 32, 32, nullptr}},
    {"ic12", {"32-bit with alpha, 32 at double density", 64, 64, 32, nullptr}},
    {"ic13", {"32-bit with alpha, 128 at double density", 256, 256, 32, nullptr}},
    {"ic14", {"32-bit with alpha, 256 at double density", 512, 512, 32, nullptr}},
    {"icm#", {"1-bit icon and mask, mini", 16, 12, 1, nullptr}},
    {"icm4", {"4-bit colour, mini", 16, 12, 4, nullptr}},
    {"icm8", {"8-bit colour, mini", 16, 12, 8, nullptr}},
    {"TOC ", {"table of contents", 0, 0, 0, nullptr}},
    {"icnV", {"version number", 0, 0, 0, nullptr}},
    {"name", {"name", 0, 0, 0, nullptr}},
    {"info", {"info dictionary", 0, 0, 0, nullptr}},
    {"slct", {"nested family: selected variant", 0, 0, 0, nullptr}},
    {"sbtp", {"nested family: template", 0, 0, 0, nullptr}},
    {"\xFD\xD9\x2F\xA8", {"nested family: dark variant", 0, 0, 0, nullptr}},
};

// An unlisted type is no error: it gets width 0, which CodingOf turns into "-".
ElementKind KindOf(const std::string& type) {
  for (const KnownType& known : kKnownTypes) {
    if (type == known.type) return known.kind;
  }
  return ElementKind{"unknown", 0, 0, 0, nullptr};
}

// The size test comes first so that short or empty data is never read past its end. The length is
// passed in because a signature may contain zero bytes, where strlen would stop.
bool StartsWith(const unsigned char* data, uint32_t size, const char* prefix, size_t length) {
  return size >= length && std::memcmp(data, prefix, length) == 0;
}

std::string CodingOf(const ElementKind& kind, const unsigned char* data, uint32_t size) {
  if (kind.width == 0) return "-";
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return "PNG";
  // Two forms count: the boxed file with its signature box, and the bare codestream with its
  // opening markers.
  if (StartsWith(data, size, "\0\0\0\x0cjP  ", 8) || StartsWith(data, size, "\xFF\x4F\xFF\x51", 4)) {
    return "JPEG 2000";
  }
  if (StartsWith(data, size, "ARGB", 4)) return "ARGB";
  // The classic 32-bit members come raw (4 bytes a pixel) or run-length coded per channel.
  if (kind.depth == 32 && kind.readBy != nullptr && std::strncmp(kind.readBy, "Get", 3) != 0) {
    // For it32 the raw size is 128 * 128 * 4 = 65536 bytes; any other size is taken as run-length.
    return size == uint32_t(kind.width * kind.height * 4) ? "raw" : "run-length";
  }
  return "raw";
}

}  // namespace

// Needs four readable bytes at p. Each is widened before its shift, so a high first byte does not
// land in the sign bit of an int.
uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Text beyond four characters is ignored, and "ic" gives 0x69630000.
uint32_t TypeCode(const std::string& type) {
  unsigned char code[4] = {};  // a shorter text reads as if ended with zero bytes
  std::memcpy(code, type.data(), std::min<size_t>(type.size(), sizeof code));
  return BigEndian32(code);
}

std::string TypeText(const std::string& type) {
  bool printable = type.size() == 4;
  for (unsigned char c : type) printable = printable && c >= 0x20 && c < 0x7F;
  if (printable) return type;
  std::string text = "0x";
  char digits[3];
  // The unsigned char matters: a signed 0xFD would widen to a negative int and no longer print as
  // two digits. The dark variant's type comes out as 0xFDD92FA8.
  for (unsigned char c : type) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    text += digits;
  }
  return text;
}

bool WalkElements(const std::string& bytes, std::vector<Element>* elements, std::string* error) {
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < kHeaderBytes || std::memcmp(data, "icns", 4) != 0) {
    *error = "not an icon family file (it does not start with \"icns\")";
    return false;
  }
  const uint32_t total = BigEndian32(data + 4);
  // Bytes after total are allowed and ignored. A total of exactly 8 is a family with no elements,
  // which succeeds with an empty list.
  if (total < kHeaderBytes || total > bytes.size()) {
    *error = "cut short: its header gives " + std::to_string(total) + " bytes, the file has " +
             std::to_string(bytes.size());
    return false;
  }
  uint32_t offset = kHeaderBytes;
  while (offset < total) {
    // offset is below total here, so the subtraction cannot wrap.
    if (total - offset < kHeaderBytes) {
      *error = "element header at offset " + std::to_string(offset) + " runs past the end";
      return false;
    }
    Element element;
    element.type.assign(bytes, offset, 4);
    element.offset = offset;
    element.bytes = BigEndian32(data + offset + 4);
    // The lower bound keeps the walk moving, as a length of 0 would loop forever, and keeps the
    // data size passed to CodingOf from wrapping. Comparing with total - offset avoids the
    // overflow that offset + bytes could have, and leaves offset at or below total after the step.
    if (element.bytes < kHeaderBytes || element.bytes > total - offset) {
      *error = "element '" + TypeText(element.type) + "' at offset " + std::to_string(offset) +
               " claims " + std::to_string(element.bytes) + " bytes; " +
               std::to_string(total - offset) + " are left";
      return false;
    }
    element.kind = KindOf(element.type);
    element.coding = CodingOf(element.kind, data + offset + kHeaderBytes, element.bytes - kHeaderBytes);
    elements->push_back(element);
    offset += element.bytes;
  }
  return true;
}

}  // namespace iconqox
