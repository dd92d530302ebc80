// Core Foundation: reference-counted objects, strings (as far as URLs and bundles need them),
// URLs of file-system paths, and bundles whose code is loaded with dlopen.
//
// Every object starts with a retain count of 1 and is freed when CFRelease brings it to 0. Every
// call checks that its object is live, so null, a stale or a made-up reference is ignored (or
// answered with an empty result) rather than followed.
#pragma once

#include "PlatformTypes.h"

struct FSRef;

using CFIndex = long;            // 32 bits on the i386 target
using CFTypeID = unsigned long;
using CFOptionFlags = unsigned long;
using CFHashCode = unsigned long;
using UniChar = uint16_t;
using CFStringEncoding = uint32_t;
using CFTypeRef = const void*;

struct CFRange {
  CFIndex location;
  CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

struct __CFAllocator;
struct __CFString;
struct __CFURL;
struct __CFBundle;
using CFAllocatorRef = const __CFAllocator*;
using CFStringRef = const __CFString*;
using CFMutableStringRef = __CFString*;
using CFURLRef = const __CFURL*;
using CFBundleRef = __CFBundle*;

// The only allocator: every object lives on the C++ heap.
#define kCFAllocatorDefault (static_cast<CFAllocatorRef>(nullptr))
#define kCFAllocatorSystemDefault (static_cast<CFAllocatorRef>(nullptr))

enum : CFStringEncoding {
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUTF8 = 0x08000100,
};

enum CFURLPathStyle : CFIndex {
  kCFURLPOSIXPathStyle = 0,
};

extern "C" {

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);

CFTypeID CFStringGetTypeID(void);
CFTypeID CFURLGetTypeID(void);
CFTypeID CFBundleGetTypeID(void);

// Strings. CFSTR gives an immortal string, one per distinct text, that retain and release do
// not touch. Only UTF-8 and ASCII are understood here; other encodings give null.
CFStringRef CFStringMakeConstantString(const char* utf8);
#define CFSTR(text) CFStringMakeConstantString("" text "")
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                      CFStringEncoding encoding);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* units,
                                         CFIndex count);
CFIndex CFStringGetLength(CFStringRef string);
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);
// Writes the text and a terminating 0; false when it does not fit in bufferSize bytes.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);

// URLs of file-system paths.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* ref);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* path,
                                                 CFIndex length, Boolean isDirectory);
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                               CFStringRef pathComponent, Boolean isDirectory);
// The path as a 0-terminated UTF-8 string; false when it does not fit in maxLength bytes.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase,
                                         UInt8* buffer, CFIndex maxLength);
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);
Boolean CFURLHasDirectoryPath(CFURLRef url);
Boolean CFURLGetFSRef(CFURLRef url, FSRef* ref);

// Bundles. A bundle is a directory; its executable is the file inside it named like the
// directory without its extension ("X.framework/X").
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
void CFBundleUnloadExecutable(CFBundleRef bundle);
// Loads the executable first if needed; null when the name is not found.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);

}  // extern "C"

namespace platform {
// Core Foundation objects made and not yet freed (immortal CFSTR strings are not counted).
long LiveCFObjectCount();
// Bundles among them whose code is loaded: kept for the life of the process by their users.
long LiveLoadedBundleCount();
// The loader's message for the last CFBundleLoadExecutable that failed, or "".
const char* LastBundleLoadError();
}  // namespace platform
