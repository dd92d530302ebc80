// URLs here only ever name file-system paths: a URL is an absolute or relative path and whether
// it names a directory.
#include <sys/stat.h>

#include <cstring>
#include <exception>
#include <string>

#include "CFStringObject.h"
#include "CFURLObject.h"
#include "FileManager.h"

using platform::cf::As;
using platform::cf::kURLTypeID;

namespace {

// The loop stops at one character so that the root survives: "/a//" becomes "/a" and "//" becomes
// "/". An empty path stays empty.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
// examined counts as not a directory.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

extern "C" CFTypeID CFURLGetTypeID(void) { return kURLTypeID; }

extern "C" CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, const FSRef* ref) try {
  std::string path;
  if (!platform::PathFromFSRef(ref, path)) return nullptr;
  // The flag is read from the disk once, here, and later changes on the disk do not reach it. The
  // two creators below take the caller's word instead.
  return new __CFURL(path, IsDirectory(path));
} catch (const std::exception&) {  // no exception leaves a platform call
  return nullptr;
}

extern "C" CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* path,
                                                            CFIndex length,
                                                            Boolean isDirectory) try {
  // The sign is tested before the cast below, which would turn a negative length into an enormous
  // size.
  if (!path || length <= 0) return nullptr;
  std::string text(reinterpret_cast<const char*>(path), size_t(length));
  // A path with a zero byte inside would be cut short wherever it is later read through c_str(),
  // so that it would name another file.
  if (text.find('\0') != std::string::npos) return nullptr;
  return new __CFURL(WithoutTrailingSlashes(std::move(text)), isDirectory != 0);
} catch (const std::exception&) {
  return nullptr;
}

extern "C" CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url,
                                                          CFStringRef pathComponent,
                                                          Boolean isDirectory) try {
  const __CFURL* base = As<__CFURL>(url, kURLTypeID);
  std::string component;
  if (!base || !platform::cf::StringToUtf8(pathComponent, component)) return nullptr;
  if (component.find('\0') != std::string::npos) return nullptr;
  std::string path = base->path;
  // A slash goes in only where one is missing: "/" and "a" give "/a", "/b" and "a" give "/b/a",
  // and an empty base gives plain "a", not "/a". An empty component leaves "/b/", which is trimmed
  // back to "/b".
  if (!path.empty() && path.back() != '/') path += '/';
  path += component;
  return new __CFURL(WithoutTrailingSlashes(std::move(path)), isDirectory != 0);
} catch (const std::exception&) {
  return nullptr;
}

extern "C" Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer,
                                                    CFIndex maxLength) {
  const __CFURL* u = As<__CFURL>(url, kURLTypeID);
  // Using >= leaves room for the terminator: a path of 4 bytes needs a maxLength of 5. On failure
  // the buffer is left untouched.
  if (!u || !buffer || maxLength < 1 || u->path.size() >= size_t(maxLength)) return false;
  std::memcpy(buffer, u->path.c_str(), u->path.size() + 1);
  return true;
}

extern "C" CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style) try {
  const __CFURL* u = As<__CFURL>(url, kURLTypeID);
  // POSIX is the one style answered, as the path is handed out exactly as stored.
  if (!u || style != kCFURLPOSIXPathStyle) return nullptr;
  return platform::cf::NewStringFromUtf8(u->path);
} catch (const std::exception&) {
  return nullptr;
}

extern "C" Boolean CFURLHasDirectoryPath(CFURLRef url) {
  const __CFURL* u = As<__CFURL>(url, kURLTypeID);
  return u && u->isDirectory;
}

extern "C" Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref) {
  const __CFURL* u = As<__CFURL>(url, kURLTypeID);
  // Only the path is used: the URL's own directory flag is neither passed on nor compared with
  // what is on the disk.
  return u && ref &&
         FSPathMakeRef(reinterpret_cast<const UInt8*>(u->path.c_str()), ref, nullptr) == noErr;
}
