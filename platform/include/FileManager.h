// File Manager: file references and special folders.
//
// An FSRef names an existing file or folder, an FSSpec a file that may not exist yet in an
// existing folder. Both stand for paths kept in one process-wide table: the same path always
// gives the same reference, and a reference that the table does not know is refused with an
// error rather than followed. FSSpec names hold the leaf name's UTF-8 bytes (63 at most).
#pragma once

#include <string>

#include "PlatformTypes.h"

using UniChar = uint16_t;
using UniCharCount = uint32_t;
using TextEncoding = uint32_t;
using FSVolumeRefNum = SInt16;
using FSCatalogInfoBitmap = uint32_t;
using Str63 = unsigned char[64];
using Str255 = unsigned char[256];

struct FSRef {
  UInt8 hidden[80];
};

struct FSSpec {
  SInt16 vRefNum;
  SInt32 parID;
  Str63 name;  // Pascal string: a length byte, then the bytes
};

struct HFSUniStr255 {
  UInt16 length;
  UniChar unicode[255];
};

// No catalogue field is read or written here; only kFSCatInfoNone is accepted.
struct FSCatalogInfo;
enum : FSCatalogInfoBitmap { kFSCatInfoNone = 0 };

// Volume and domain selectors of FSFindFolder; all of them find the same folders here.
enum : FSVolumeRefNum {
  kOnAppropriateDisk = -32767,
  kSystemDomain = -32766,
  kLocalDomain = -32765,
  kNetworkDomain = -32764,
  kUserDomain = -32763,
};

enum : OSType { kFrameworksFolderType = FourCC("fram") };
enum : Boolean { kDontCreateFolder = 0, kCreateFolder = 1 };

// The one volume, and the directory id of its root.
enum : SInt16 { kPlatformVolumeRefNum = -100 };
enum : SInt32 { fsRtParID = 1, fsRtDirID = 2 };

enum : OSErr {
  nsvErr = -35,
  bdNamErr = -37,
  dirNFErr = -120,
  errFSRefsDifferent = -1420,
};

extern "C" {

// 'fram': the folder "Frameworks" beside the platform library, or the folder that the
// environment variable ICON_FRAMEWORKS_DIR names. With createFolder true a missing folder is
// made (its parent must exist). Other folder types give fnfErr.
OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder,
                   FSRef* foundRef);

OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                         TextEncoding textEncodingHint, FSRef* newRef);
OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2);
// fnfErr, with the FSSpec filled in, when the folder exists but the file does not.
OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, const unsigned char* fileName, FSSpec* spec);
OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                       FSCatalogInfo* catalogInfo, HFSUniStr255* outName, FSSpec* fsSpec,
                       FSRef* parentRef);

}  // extern "C"

namespace platform {
constexpr const char* kFrameworksDirVariable = "ICON_FRAMEWORKS_DIR";

// The absolute path behind a reference; false for one that the table does not know.
bool PathFromFSRef(const FSRef* ref, std::string& path);
// The path that an FSSpec names (the file itself may not exist).
bool PathFromFSSpec(const FSSpec* spec, std::string& path);
// An FSSpec for a path whose folder exists: fnfErr (FSSpec filled in) when the file does not,
// bdNamErr when the leaf name is longer than 63 bytes.
OSErr FSSpecFromPath(const char* path, FSSpec* spec);
}  // namespace platform
