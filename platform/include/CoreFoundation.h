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

// UTF-16 and UTF-32 without a stated byte order are in host order.
enum : CFStringEncoding {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingWindowsLatin1 = 0x0500,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUTF8 = 0x08000100,
  kCFStringEncodingUTF32 = 0x0C000100,
  kCFStringEncodingUTF16BE = 0x10000100,
  kCFStringEncodingUTF16LE = 0x14000100,
  kCFStringEncodingUTF32BE = 0x18000100,
  kCFStringEncodingUTF32LE = 0x1C000100,
};

enum CFStringNormalizationForm : CFIndex {
  kCFStringNormalizationFormD = 0,
  kCFStringNormalizationFormKD = 1,
  kCFStringNormalizationFormC = 2,
  kCFStringNormalizationFormKC = 3,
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

// Puts the object into the innermost autorelease pool of the calling thread, which releases it
// once when the pool goes. Without a pool the object is leaked (and counted, see
// platform::AutoreleasedWithoutPoolCount).
CFTypeRef CFAutorelease(CFTypeRef object);

// Strings. CFSTR gives an immortal string, one per distinct text, that retain and release do
// not touch. Every encoding above is understood (through ICU); others give null, and so do
// bytes that are no valid text of the encoding. A C string ends at its first zero unit: one
// zero byte, or two or four zero bytes in the UTF-16 and UTF-32 encodings.
CFStringRef CFStringMakeConstantString(const char* utf8);
#define CFSTR(text) CFStringMakeConstantString("" text "")
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                      CFStringEncoding encoding);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* units,
                                         CFIndex count);
CFIndex CFStringGetLength(CFStringRef string);
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);
// Writes the text and a terminating zero unit; false when it does not fit in bufferSize bytes
// or a character has no form in the encoding.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
// A new mutable string with the text; maxLength 0 sets no limit, a longer text gives null.
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef allocator, CFIndex maxLength,
                                             CFStringRef string);
// Normalises a string made by CFStringCreateMutableCopy in place; other strings are left alone.
void CFStringNormalize(CFMutableStringRef string, CFStringNormalizationForm form);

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

// Autorelease pools of the calling thread, innermost last; Core Foundation and Foundation
// objects share them. Push gives the new pool's token. Autorelease puts an object with the
// function that releases it into the innermost pool (without a pool it is leaked and counted).
// Pop releases what went into that pool and into every pool pushed after it, and takes them off
// the stack; a pool pushed with an owner has the owner released when an outer pool takes it
// off. A token no longer on the stack is ignored.
using AutoreleasePoolToken = unsigned long;
using AutoreleaseFunction = void (*)(const void* object);
AutoreleasePoolToken PushAutoreleasePool(const void* owner = nullptr,
                                         AutoreleaseFunction releaseOwner = nullptr);
void Autorelease(const void* object, AutoreleaseFunction release);
void PopAutoreleasePool(AutoreleasePoolToken token);
long AutoreleasePoolDepth();
// Objects autoreleased while the thread had no pool: leaked, as the platform would leak them.
long AutoreleasedWithoutPoolCount();
}  // namespace platform
