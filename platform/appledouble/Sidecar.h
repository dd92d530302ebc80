// AppleDouble version 2 sidecars: the file "._name" beside "name" that holds the Finder
// information (entry 9) and the resource fork (entry 2) on volumes without forks.
//
// Reading checks every offset, length and count against the bytes; writing keeps every entry it
// does not change (extended attributes, comments, dates) byte for byte and, where it can, at its
// old offset, because the extended-attribute block inside entry 9 holds offsets from the start of
// the file. The resource fork is always written last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformTypes.h"

namespace platform::appledouble {

using Bytes = std::vector<uint8_t>;

enum : uint32_t {
  kSidecarMagic = 0x00051607,
  kSidecarVersion = 0x00020000,
  kResourceForkEntry = 2,
  kFinderInfoEntry = 9,
};

constexpr size_t kHeaderSize = 26;      // magic, version, filler, entry count
constexpr size_t kEntrySize = 12;       // id, offset, length
constexpr size_t kFinderInfoSize = 32;  // FInfo and FXInfo

struct Entry {
  uint32_t id = 0;
  uint32_t offset = 0;  // where it was read from; 0 for a new entry
  Bytes bytes;
};

struct Sidecar {
  uint8_t filler[16] = {};
  std::vector<Entry> entries;  // in the order of their offsets

  Entry* Find(uint32_t id);
  const Entry* Find(uint32_t id) const;
  // The entry with that id, added (empty) when missing.
  Entry& Get(uint32_t id);
};

// A sidecar in the platform's own layout: Finder information of 32 zero bytes padded to 0xEB0
// with an empty extended-attribute block, and an empty resource fork.
Sidecar NewSidecar();

struct EntrySpan {
  uint32_t id, offset, length;
};

// The entries of a sound sidecar in the order of their offsets, without copying them; false as
// for ParseSidecar.
bool ListSidecarEntries(const uint8_t* data, size_t size, std::vector<EntrySpan>* out);

// False for bytes that are not a sound sidecar: short header, wrong magic or version, an entry
// table past the end, entries that overlap the table or each other or run past the end, or an
// id given twice.
bool ParseSidecar(const uint8_t* data, size_t size, Sidecar* out);
// Entries in the order of their old offsets, each at its old offset when nothing before it has
// grown past it; the resource fork last.
Bytes SerializeSidecar(const Sidecar& sidecar);

// The sidecar path of a file or folder path ("/a/b" -> "/a/._b"); empty for the root.
std::string SidecarPath(const std::string& path);

// Reads the sidecar of path. noErr with *exists false when there is none; ioErr for one that
// cannot be read or does not parse; permErr when it may not be read.
OSErr ReadSidecar(const std::string& path, Sidecar* out, bool* exists);
// The same, the sidecar's bytes as they are, not parsed (ioErr only when they cannot be read).
OSErr ReadSidecarBytes(const std::string& path, Bytes* out, bool* exists);
// Replaces the sidecar of path as a whole: the bytes go to a temporary file in the same folder,
// which is synced and renamed over the old sidecar, so that the old or the new sidecar is there
// at every moment. permErr for a read-only folder or sidecar, dskFulErr when the disk or the
// size limit is full, ioErr otherwise; the old sidecar is untouched on failure.
OSErr WriteSidecar(const std::string& path, const Sidecar& sidecar);
// True when WriteSidecar could replace the sidecar (folder writable, sidecar writable or absent).
bool SidecarWritable(const std::string& path);

}  // namespace platform::appledouble

namespace platform {
// Makes the Nth following sidecar write (1 = the next one) fail with status, leaving the old
// sidecar; 0 disarms.
void FailSidecarWriteAfter(int n, OSErr status);
}  // namespace platform
