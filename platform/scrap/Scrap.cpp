// The Scrap Manager over the clipboard file: every call reads the file afresh, so what another
// process put there is seen at once.
#include "ScrapFile.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// Has no content; only the address of its one instance is used, as the value of the scrap
// reference.
struct OpaqueScrapRefRecord {};

// Returns the same reference for the whole process, so the other calls can recognize a valid one
// by comparing pointers. It carries no state: an old reference stays valid after the clipboard is
// cleared.
ScrapRef TheScrap() {
  static OpaqueScrapRefRecord record;
  return reinterpret_cast<ScrapRef>(&record);
}

// The result points into the given vector and is valid only while that vector lives unchanged;
// null when the type is absent.
const scrap::Flavor* FindFlavor(const std::vector<scrap::Flavor>& flavors, ScrapFlavorType type) {
  for (const scrap::Flavor& f : flavors) {
    if (f.type == type) return &f;
  }
  return nullptr;
}

}  // namespace

extern "C" {

OSStatus GetCurrentScrap(ScrapRef* scrap) {
  if (scrap == nullptr) return paramErr;
  *scrap = TheScrap();
  return noErr;
}

OSStatus ClearCurrentScrap(void) {
  try {
    // Writes a clipboard with a count of zero rather than deleting the file.
    return scrap::WriteScrap({}) ? OSStatus(noErr) : OSStatus(internalScrapErr);
  } catch (const std::exception&) {
    // Exceptions are stopped here because the callers use a C interface; in all these functions a
    // standard exception is reported as lack of memory.
    return memFullErr;
  }
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount) {
  if (scrap != TheScrap()) return noScrapErr;
  if (byteCount == nullptr) return paramErr;
  try {
    const std::vector<scrap::Flavor> flavors = scrap::ReadScrap();
    const scrap::Flavor* found = FindFlavor(flavors, flavorType);
    // Also the answer when the clipboard file is absent or unreadable, since ReadScrap then yields
    // no flavours.
    if (found == nullptr) return noTypeErr;
    *byteCount = Size(found->bytes.size());
    return noErr;
  } catch (const std::exception&) {
    return memFullErr;
  }
}

// On entry byteCount is the room at destination, on success the number of bytes copied. A null
// destination is accepted only with a room of 0.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount,
                            void* destination) {
  if (scrap != TheScrap()) return noScrapErr;
  if (byteCount == nullptr || *byteCount < 0 || (destination == nullptr && *byteCount > 0)) {
    return paramErr;
  }
  try {
    const std::vector<scrap::Flavor> flavors = scrap::ReadScrap();
    const scrap::Flavor* found = FindFlavor(flavors, flavorType);
    if (found == nullptr) return noTypeErr;
    // A short buffer is no error: for a flavour of 10 bytes, room for 4 yields 4 bytes and noErr,
    // and room for 20 yields 10. GetScrapFlavorSize gives the full size.
    const size_t count = std::min(size_t(*byteCount), found->bytes.size());
    if (count > 0) std::memcpy(destination, found->bytes.data(), count);
    *byteCount = Size(count);
    return noErr;
  } catch (const std::exception&) {
    return memFullErr;
  }
}

// Adds one flavour by reading the whole clipboard, appending and writing it all back. A type
// already present is refused, not replaced, so new content starts with ClearCurrentScrap.
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags flags,
                        Size flavorSize, const void* flavorData) {
  if (scrap != TheScrap()) return noScrapErr;
  if (flavorSize < 0 || (flavorData == nullptr && flavorSize > 0)) return paramErr;
  try {
    std::vector<scrap::Flavor> flavors = scrap::ReadScrap();
    if (FindFlavor(flavors, flavorType) != nullptr) return duplicateScrapFlavorErr;
    const uint8_t* bytes = static_cast<const uint8_t*>(flavorData);
    flavors.push_back(scrap::Flavor{flavorType, flags,
                                    std::vector<uint8_t>(bytes, bytes + flavorSize)});
    return scrap::WriteScrap(flavors) ? OSStatus(noErr) : OSStatus(internalScrapErr);
  } catch (const std::exception&) {
    return memFullErr;
  }
}

}  // extern "C"
