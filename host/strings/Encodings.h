// Conversions between text encoding numbers, through ICU.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The ICU converter for an encoding number, or null for one the host does not know.
const char* ConverterName(uint32_t encoding);

// Converts bytes from one encoding to another. Raw bytes (0xFFFF) on either side are taken
// unchanged. Characters the target cannot hold become its substitution character. False for an
// unknown encoding or when ICU fails.
bool ConvertBytes(const std::string& bytes, uint32_t from, uint32_t to, std::string* out);

}  // namespace host
