/*
 * Makes IconFamilyQOX objects around an empty handle they own, and disposes that handle on closing
 * or destruction.
 */
#include "plugin/iconfamily/IconFamilyObject.h"

#include "MemoryManager.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/ClassRecords.h"

IconFamilyClassData* FamilyInstance(REALobject object) {
  return static_cast<IconFamilyClassData*>(ClassInstanceData(object, PluginClass::IconFamily));
}

REALobject NewIconFamily() {
  Handle family = NewHandle(0);
  if (family == nullptr) return nullptr;
  REALobject object = REALNewInstance("IconFamilyQOX");
  if (object == nullptr) {
    // No object took the handle over, so it is disposed here.
    DisposeHandle(family);
    return nullptr;
  }
  IconFamilyClassData* data = FamilyInstance(object);
  data->handle = family;
  data->Valid = true;
  data->Release = true;
  return object;
}

void IconFamilyDestructor(REALobject object) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr || data->handle == nullptr) return;
  if (data->Release) DisposeHandle(data->handle);
  // Close and the class destructor can both run; the null handle prevents a second dispose.
  data->handle = nullptr;
}
