// A member's payload turned into the layout Icon Services answers it in.
#pragma once

#include "PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace iconservices {

// Either a view of the stored payload or bytes decoded from it; bytes points at whichever.
// Bytes decoded from a payload, taken from malloc with one byte to spare, as a handle's
// storage is, so that the handle answered can take them over instead of a copy.
class DecodedBytes {
 public:
  DecodedBytes() = default;
  ~DecodedBytes() { std::free(data_); }
  DecodedBytes(const DecodedBytes&) = delete;
  DecodedBytes& operator=(const DecodedBytes&) = delete;
  // length new bytes, cleared only when asked (a decoder that writes every byte needs no
  // clearing); false when out of memory.
  bool Allocate(size_t length, bool clear) {
    Clear();
    if (length == SIZE_MAX) return false;
    data_ = static_cast<uint8_t*>(clear ? std::calloc(length + 1, 1) : std::malloc(length + 1));
    if (data_ == nullptr) return false;
    size_ = length;
    return true;
  }
  void Clear() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
  }
  // The bytes for a new owner, who frees them; this is left empty.
  uint8_t* Release() {
    uint8_t* bytes = data_;
    data_ = nullptr;
    size_ = 0;
    return bytes;
  }
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

struct MemberBytes {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  DecodedBytes decoded;
};

// noErr, paramErr for a payload that cannot be given in the type's layout, or memFullErr.
// Throws nothing.
OSErr ReadMemberPayload(OSType type, const uint8_t* payload, size_t length, MemberBytes* member);

// The member of a type out of whole family bytes (size 0 is the empty family): the statuses of
// FindFamilyElement, then those of ReadMemberPayload. Never reads outside [family, family + size).
OSErr ReadFamilyMember(const uint8_t* family, size_t size, OSType type, MemberBytes* member);

}  // namespace iconservices
