// The published 'icns' form: the walk over a family's elements, with every length checked.
#pragma once

#include "PlatformTypes.h"

#include <cstddef>
#include <cstdint>

#include "../fileio/BigEndian.h"

namespace iconservices {

constexpr size_t kElementHeaderSize = 8;

using platform::fileio::ReadBigEndian32;
using platform::fileio::WriteBigEndian32;

// One element; offset is where its header starts, length counts the header.
struct FamilyElement {
  OSType type;
  size_t offset;
  size_t length;
};

// Steps through the elements of family bytes. Zero bytes are an empty family. The header's total
// length bounds the walk; bytes past it are not part of the family. Once malformed data is met,
// Next answers false and status() is paramErr.
class FamilyWalker {
 public:
  FamilyWalker(const uint8_t* bytes, size_t size);
  bool Next(FamilyElement* element);
  OSErr status() const { return status_; }
  // The header's total length (0 for an empty family).
  size_t familyLength() const { return end_; }

 private:
  const uint8_t* bytes_;
  size_t end_ = 0;
  size_t position_ = 0;
  OSErr status_ = noErr;
};

// Finds the first element of the type after checking the whole family: noErr,
// noIconDataAvailableErr when the family is sound and lacks it, or paramErr.
OSErr FindFamilyElement(const uint8_t* bytes, size_t size, OSType type, FamilyElement* found);

}  // namespace iconservices
