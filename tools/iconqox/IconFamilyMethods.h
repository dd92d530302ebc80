// What iconqox knows of IconFamilyQOX as a script author does: the names of its member
// accessors and the sizes its alpha members come in.
#pragma once

#include <cstdint>
#include <string>

namespace iconqox {

// The twenty member accessors, in the order of the class's method table.
constexpr int kAccessorCount = 20;
extern const char* const kAccessorNames[kAccessorCount];

// The pixel sizes GetIconImage reads an alpha member at.
constexpr int kAlphaSizeCount = 7;
extern const int32_t kAlphaSizes[kAlphaSizeCount];

bool IsAccessorName(const std::string& name);

}  // namespace iconqox
