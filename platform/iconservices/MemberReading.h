// A member's payload turned into the layout Icon Services answers it in.
#pragma once

#include "PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iconservices {

// Either a view of the stored payload or bytes decoded from it; bytes points at whichever.
struct MemberBytes {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  std::vector<uint8_t> decoded;
};

// noErr, paramErr for a payload that cannot be given in the type's layout, or memFullErr.
// Throws nothing.
OSErr ReadMemberPayload(OSType type, const uint8_t* payload, size_t length, MemberBytes* member);

// The member of a type out of whole family bytes (size 0 is the empty family): the statuses of
// FindFamilyElement, then those of ReadMemberPayload. Never reads outside [family, family + size).
OSErr ReadFamilyMember(const uint8_t* family, size_t size, OSType type, MemberBytes* member);

}  // namespace iconservices
