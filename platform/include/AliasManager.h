// Alias Manager: a record that names a file or folder by its absolute path.
//
// Record layout (big-endian): user type (4 bytes, 0), record size (u16), version (u16, 2),
// path length (u16), the path's UTF-8 bytes.
#pragma once

#include <string>

#include "FileManager.h"

struct AliasRecord {
  OSType userType;
  UInt16 aliasSize;
};
using AliasPtr = AliasRecord*;
using AliasHandle = AliasPtr*;

extern "C" {
// fromFile (a starting point for a relative search) is not used. fnfErr for a missing item.
OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias);
}

namespace platform {
// The path an alias record names; false for bytes that are not a sound record.
bool PathFromAliasRecord(const void* bytes, size_t size, std::string& path);
}  // namespace platform
