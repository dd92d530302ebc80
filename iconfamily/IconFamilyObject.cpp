/*
 * Ties an icon family handle to a host object: creation stores the handle in the object's class
 * data, and the destructor gives it back.
 */
#include "iconfamily/IconFamilyObject.h"

#include "MemoryManager.h"
#include "plugin/DefinitionTables.h"
#include "plugin/HostBridge.h"
#include "plugin/InstanceData.h"

IconFamilyClassData* IconFamilyData(REALobject object) {
  return static_cast<IconFamilyClassData*>(ClassInstanceData(object, IconFamilyClass));
}

REALobject NewIconFamily() {
  // Allocated before the object, so either failure leaves nothing behind.
  Handle family = NewHandle(0);
  if (family == nullptr) return nullptr;
  REALobject object = REALNewInstance("IconFamilyQOX");
  if (object == nullptr) {
    DisposeHandle(family);
    return nullptr;
  }
  IconFamilyClassData* data = IconFamilyData(object);
  data->handle = family;
  data->Valid = true;
  data->Release = true;
  return object;
}

void IconFamilyDestructor(REALobject object) {
  IconFamilyClassData* data = IconFamilyData(object);
  if (data == nullptr || data->handle == nullptr) return;
  // The handle is disposed of only while Release is set.
  if (data->Release) DisposeHandle(data->handle);
  data->handle = nullptr;
}
