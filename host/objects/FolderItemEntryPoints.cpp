// Folderitems as the platform's file references: "REALFSRefFromFolderItem" and
// "REALFSSpecFromFolderItem".
#include <cstring>
#include <string>

#include "FileManager.h"
#include "host/EntryPoints.h"
#include "host/HostContext.h"
#include "host/objects/Builtins.h"
#include "host/strings/Encodings.h"

namespace host {
namespace {

// The folder and the leaf name of a path; false for the root or an empty name.
bool SplitPath(const std::string& path, std::string* parent, std::string* leaf) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos || slash + 1 >= trimmed.size()) return false;
  *parent = slash == 0 ? "/" : trimmed.substr(0, slash);
  *leaf = trimmed.substr(slash + 1);
  return true;
}

FolderItem* FindItem(REALfolderItem handle, const char* entryPoint) {
  Object* object = FindObject(handle, entryPoint);
  auto* item = dynamic_cast<FolderItem*>(object);
  if (object != nullptr && item == nullptr) {
    ReportViolation(entryPoint, "is given a " + object->className() + " for a folderitem");
  }
  return item;
}

// Without a name: the reference of the item itself, which must exist. With a name: the
// reference of its folder and its leaf name in UTF-16, also for an item not yet made.
RBBoolean FSRefFromFolderItem(REALfolderItem handle, FSRef* out, HFSUniStr255* name) {
  const char* entryPoint = "REALFSRefFromFolderItem";
  if (!Enter(entryPoint)) return false;
  if (out == nullptr) {
    ReportViolation(entryPoint, "is given no FSRef to fill");
    return false;
  }
  FolderItem* item = FindItem(handle, entryPoint);
  if (item == nullptr) return false;
  const std::string& path = item->path();
  if (name == nullptr) {
    return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), out, nullptr) == noErr;
  }
  std::string parent, leaf, units;
  if (!SplitPath(path, &parent, &leaf) || !ConvertBytes(leaf, kEncodingUTF8, kEncodingUTF16, &units)) {
    return false;
  }
  size_t count = units.size() / 2;
  if (count > 255) return false;
  FSRef folder;
  if (FSPathMakeRef(reinterpret_cast<const UInt8*>(parent.c_str()), &folder, nullptr) != noErr) {
    return false;
  }
  *out = folder;
  name->length = static_cast<UInt16>(count);
  std::memcpy(name->unicode, units.data(), count * 2);
  return true;
}

// An FSSpec for the item; the item itself need not exist, its folder must.
RBBoolean FSSpecFromFolderItem(FSSpec* out, REALfolderItem handle) {
  const char* entryPoint = "REALFSSpecFromFolderItem";
  if (!Enter(entryPoint)) return false;
  if (out == nullptr) {
    ReportViolation(entryPoint, "is given no FSSpec to fill");
    return false;
  }
  FolderItem* item = FindItem(handle, entryPoint);
  if (item == nullptr) return false;
  OSErr status = platform::FSSpecFromPath(item->path().c_str(), out);
  return status == noErr || status == fnfErr;
}

const bool registered = ProvideEntryPoints({
    Entry<hostapi::REALFSSpecFromFolderItem>("REALFSSpecFromFolderItem", &FSSpecFromFolderItem),
    Entry<hostapi::REALFSRefFromFolderItem>("REALFSRefFromFolderItem", &FSRefFromFolderItem),
});

}  // namespace
}  // namespace host
