// The published resource file format: a 16-byte header, data from offset 256 (each resource a
// u32 length and its bytes), then the map (header copy, reserved words, attributes, the type
// list with its reference lists, the name list). Every offset, length and count is checked
// against the fork before use; reserved fields are ignored on reading and written as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformTypes.h"

namespace platform::resources {

using Bytes = std::vector<uint8_t>;

struct Resource {
  ResType type = 0;
  SInt16 id = 0;
  bool named = false;
  std::string name;  // at most 255 bytes
  UInt8 attributes = 0;
  Bytes data;
};

struct ResourceFork {
  UInt16 fileAttributes = 0;
  std::vector<Resource> resources;  // grouped by type, types in the order of the type list

  // Types in order of first appearance.
  std::vector<ResType> Types() const;
};

// Data beyond this cannot be addressed by the 24-bit offsets of the reference lists.
constexpr size_t kLargestResourceData = 0xFFFFFF;

// One resource as it lies in the fork's bytes: its name and data point into them.
struct ResourceSpan {
  ResType type = 0;
  SInt16 id = 0;
  bool named = false;
  const uint8_t* name = nullptr;
  size_t nameLength = 0;
  UInt8 attributes = 0;
  const uint8_t* data = nullptr;
  size_t length = 0;
};

// Every resource of a sound fork, in map order, without copying anything; false as for
// ParseResourceFork.
bool ListResources(const uint8_t* data, size_t size, UInt16* fileAttributes,
                   std::vector<ResourceSpan>* out);

// A fork of length 0, and the platform's 286-byte placeholder, hold no resources at all.
bool IsEmptyFork(const uint8_t* data, size_t size);
// False for a fork that is not sound: a header or map outside the fork, data and map that
// overlap, a type or reference list or a name outside the map, resource data outside the data,
// a type or a (type, id) pair given twice.
bool ParseResourceFork(const uint8_t* data, size_t size, ResourceFork* out);
// The fork's bytes; false when the data would not be addressable.
bool SerializeResourceFork(const ResourceFork& fork, Bytes* out);

}  // namespace platform::resources
