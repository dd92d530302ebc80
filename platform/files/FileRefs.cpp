// FSRef and FSSpec values and their conversions to and from paths.
#include <sys/stat.h>

#include <cstring>
#include <exception>

#include "../corefoundation/Unicode.h"
#include "PathTable.h"

using namespace platform::files;

namespace {

// lstat does not follow a final symbolic link, so a link whose target is gone still counts as
// existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A leaf must stay one step below its folder: a slash or a dot name would lead elsewhere, and a
// NUL would cut the path short in C calls.
bool ValidLeafName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Fills an FSSpec for the leaf in a folder; the folder path is canonical.
OSErr MakeSpec(const std::string& folder, const std::string& leaf, FSSpec* spec) {
  // The limit is in UTF-8 bytes, not characters, as the name is a length byte followed by at most
  // 63 bytes. A longer leaf fails before spec is touched.
  if (leaf.size() > 63) return bdNamErr;
  std::memset(spec, 0, sizeof *spec);
  spec->vRefNum = kPlatformVolumeRefNum;
  if (leaf.empty()) {  // the root
    // The name length stays 0 from the memset; PathFromFSSpec recognises the root by this pair of
    // values.
    spec->parID = fsRtParID;
    return noErr;
  }
  spec->parID = IdForPath(folder);
  spec->name[0] = static_cast<unsigned char>(leaf.size());
  std::memcpy(spec->name + 1, leaf.data(), leaf.size());
  return noErr;
}

// The root already ends in a slash, so "/" and "a" give "/a" rather than "//a".
std::string Join(const std::string& folder, const std::string& leaf) {
  return folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

}  // namespace

namespace platform {

bool PathFromFSRef(const FSRef* ref, std::string& path) {
  const SInt32 id = IdInRef(ref);
  // An id can still have a path after its file has been deleted, hence the look at the disk.
  return id != 0 && PathForId(id, path) && Exists(path);
}

// Unlike PathFromFSRef, this does not ask whether the file exists, so a spec can name a file about
// to be created.
bool PathFromFSSpec(const FSSpec* spec, std::string& path) {
  // The length byte is checked against the array before the name is read, since a spec may hold
  // any value there.
  if (!spec || spec->vRefNum != kPlatformVolumeRefNum || spec->name[0] >= sizeof spec->name)
    return false;
  if (spec->parID == fsRtParID && spec->name[0] == 0) {
    path = "/";
    return true;
  }
  std::string folder;
  const std::string leaf(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
  if (!ValidLeafName(leaf) || !PathForId(spec->parID, folder)) return false;
  path = Join(folder, leaf);
  return true;
}

OSErr FSSpecFromPath(const char* path, FSSpec* spec) {
  if (!path || !spec) return paramErr;
  std::string canonical;
  if (files::CanonicalPath(path, canonical)) {
    std::string folder, leaf;
    files::SplitPath(canonical, folder, leaf);
    return MakeSpec(folder, leaf, spec);
  }
  // A file that does not exist yet: its folder must.
  std::string folder, leaf, canonicalFolder;
  files::SplitPath(path, folder, leaf);
  // For "notes.txt" the folder becomes "." and the leaf "notes.txt", so the name is resolved
  // against the current directory.
  if (folder == path) folder = ".", leaf = path;  // a bare relative name
  if (!ValidLeafName(leaf) || !files::CanonicalPath(folder, canonicalFolder)) return dirNFErr;
  const OSErr err = MakeSpec(canonicalFolder, leaf, spec);
  // fnfErr comes with a filled spec: the caller can go on to create the file it names. Other
  // errors mean that there is no usable spec.
  return err != noErr ? err : OSErr(fnfErr);
}

}  // namespace platform

extern "C" OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) try {
  if (!path || !ref) return paramErr;
  std::string canonical;
  if (!CanonicalPath(reinterpret_cast<const char*>(path), canonical)) return fnfErr;
  if (isDirectory) {
    struct stat st;
    *isDirectory = ::stat(canonical.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  // The id is taken from the canonical path, which is what lets FSCompareFSRefs compare ids alone.
  StoreRef(IdForPath(canonical), ref);
  return noErr;
} catch (const std::exception&) {  // no exception leaves a platform call
  return memFullErr;
}

extern "C" OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) try {
  if (!ref || !path || maxPathSize == 0) return paramErr;
  std::string p;
  // Tells a ref that holds no id (paramErr) from one whose file can no longer be found (fnfErr).
  if (IdInRef(ref) == 0) return paramErr;
  if (!platform::PathFromFSRef(ref, p)) return fnfErr;
  // Equality fails too, because the terminating NUL needs a byte: a path of 10 bytes needs a
  // maxPathSize of at least 11.
  if (p.size() >= maxPathSize) return paramErr;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UniCharCount nameLength,
                                    const UniChar* name, TextEncoding, FSRef* newRef) try {
  std::string folder, leaf;
  // The length counts UTF-16 units. A null name passes here when the length is 0, but the empty
  // leaf is then refused with bdNamErr once the parent resolves.
  if (!newRef || (nameLength > 0 && !name) || nameLength > 255) return paramErr;
  if (!platform::PathFromFSRef(parentRef, folder)) return dirNFErr;
  if (!platform::Utf16ToUtf8(
          std::u16string_view(reinterpret_cast<const char16_t*>(name), nameLength), leaf) ||
      !ValidLeafName(leaf))
    return bdNamErr;
  // The joined string lives until the end of this full expression, so its c_str() is valid
  // throughout the call. A child that does not exist yields fnfErr, since a ref is made only for
  // something on disk.
  return OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(Join(folder, leaf).c_str()), newRef,
                             nullptr));
} catch (const std::exception&) {
  return memFullErr;
}

