// The IconFamilyQOX object: its instance data, making an empty family and releasing it.
#pragma once

#include <cstddef>

#include "PlatformTypes.h"
#include "abi/HostInterface.h"

// Instance data of every IconFamilyQOX object. The host reads and writes each field itself as
// a script property, so the offsets are fixed by the property table.
struct IconFamilyClassData {
  RBBoolean Dither;    // 0: the encoder dithers instead of plain copying
  Handle handle;       // 4: the 'icns' data; 0 for none
  RBBoolean Valid;     // 8: set by everything that makes an object around a handle
  int32_t LastError;   // 12: status of the last operation that reports one
  RBBoolean Release;   // 16: the object owns the handle and disposes it
};
static_assert(offsetof(IconFamilyClassData, handle) == 4, "Handle property offset");
static_assert(offsetof(IconFamilyClassData, Valid) == 8, "Valid property offset");
static_assert(offsetof(IconFamilyClassData, LastError) == 12, "LastError property offset");
static_assert(offsetof(IconFamilyClassData, Release) == 16, "Release property offset");
static_assert(sizeof(IconFamilyClassData) == 20, "instance data size in the class record");

// The record inside an IconFamilyQOX object; null for a null object.
IconFamilyClassData* FamilyInstance(REALobject object);

// "NewIconFamilyQOX as IconFamilyQOX": a new object around an empty handle, or nil.
REALobject NewIconFamily();
// "Close", and the class destructor: disposes the handle when owned, then forgets it.
void IconFamilyDestructor(REALobject object);
