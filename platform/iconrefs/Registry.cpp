// The registry of icons by creator and type, with the system icons registered under 'macs' on
// first use, and the look-ups by type, extension and MIME type.
#include "IconRefRecords.h"
#include "SystemIconData.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace iconrefs {
namespace {

// Each entry holds one owner of its icon, so whoever removes or replaces an entry must release
// that owner. Creator and type together are the key, and a key appears at most once.
struct Registration {
  OSType creator;
  OSType type;
  IconRef icon;  // the registry's owner
};

std::vector<Registration>& Registry() {
  // Never destroyed: the icons it keeps stay reachable until the process is gone, instead of
  // being orphaned (and reported as leaked) when static objects go at exit.
  static auto* registry = new std::vector<Registration>;
  return *registry;
}

// Made once; a system icon that cannot be had is looked for again next time.
void RegisterSystemIcons() {
  static bool done = false;
  if (done) return;
  bool complete = true;
  for (size_t i = 0; i < kSystemIconCount; ++i) {
    const SystemIconData& data = kSystemIconData[i];
    // After an incomplete pass some icons are already in the registry; without this test the next
    // pass would add them a second time.
    const bool have = std::any_of(Registry().begin(), Registry().end(), [&](const Registration& r) {
      return r.creator == kSystemIconsCreator && r.type == data.type;
    });
    if (have) continue;
    IconRef icon = NewFamilyIcon(data.family, data.length, true);
    if (icon == nullptr) {
      complete = false;
      continue;
    }
    try {
      Registry().push_back({kSystemIconsCreator, data.type, icon});
    } catch (...) {
      // The vector did not take the entry, so the new icon's owner is given back here.
      Release(icon);
      complete = false;
    }
  }
  done = complete;
}

// The answer points into the vector, so it holds only until an entry is added or erased.
Registration* Find(OSType creator, OSType type) {
  for (Registration& r : Registry()) {
    if (r.creator == creator && r.type == type) return &r;
  }
  return nullptr;
}

struct NameToType {
  const char* name;
  OSType type;
};

// Names must be lower case and without a dot, since TypeOfName lowers only the name it is asked
// for and compares whole strings.
constexpr NameToType kExtensions[] = {
    {"txt", kTextFileIcon},   {"text", kTextFileIcon},  {"md", kTextFileIcon},
    {"png", kImageFileIcon},  {"gif", kImageFileIcon},  {"tif", kImageFileIcon},
    {"tiff", kImageFileIcon}, {"bmp", kImageFileIcon},  {"jpg", kPhotoFileIcon},
    {"jpeg", kPhotoFileIcon}, {"icns", kIconFileIcon},  {"zip", kArchiveFileIcon},
    {"gz", kArchiveFileIcon}, {"tgz", kArchiveFileIcon}, {"app", kGenericApplicationIcon},
};

constexpr NameToType kMimeTypes[] = {
    {"text/plain", kTextFileIcon},       {"image/png", kImageFileIcon},
    {"image/gif", kImageFileIcon},       {"image/tiff", kImageFileIcon},
    {"image/bmp", kImageFileIcon},       {"image/jpeg", kPhotoFileIcon},
    {"image/x-icns", kIconFileIcon},     {"application/zip", kArchiveFileIcon},
    {"application/gzip", kArchiveFileIcon},
};

// Takes the name by value to lower it in place, so "PNG" finds "png". The answer 0 means no match,
// and FindIcon looks up no system icon for it. The cast to unsigned char is needed because tolower
// is undefined for negative values other than EOF.
OSType TypeOfName(const NameToType* table, size_t count, std::string name) {
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < count; ++i) {
    if (name == table[i].name) return table[i].type;
  }
  return 0;
}

// The icon of creator and type, else the system icon of the type; null for neither.
IconRef FindIcon(OSType creator, OSType type) {
  RegisterSystemIcons();
  if (Registration* r = Find(creator, type)) return r->icon;
  if (type != 0) {
    if (Registration* r = Find(kSystemIconsCreator, type)) return r->icon;
  }
  return nullptr;
}

// Turns a look-up's result into the caller's reference. Null falls back to the generic document
// icon, so an unknown type is no error. The caller gets an owner of its own, apart from the
// registry's, and *out is written only once that has succeeded.
OSErr Answer(IconRef icon, IconRef* out) {
  if (icon == nullptr) icon = FindIcon(kSystemIconsCreator, kGenericDocumentIcon);
  if (icon == nullptr) return memFullErr;  // the system icons could not be made
  const OSErr status = Acquire(icon);
  if (status == noErr) *out = icon;
  return status;
}

