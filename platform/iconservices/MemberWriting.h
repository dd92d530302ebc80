// A member given in the uncompressed layout of its type, coded the way other readers of icon
// files expect it: run-length planes for the 32-bit colour members, 'ARGB' planes for 'ic04'
// and 'ic05', PNG for 'ic07' to 'ic10'. Everything else is stored as given.
#pragma once

#include "PlatformTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace iconservices {

// Sets *coded to the payload to store, or leaves it empty and answers noErr when the bytes are
// to be stored as given: a member of another length than its type's, a 32-bit colour member
// whose pad bytes are not all 0 (coding would lose them), or a coding that would not read back
// as the same bytes. memFullErr when memory runs out. Throws nothing.
OSErr CodeMemberPayload(OSType type, const uint8_t* bytes, size_t length,
                        std::vector<uint8_t>* coded);

}  // namespace iconservices
