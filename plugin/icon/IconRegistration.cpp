/*
 * Registers a family's data under a creator and type and returns the resulting icon as a new
 * IconQOX that owns it. The status goes to the family's LastError, not to the new object's.
 */
#include "plugin/icon/IconRegistration.h"

#include "IconReferences.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/icon/IconObject.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/text/StringConversion.h"

REALobject RegisterIcon(REALobject object, REALstring creator, REALstring type) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr) return nullptr;
  data->LastError = -1;
  const OSType creatorCode = REALstringToOSType(creator);
  const OSType typeCode = REALstringToOSType(type);
  if (data->handle == nullptr) return nullptr;
  IconRef icon = nullptr;
  data->LastError = RegisterIconRefFromIconFamily(creatorCode, typeCode, data->handle, &icon);
  if (icon == nullptr) return nullptr;
  REALobject made = REALNewInstance("IconQOX");
  IconClassData* record = IconInstance(made);
  if (record == nullptr) {
    // No record can take the reference, so it is released here.
    ReleaseIconRef(icon);
    return nullptr;
  }
  record->handle = icon;
  record->Valid = true;
  record->Release = true;
  return made;
}
