// The icon of a file: its custom icon, the folder icon, or the icon of its type or extension.
#include "FileInformation.h"
#include "IconRefRecords.h"

#include "MemoryManager.h"

#include <sys/stat.h>

using namespace iconrefs;

namespace {

// "/a/b.txt" gives "txt"; a dot in a folder name, a trailing dot or a leading dot as in
// "/a/.profile" gives no extension. Without a slash, npos + 1 wraps to 0, so the last test still
// catches a leading dot.
std::string ExtensionOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == path.size() - 1 || dot == slash + 1) {
    return std::string();
  }
  return path.substr(dot + 1);
}

}  // namespace

extern "C" {

OSErr GetIconRefFromFile(const FSSpec* theFile, IconRef* theIconRef, SInt16* theLabel) {
  if (theFile == nullptr || theIconRef == nullptr) return paramErr;
  std::string path;
  if (!platform::PathFromFSSpec(theFile, path)) return fnfErr;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return fnfErr;
  if (theLabel != nullptr) *theLabel = 0;
  if (Handle custom = CustomIconFamily(path)) {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    // NewFamilyIcon copies the bytes, which lie inside the handle, so the handle can go only
    // afterwards. A failure here is reported, not covered by a generic icon.
    IconRef icon = HandleBytes(custom, &bytes, &length) ? NewFamilyIcon(bytes, length, false)
                                                        : nullptr;
    DisposeHandle(custom);
    if (icon == nullptr) return memFullErr;
    *theIconRef = icon;
    return noErr;
  }
  const std::string extension = ExtensionOf(path);
  if (S_ISDIR(info.st_mode)) {
    // A directory whose extension maps to the application type is shown as an application; other
    // directories get the folder icon.
    const OSType type = TypeOfExtension(extension) == kGenericApplicationIcon
                            ? kGenericApplicationIcon
                            : kGenericFolderIcon;
    return IconOfType(kSystemIconsCreator, type, std::string(), theIconRef);
  }
  return IconOfType(0, FinderFileType(*theFile), extension, theIconRef);
}

}  // extern "C"
