// FSpGetFInfo and FSpSetFInfo: the first 16 bytes of the sidecar's Finder information entry.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "../appledouble/Sidecar.h"
#include "ItemPaths.h"

namespace ad = platform::appledouble;

namespace platform::files {

OSErr FilePathOfSpec(const FSSpec* spec, std::string& path) {
  if (!spec) return paramErr;
  if (!platform::PathFromFSSpec(spec, path)) return dirNFErr;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return fnfErr;
  return noErr;
}

OSErr ReadSidecarOfSpec(const FSSpec* spec, std::string& path, appledouble::Sidecar* sidecar,
                        bool* exists) {
  const OSErr err = FilePathOfSpec(spec, path);
  return err != noErr ? err : appledouble::ReadSidecar(path, sidecar, exists);
}

}  // namespace platform::files

namespace {

UInt16 Get16(const uint8_t* p) { return UInt16((p[0] << 8) | p[1]); }
UInt32 Get32(const uint8_t* p) {
  return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}
void Put16(uint8_t* p, UInt16 v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }
void Put32(uint8_t* p, UInt32 v) {
  p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

}  // namespace

extern "C" OSErr FSpGetFInfo(const FSSpec* spec, FInfo* info) try {
  std::string path;
  if (!info) return paramErr;
  ad::Sidecar sidecar;
  bool exists = false;
  OSErr err = platform::files::ReadSidecarOfSpec(spec, path, &sidecar, &exists);
  if (err != noErr) return err;
  // Short entries (compact layouts) read as if padded with zeros.
  uint8_t raw[16] = {};
  const ad::Entry* entry = exists ? sidecar.Find(ad::kFinderInfoEntry) : nullptr;
  if (entry && !entry->bytes.empty())
    std::memcpy(raw, entry->bytes.data(), std::min(entry->bytes.size(), sizeof raw));
  info->fdType = Get32(raw);
  info->fdCreator = Get32(raw + 4);
  info->fdFlags = Get16(raw + 8);
  info->fdLocation.v = SInt16(Get16(raw + 10));
  info->fdLocation.h = SInt16(Get16(raw + 12));
  info->fdFldr = SInt16(Get16(raw + 14));
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* info) try {
  std::string path;
  if (!info) return paramErr;
  ad::Sidecar sidecar;
  bool exists = false;
  OSErr err = platform::files::ReadSidecarOfSpec(spec, path, &sidecar, &exists);
  if (err != noErr) return err;
  if (!exists) sidecar = ad::NewSidecar();
  ad::Bytes& bytes = sidecar.Get(ad::kFinderInfoEntry).bytes;
  if (bytes.size() < ad::kFinderInfoSize) bytes.resize(ad::kFinderInfoSize, 0);
  uint8_t* raw = bytes.data();
  Put32(raw, info->fdType);
  Put32(raw + 4, info->fdCreator);
  Put16(raw + 8, info->fdFlags);
  Put16(raw + 10, UInt16(info->fdLocation.v));
  Put16(raw + 12, UInt16(info->fdLocation.h));
  Put16(raw + 14, UInt16(info->fdFldr));
  return ad::WriteSidecar(path, sidecar);
} catch (const std::exception&) {
  return memFullErr;
}