// Only the ids are compared and the disk is not consulted, so refs to a file deleted since can
// still be found equal.
extern "C" OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2) try {
  const SInt32 a = IdInRef(ref1), b = IdInRef(ref2);
  if (a == 0 || b == 0) return paramErr;
  return a == b ? OSErr(noErr) : OSErr(errFSRefsDifferent);
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, const unsigned char* fileName,
                              FSSpec* spec) try {
  if (!spec) return paramErr;
  if (vRefNum != kPlatformVolumeRefNum && vRefNum != 0) return nsvErr;
  std::string folder;
  if (!PathForId(dirID, folder) || !Exists(folder)) return dirNFErr;
  // fileName is a Pascal string: its first byte is the length and no terminator is expected. Null
  // is treated as an empty name.
  const std::string leaf =
      fileName ? std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]) : "";
  if (leaf.empty()) {  // the folder itself
    std::string parent, name;
    SplitPath(folder, parent, name);
    return MakeSpec(parent, name, spec);
  }
  if (!ValidLeafName(leaf)) return bdNamErr;
  const OSErr err = MakeSpec(folder, leaf, spec);
  if (err != noErr) return err;
  // As in FSSpecFromPath, spec is complete even when fnfErr is returned, so a caller making a new
  // file must not discard it on that code.
  return Exists(Join(folder, leaf)) ? OSErr(noErr) : OSErr(fnfErr);
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) try {
  std::string path;
  if (!source || !newRef) return paramErr;
  // dirNFErr covers a malformed spec or an unknown parent id; a file that is merely absent gets
  // past this and comes back as fnfErr from FSPathMakeRef.
  if (!platform::PathFromFSSpec(source, path)) return dirNFErr;
  return OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), newRef, nullptr));
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo,
                                  FSCatalogInfo* catalogInfo, HFSUniStr255* outName,
                                  FSSpec* fsSpec, FSRef* parentRef) try {
  std::string path;
  // Only the name, spec and parent are supplied; a request for catalogue fields is refused rather
  // than left unanswered in the caller's struct.
  if (whichInfo != kFSCatInfoNone || catalogInfo) return paramErr;
  if (IdInRef(ref) == 0) return paramErr;
  if (!platform::PathFromFSRef(ref, path)) return fnfErr;
  std::string folder, leaf;
  SplitPath(path, folder, leaf);
  if (outName) {
    std::u16string units;
    // The limit is on UTF-16 units, not UTF-8 bytes: a precomposed é is two bytes in leaf but one
    // unit here. The root has an empty leaf and so gets length 0.
    if (!platform::Utf8ToUtf16(leaf, units) || units.size() > 255) return bdNamErr;
    outName->length = UInt16(units.size());
    std::memcpy(outName->unicode, units.data(), units.size() * sizeof(UniChar));
  }
  if (fsSpec) {
    // A leaf over 63 bytes can pass the name step above yet fail here with bdNamErr; outName is
    // then already filled and parentRef is not. Callers with long names should pass a null fsSpec.
    const OSErr err = MakeSpec(folder, leaf, fsSpec);
    if (err != noErr) return err;
  }
  if (parentRef) {
    if (leaf.empty())
      std::memset(parentRef, 0, sizeof *parentRef);  // the root has no parent
    else
      StoreRef(IdForPath(folder), parentRef);
  }
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}
