// The custom icon family of a file, read without opening it as a resource file.
#include "CustomIcons.h"

#include <sys/stat.h>

#include <cstring>
#include <exception>

#include "../appledouble/Sidecar.h"
#include "ResourceFork.h"

namespace ad = platform::appledouble;

namespace platform {

// The family is set to null first and filled only on success, when the caller receives a new
// handle to own. A file without a sidecar, icon flag, fork or matching resource gives resNotFound;
// damaged data gives ioErr or mapReadErr.
OSErr CopyCustomIconFamily(const char* path, IconFamilyHandle* family) try {
  if (!path || !family) return paramErr;
  *family = nullptr;
  struct stat st;
  if (::stat(path, &st) != 0 || S_ISDIR(st.st_mode)) return fnfErr;
  ad::Bytes bytes;
  bool exists = false;
  if (const OSErr err = ad::ReadSidecarBytes(path, &bytes, &exists); err != noErr) return err;
  if (!exists) return resNotFound;
  // Spans into the sidecar's bytes: the family is copied once, into its handle.
  std::vector<ad::EntrySpan> entries;
  if (!ad::ListSidecarEntries(bytes.data(), bytes.size(), &entries)) return ioErr;
  const ad::EntrySpan *info = nullptr, *fork = nullptr;
  for (const ad::EntrySpan& e : entries) {
    if (e.id == ad::kFinderInfoEntry) info = &e;
    if (e.id == ad::kResourceForkEntry) fork = &e;
  }
  // The Finder flags are a big-endian word at bytes 8 and 9 of the entry, hence the minimum length
  // of 10 and the test of the high byte alone.
  if (!info || info->length < 10 || !fork || (bytes[info->offset + 8] & (kHasCustomIcon >> 8)) == 0)
    return resNotFound;
  const uint8_t* forkBytes = bytes.data() + fork->offset;
  // Tested before the listing, so that an empty fork counts as having no icon and not as a damaged
  // map.
  if (resources::IsEmptyFork(forkBytes, fork->length)) return resNotFound;
  std::vector<resources::ResourceSpan> resources;
  if (!resources::ListResources(forkBytes, fork->length, nullptr, &resources)) return mapReadErr;
  for (const resources::ResourceSpan& r : resources) {
    if (r.type != FourCC("icns") || r.id != kCustomIconResource) continue;
    // The spans point into bytes, which dies on return, so the data must be copied out here.
    Handle h = NewHandle(Size(r.length));
    if (!h) return memFullErr;
    if (r.length > 0) std::memcpy(*h, r.data, r.length);
    *family = h;
    return noErr;
  }
  return resNotFound;
} catch (const std::exception&) {
  return memFullErr;
}

}  // namespace platform
