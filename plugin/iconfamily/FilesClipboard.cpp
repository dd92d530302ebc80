/*
 * Moves 'icns' data between IconFamilyQOX objects and icon files or the clipboard. The readers
 * obtain a new handle and end in FamilyObject, which takes it over whether or not an object can be
 * made, so they must not use it afterwards. They report failure as nil, while the writers leave
 * the handle with its object and report through LastError.
 */
#include "plugin/iconfamily/FilesClipboard.h"

#include "IconReferences.h"
#include "MemoryManager.h"
#include "ScrapManager.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/iconfamily/IconFamilyObject.h"

namespace {

constexpr ScrapFlavorType kFamilyFlavor = kIconFamilyType;  // 'icns'

// A new IconFamilyQOX owning family; the family is disposed when no object can be made.
REALobject FamilyObject(Handle family) {
  REALobject made = REALNewInstance("IconFamilyQOX");
  IconFamilyClassData* data = FamilyInstance(made);
  if (data == nullptr) {
    if (made != nullptr) REALUnlockObject(made);
    if (family != nullptr) DisposeHandle(family);
    return nullptr;
  }
  data->handle = family;
  data->Valid = true;
  data->Release = true;
  return made;
}

// When needHandle is false, a read that succeeds without giving a handle still yields an object,
// with a null handle.
REALobject OpenFamilyFile(REALfolderItem file, bool needHandle) {
  FSRef ref;
  if (!REALFSRefFromFolderItem(file, &ref, nullptr)) return nullptr;
  IconFamilyHandle family = nullptr;
  if (ReadIconFromFSRef(&ref, &family) != noErr) return nullptr;
  if (needHandle && family == nullptr) return nullptr;
  return FamilyObject(family);
}

}  // namespace

void IconWriteFile(REALobject object, REALfolderItem file) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr) return;
  data->LastError = -1;
  if (data->handle == nullptr) return;
  FSSpec spec;
  if (!REALFSSpecFromFolderItem(&spec, file)) return;
  data->LastError = WriteIconFile(data->handle, &spec);
}

REALobject OpenAsIconFamily(REALfolderItem file) { return OpenFamilyFile(file, false); }

REALobject OpenAsIconsFamily(REALfolderItem file) { return OpenFamilyFile(file, true); }

REALobject NewIconFamilyFromScrap() {
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  Size size = 0;
  if (GetScrapFlavorSize(scrap, kFamilyFlavor, &size) != noErr || size < 0) return nullptr;
  Handle family = NewHandle(size);
  if (family == nullptr) return nullptr;
  Size copied = size;
  // *family is passed as a plain address, which would go stale if the block moved during the copy.
  HLock(family);
  const OSStatus status = GetScrapFlavorData(scrap, kFamilyFlavor, &copied, *family);
  HUnlock(family);
  // The flavour may have changed between the two calls; only what was copied is the family.
  if (status != noErr) {
    DisposeHandle(family);
    return nullptr;
  }
  // If 1000 bytes were announced but 900 copied, the handle shrinks to 900.
  if (copied != size) SetHandleSize(family, copied);
  return FamilyObject(family);
}

void PutonScrap(REALobject object) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr) return;
  data->LastError = -1;
  if (!data->Valid || data->handle == nullptr) return;
  // Clearing comes before GetCurrentScrap because it makes a new scrap and leaves earlier
  // references stale.
  ClearCurrentScrap();
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  // A Handle a script set to something that is no handle is not followed.
  const Size size = GetHandleSize(data->handle);
  if (MemError() != noErr) {
    // MemError reports the latest Memory Manager call, so it is read before any other.
    data->LastError = MemError();
    return;
  }
  HLock(data->handle);
  data->LastError = PutScrapFlavor(scrap, kFamilyFlavor, 0, size, *data->handle);
  HUnlock(data->handle);
}
