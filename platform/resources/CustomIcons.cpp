// The custom icon family of a file, read without opening it as a resource file.
#include "CustomIcons.h"

#include <sys/stat.h>

#include <cstring>
#include <exception>

#include "../appledouble/Sidecar.h"
#include "ResourceFork.h"

namespace ad = platform::appledouble;

namespace platform {

OSErr CopyCustomIconFamily(const char* path, IconFamilyHandle* family) try {
  if (!path || !family) return paramErr;
  *family = nullptr;
  struct stat st;
  if (::stat(path, &st) != 0 || S_ISDIR(st.st_mode)) return fnfErr;
  ad::Sidecar sidecar;
  bool exists = false;
  if (const OSErr err = ad::ReadSidecar(path, &sidecar, &exists); err != noErr) return err;
  const ad::Entry* info = exists ? sidecar.Find(ad::kFinderInfoEntry) : nullptr;
  const ad::Entry* fork = exists ? sidecar.Find(ad::kResourceForkEntry) : nullptr;
  if (!info || info->bytes.size() < 10 || !fork || (info->bytes[8] & (kHasCustomIcon >> 8)) == 0)
    return resNotFound;
  if (resources::IsEmptyFork(fork->bytes.data(), fork->bytes.size())) return resNotFound;
  resources::ResourceFork parsed;
  if (!resources::ParseResourceFork(fork->bytes.data(), fork->bytes.size(), &parsed))
    return mapReadErr;
  for (const resources::Resource& r : parsed.resources) {
    if (r.type != FourCC("icns") || r.id != kCustomIconResource) continue;
    Handle h = NewHandle(Size(r.data.size()));
    if (!h) return memFullErr;
    if (!r.data.empty()) std::memcpy(*h, r.data.data(), r.data.size());
    *family = reinterpret_cast<IconFamilyHandle>(h);
    return noErr;
  }
  return resNotFound;
} catch (const std::exception&) {
  return memFullErr;
}

}  // namespace platform
