/*
 * Replaces the icon in a caller's record with a file's icon, going from folderitem to FSSpec to
 * Icon Services.
 */
#include "plugin/icon/IconFromFile.h"

#include "FileManager.h"
#include "IconReferences.h"
#include "plugin/bridge/HostBridge.h"

void MakeIconFileInternal(IconClassData* data, REALfolderItem file) {
  if (data == nullptr) return;
  if (data->handle != nullptr && data->Release) ReleaseIconRef(static_cast<IconRef>(data->handle));
  data->handle = nullptr;
  data->Valid = false;
  data->Release = false;
  FSSpec spec = {};
  if (!REALFSSpecFromFolderItem(&spec, file)) return;
  IconRef icon = nullptr;
  SInt16 label = 0;
  if (GetIconRefFromFile(&spec, &icon, &label) != noErr) return;
  // GetIconRefFromFile hands over a reference, so the record must release it later.
  data->handle = icon;
  data->Valid = true;
  data->Release = true;
}
