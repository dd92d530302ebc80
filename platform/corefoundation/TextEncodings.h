// Text in the platform's encodings to and from UTF-16 units, through ICU.
#pragma once

#include <cstddef>
#include <string>

#include "CoreFoundation.h"

namespace platform::cf {

// The width in bytes of one code unit of the encoding (1, 2 or 4), or 0 for an encoding the
// stand-in does not know.
size_t EncodingUnitWidth(CFStringEncoding encoding);

// The length in bytes of a C string of the encoding: up to its first zero unit.
size_t CStringLength(const char* text, CFStringEncoding encoding);

// Decodes bytes of the encoding; false for an unknown encoding or bytes that are not valid text
// of it (no character is replaced).
bool DecodeText(const char* bytes, size_t length, CFStringEncoding encoding, std::u16string& out);

// Encodes units in the encoding; false for an unknown encoding or a character it cannot hold.
bool EncodeText(const std::u16string& units, CFStringEncoding encoding, std::string& out);

}  // namespace platform::cf