// The length counts UTF-16 units, each needing at most three bytes in UTF-8, so four per unit and
// the terminator are enough: 3 units get 13 bytes. A string that is empty, longer than 1024 units
// or not convertible gives an empty result, which the callers treat as not given.
std::string Utf8(CFStringRef string) {
  const CFIndex length = CFStringGetLength(string);
  if (length <= 0 || length > 1024) return std::string();
  std::vector<char> buffer(size_t(length) * 4 + 1);
  if (!CFStringGetCString(string, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingUTF8)) {
    return std::string();
  }
  return buffer.data();
}

}  // namespace

OSType TypeOfExtension(const std::string& extension) {
  return TypeOfName(kExtensions, std::size(kExtensions), extension);
}

// The extension counts only when creator and type find nothing, not even a system icon of that
// type. Its type is looked up under creator 0, so an icon registered there comes before the system
// one.
OSErr IconOfType(OSType creator, OSType type, const std::string& extension, IconRef* out) {
  IconRef icon = FindIcon(creator, type);
  if (icon == nullptr && !extension.empty()) icon = FindIcon(0, TypeOfExtension(extension));
  return Answer(icon, out);
}

long RegistryOwners() { return long(Registry().size()); }

}  // namespace iconrefs

using namespace iconrefs;

extern "C" {

// The first argument has no influence on the answer.
OSErr GetIconRef(SInt16, OSType creator, OSType iconType, IconRef* theIconRef) {
  platform::IconRefCalls().lastCreator = creator;
  platform::IconRefCalls().lastType = iconType;
  if (theIconRef == nullptr) return paramErr;
  return Answer(FindIcon(creator, iconType), theIconRef);
}

OSErr GetIconRefFromTypeInfo(OSType creator, OSType iconType, CFStringRef extension,
                             CFStringRef mimeType, IconServicesUsageFlags, IconRef* iconRef) {
  platform::IconRefCalls().lastCreator = creator;
  platform::IconRefCalls().lastType = iconType;
  const std::string ext = extension != nullptr ? Utf8(extension) : std::string();
  const std::string mime = mimeType != nullptr ? Utf8(mimeType) : std::string();
  platform::IconRefCalls().lastExtension = ext;
  platform::IconRefCalls().lastExtensionGiven = extension != nullptr;
  platform::IconRefCalls().lastMimeType = mime;
  platform::IconRefCalls().lastMimeTypeGiven = mimeType != nullptr;
  if (iconRef == nullptr) return paramErr;
  // The order decides: type, then extension, then MIME type, each tried only if the one before
  // found nothing. With an unknown type, "jpg" and "image/png", the extension wins and the photo
  // icon is answered.
  IconRef icon = FindIcon(creator, iconType);
  if (icon == nullptr && !ext.empty()) icon = FindIcon(0, TypeOfExtension(ext));
  if (icon == nullptr && !mime.empty()) {
    icon = FindIcon(0, TypeOfName(kMimeTypes, std::size(kMimeTypes), mime));
  }
  return Answer(icon, iconRef);
}

// On success the new icon has two owners, the registry's and the caller's, and each is released
// separately.
OSErr RegisterIconRefFromIconFamily(OSType creator, OSType iconType, IconFamilyHandle iconFamily,
                                    IconRef* theIconRef) {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  if (theIconRef == nullptr || !HandleBytes(iconFamily, &bytes, &length)) return paramErr;
  // This may add entries and so move the vector; it has to come before Find, whose pointer is used
  // below.
  RegisterSystemIcons();
  IconRef icon = NewFamilyIcon(bytes, length, false);
  if (icon == nullptr) return memFullErr;
  Registration* existing = Find(creator, iconType);
  if (existing != nullptr) {
    // Only the registry's owner of the old icon goes; owners handed out earlier are their holders'
    // to release.
    Release(existing->icon);
    existing->icon = icon;
  } else {
    try {
      Registry().push_back({creator, iconType, icon});
    } catch (...) {
      Release(icon);
      return memFullErr;
    }
  }
  Acquire(icon);  // the caller's owner
  *theIconRef = icon;
  return noErr;
}

OSErr UnregisterIconRef(OSType creator, OSType iconType) {
  std::vector<Registration>& registry = Registry();
  for (size_t i = 0; i < registry.size(); ++i) {
    if (registry[i].creator == creator && registry[i].type == iconType) {
      IconRef icon = registry[i].icon;
      // The entry goes first, so the registry never refers to an icon whose owner it has given up.
      // The icon was copied out beforehand because erase overwrites or destroys the entry.
      registry.erase(registry.begin() + long(i));
      Release(icon);
      return noErr;
    }
  }
  return noSuchIconErr;
}

}  // extern "C"

namespace platform {
long LiveIconRefCount() { return CountLive(); }
// Each registry entry accounts for one owner, so the difference is what callers hold: 22 owners
// with 20 entries leave 2.
long HeldIconRefOwners() { return CountOwners() - RegistryOwners(); }
}  // namespace platform
