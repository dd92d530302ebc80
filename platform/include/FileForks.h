// File Manager: Finder information and resource forks, kept in each file's AppleDouble sidecar
// ("._name" beside it), and the directory-changed notification.
//
// A file without a sidecar has zero Finder information and no resource fork. Folders have no
// file Finder information: asking a folder's gives fnfErr. Forks are opened by reference number;
// SetEOF writes the sidecar at once, atomically.
#pragma once

#include <string>
#include <vector>

#include "FileManager.h"

struct FInfo {
  OSType fdType;
  OSType fdCreator;
  UInt16 fdFlags;
  Point fdLocation;
  SInt16 fdFldr;
};
static_assert(sizeof(FInfo) == 16, "FInfo is the first 16 bytes of the Finder information");

using FNMessage = UInt32;
using OptionBits = UInt32;

enum : UInt16 {
  kIsAlias = 0x8000,
  kIsInvisible = 0x4000,
  kHasBundle = 0x2000,
  kNameLocked = 0x1000,
  kIsStationery = 0x0800,
  kHasCustomIcon = 0x0400,
  kHasBeenInited = 0x0100,
};

enum : SInt8 { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };
enum : FNMessage { kFNDirectoryModifiedMessage = 1 };

enum : OSErr {
  dskFulErr = -34,
  ioErr = -36,
  eofErr = -39,
  wPrErr = -44,
  dupFNErr = -48,
  rfNumErr = -51,
  permErr = -54,
  wrPermErr = -61,
};

extern "C" {
OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo);
OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo);
OSErr FSpOpenRF(const FSSpec* spec, SInt8 permission, SInt16* refNum);
OSErr GetEOF(SInt16 refNum, SInt32* logEOF);
OSErr SetEOF(SInt16 refNum, SInt32 logEOF);
OSErr FSClose(SInt16 refNum);
OSStatus FNNotify(const FSRef* ref, FNMessage message, OptionBits flags);
}

namespace platform {

struct FileNotification {
  std::string path;  // of the folder or file the notification named
  FNMessage message;
  OptionBits flags;
};

// The notifications sent since the last call, oldest first; the record is emptied.
std::vector<FileNotification> TakeFileNotifications();
// Forks opened with FSpOpenRF and not yet closed.
long OpenForkCount();

}  // namespace platform
