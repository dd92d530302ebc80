// FSpGetFInfo and FSpSetFInfo: the first 16 bytes of the sidecar's Finder information entry.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "../appledouble/Sidecar.h"
#include "../fileio/BigEndian.h"
#include "ItemPaths.h"

namespace ad = platform::appledouble;

using platform::fileio::ReadBigEndian16;
using platform::fileio::ReadBigEndian32;
using platform::fileio::WriteBigEndian16;
using platform::fileio::WriteBigEndian32;

namespace platform::files {

// Resolves the FSSpec through the path table first, so a spec unknown there gives dirNFErr before
// the disk is asked. Any failure of stat, not just a missing item, comes back as fnfErr.
OSErr FilePathOfItem(const FSSpec* spec, std::string& path) {
  if (!spec) return paramErr;
  if (!platform::PathFromFSSpec(spec, path)) return dirNFErr;
  struct stat st;
  // stat follows symbolic links, so a link to a folder is refused as a folder and a dangling link
  // counts as missing.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return fnfErr;
  return noErr;
}

// On an error from the path step the sidecar and exists are left as the caller set them. On
// success the path stays filled in, and FSpSetFInfo needs it to write the sidecar back.
OSErr ReadSidecarOfItem(const FSSpec* spec, std::string& path, appledouble::Sidecar* sidecar,
                        bool* exists) {
  const OSErr err = FilePathOfItem(spec, path);
  return err != noErr ? err : appledouble::ReadSidecar(path, sidecar, exists);
}

}  // namespace platform::files

extern "C" OSErr FSpGetFInfo(const FSSpec* spec, FInfo* info) try {
  std::string path;
  if (!info) return paramErr;
  ad::Sidecar sidecar;
  bool exists = false;
  OSErr err = platform::files::ReadSidecarOfItem(spec, path, &sidecar, &exists);
  if (err != noErr) return err;
  // Short entries (compact layouts) read as if padded with zeros.
  uint8_t raw[16] = {};
  // No sidecar, no entry and an empty entry all leave the buffer zero, so the caller gets noErr
  // with every field 0.
  const ad::Entry* entry = exists ? sidecar.Find(ad::kFinderInfoEntry) : nullptr;
  if (entry && !entry->bytes.empty())
    std::memcpy(raw, entry->bytes.data(), std::min(entry->bytes.size(), sizeof raw));
  // Fields are stored big-endian at fixed offsets: type 0, creator 4, flags 8, vertical 10,
  // horizontal 12, folder 14. The casts restore the sign, so stored bytes FF FF read as -1.
  info->fdType = ReadBigEndian32(raw);
  info->fdCreator = ReadBigEndian32(raw + 4);
  info->fdFlags = ReadBigEndian16(raw + 8);
  info->fdLocation.v = SInt16(ReadBigEndian16(raw + 10));
  info->fdLocation.h = SInt16(ReadBigEndian16(raw + 12));
  info->fdFldr = SInt16(ReadBigEndian16(raw + 14));
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

// A read, change and write of the whole sidecar, so its other entries and the bytes after the
// first 16 of this one are carried over.
extern "C" OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* info) try {
  std::string path;
  if (!info) return paramErr;
  ad::Sidecar sidecar;
  bool exists = false;
  OSErr err = platform::files::ReadSidecarOfItem(spec, path, &sidecar, &exists);
  if (err != noErr) return err;
  if (!exists) sidecar = ad::NewSidecar();
  ad::Bytes& bytes = sidecar.Get(ad::kFinderInfoEntry).bytes;
  // Only grows the entry; a longer one keeps its tail. The raw pointer is taken afterwards because
  // resizing may move the buffer.
  if (bytes.size() < ad::kFinderInfoSize) bytes.resize(ad::kFinderInfoSize, 0);
  uint8_t* raw = bytes.data();
  WriteBigEndian32(raw, info->fdType);
  WriteBigEndian32(raw + 4, info->fdCreator);
  WriteBigEndian16(raw + 8, info->fdFlags);
  WriteBigEndian16(raw + 10, UInt16(info->fdLocation.v));
  WriteBigEndian16(raw + 12, UInt16(info->fdLocation.h));
  WriteBigEndian16(raw + 14, UInt16(info->fdFldr));
  return ad::WriteSidecar(path, sidecar);
} catch (const std::exception&) {
  return memFullErr;
}
