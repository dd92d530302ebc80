// Resource Manager: resource files on the resource fork kept in each file's sidecar.
//
// Opening reads and checks the whole fork; resources are handles owned by their file until
// RemoveResource hands one back; closing a changed file writes the fork back into the sidecar
// atomically (the other sidecar entries are kept). Every call sets ResError.
#pragma once

#include "FileForks.h"
#include "MemoryManager.h"

using ResFileRefNum = SInt16;
using ResID = SInt16;
using ScriptCode = SInt16;
using ConstStr255Param = const unsigned char*;

enum : OSErr {
  resNotFound = -192,
  resFNotFound = -193,
  addResFailed = -194,
  rmvResFailed = -196,
  resAttrErr = -198,
  mapReadErr = -199,
};

extern "C" {
// Makes the file if it is missing (with that creator and type) and gives it an empty resource
// map; dupFNErr when it has a resource fork already.
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
// -1 on failure: eofErr for a file without a fork, mapReadErr for a damaged one, permErr when
// writing is asked for and the sidecar or its folder is read-only. The file becomes current.
ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission);
void UseResFile(ResFileRefNum refNum);
ResFileRefNum CurResFile(void);
Handle GetResource(ResType type, ResID id);   // searches the open files, newest first
Handle Get1Resource(ResType type, ResID id);  // the current file only
void AddResource(Handle data, ResType type, ResID id, ConstStr255Param name);
void RemoveResource(Handle resource);
SInt16 Count1Types(void);
void CloseResFile(ResFileRefNum refNum);
OSErr ResError(void);
}

namespace platform {
// Resource files opened and not yet closed.
long OpenResourceFileCount();
}  // namespace platform
