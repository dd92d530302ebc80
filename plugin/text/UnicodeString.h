// Host strings built from bytes, whatever the host version: single-byte texts get their encoding
// declared (ASCII when the bytes allow it), UTF-16 and UTF-32 texts come back as UTF-8 strings.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// A new host string owned by the caller, or null: for null bytes or a length of 0, below 0 or
// above 0x7FFFFFFF (the host is then not called), or when the host cannot make it. Running out
// of memory raises "OutOfMemoryException" in the script and gives null.
REALstring REALBuildUnicodeString(const void* bytes, int64_t length, uint32_t encoding);

// UTF-32 texts up to this many bytes are turned into UTF-16 without a heap buffer on older hosts.
constexpr int64_t kUnicodeStackTextLimit = 799;
