// The elements of an icon family file, walked from its bytes for reporting only: type, where
// it lies, what it is and how its data is coded. Pictures are never decoded here; the commands
// read them through the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iconqox {

struct ElementKind {
  const char* what;      // "32-bit colour", "8-bit mask", ...
  int32_t width = 0;     // 0 when the element is no picture
  int32_t height = 0;
  int32_t depth = 0;
  const char* readBy;    // the script methods that read it, or null when none does
};

struct Element {
  std::string type;      // four bytes as in the file
  uint32_t offset = 0;   // of the element's header in the file
  uint32_t bytes = 0;    // header included
  ElementKind kind;
  std::string coding;    // raw, run-length, ARGB, PNG, JPEG 2000, or "-" for no picture
};

// The elements in file order. False with a reason when the bytes are no icon family or an
// element runs past the end the header gives (the elements before it are kept).
bool WalkElements(const std::string& bytes, std::vector<Element>* elements, std::string* error);

// The four bytes at p as one number, the first the highest.
uint32_t BigEndian32(const unsigned char* p);

// The type as text: its four characters, or 0x and eight hex digits when any is not printable.
std::string TypeText(const std::string& type);
// The first four characters of type as one code, the first in the highest byte; a shorter
// type is taken as ending in zero bytes.
uint32_t TypeCode(const std::string& type);

}  // namespace iconqox
