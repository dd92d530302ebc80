// The records behind icon references, shared by the files of this folder.
#pragma once

#include "IconReferences.h"

#include <cstdint>
#include <string>
#include <vector>

struct OpaqueIconRef {
  UInt16 owners;
  IconFamilyHandle family;  // owned; null for a composite
  IconRef background;       // a composite's parts, one owner of each; else null
  IconRef foreground;
  bool system;              // one of the system icons, kept for the life of the process
};

namespace iconrefs {

// The record of a live reference, or null.
OpaqueIconRef* Lookup(IconRef ref);

// A new icon with one owner holding a copy of family's bytes (the first `length` of them), or a
// composite of two live parts (each acquired). Null when memory runs out or a failure is
// injected.
IconRef NewFamilyIcon(const uint8_t* family, size_t length, bool system);
IconRef NewCompositeIcon(IconRef background, IconRef foreground);

OSErr Acquire(IconRef ref);
OSErr Release(IconRef ref);

// The icon of creator and type, else of the file name extension (may be empty), else the
// generic document; one owner for the caller.
OSErr IconOfType(OSType creator, OSType type, const std::string& extension, IconRef* out);
// The system icon type of a file name extension, or 0.
OSType TypeOfExtension(const std::string& extension);

// Live icons other than the system icons, and the owners of all live icons.
long CountLive();
long CountOwners();

// The bytes of a live handle, or false.
bool HandleBytes(Handle h, const uint8_t** bytes, size_t* length);

}  // namespace iconrefs
