/*
 * Converts host strings to four-character codes and CFStrings, and folderitems to POSIX paths.
 * RBString2CFString asks the host first and falls back to the raw bytes from GetRawStringBytes.
 * NewNSStringPath tries the item as a whole and then as folder plus name, and reads the path from
 * whichever URL results.
 */
#include "plugin/text/StringConversion.h"

#include <cstring>

#include "FileManager.h"
#include "Foundation.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/text/StringData.h"
#include "plugin/text/TextBuffers.h"
#include "plugin/text/TextEncodings.h"
#include "plugin/text/rbText.h"

OSType REALstringToOSType(REALstring string) {
  rbText text(string);
  if (text.view(rbText::kMacRomanView).length < 0) text.ConvertMacRoman();
  const rbText::View& view = text.view(rbText::kMacRomanView);
  // Starts as four blanks, so text shorter than four bytes is already padded.
  OSType code = 0x20202020;
  if (text.failed() || view.length <= 0) return code;
  int32_t count = view.length < 4 ? view.length : 4;
  for (int32_t i = 0; i < count; ++i) {
    int shift = 24 - 8 * i;
    // Clears one byte of the code and puts the character there: for "Ab" the code goes from
    // 0x41202020 to 0x41622020. The cast to unsigned char keeps bytes from 0x80 up from spreading
    // into the higher bytes.
    code = (code & ~(OSType{0xFF} << shift)) |
           (OSType{static_cast<unsigned char>(view.bytes[i])} << shift);
  }
  return code;
}

CFStringRef RBString2CFString(REALstring string) {
  if (string == nullptr) return nullptr;
  if (CFStringRef made = REALGetStringCFString(string, 0)) return made;
  uint32_t encoding = REALGetStringEncoding(string);
  // Bytes without a declared encoding are read as MacRoman.
  if (encoding == kTextEncodingRaw) encoding = kTextEncodingMacRoman;
  REALstringData raw;
  std::memset(&raw, 0, sizeof raw);
  if (!GetRawStringBytes(string, &raw)) return nullptr;
  CFStringRef made = nullptr;
  if (encoding == kTextEncodingUTF16) {
    // The bytes of a string data record are not promised to be aligned for 16-bit units.
    size_t count = size_t(raw.length) / 2;
    UniChar* units = static_cast<UniChar*>(NewTextBuffer(count * 2 + 2));
    if (units != nullptr) {
      if (count > 0) std::memcpy(units, raw.data, count * 2);
      made = CFStringCreateWithCharacters(kCFAllocatorDefault, units, CFIndex(count));
      FreeTextBuffer(units);
    }
  } else {
    // This call reads up to a zero byte, which the record's four trailing zero bytes supply.
    made = CFStringCreateWithCString(kCFAllocatorDefault, static_cast<const char*>(raw.data),
                                     encoding);
  }
  // Both branches come through here, so a filled record is given back whether or not a CFString
  // was made.
  REALDisposeStringData(&raw);
  return made;
}

namespace {

// The URL of an item the host gives whole, or null.
CFURLRef WholeItemURL(REALfolderItem item) {
  FSRef ref;
  std::memset(&ref, 0, sizeof ref);
  if (!REALFSRefFromFolderItem(item, &ref, nullptr)) return nullptr;
  return CFURLCreateFromFSRef(kCFAllocatorDefault, &ref);
}

// The URL of an item the host gives as its folder and leaf name (which may not exist yet), the
// name decomposed as file names on the platform are; or null.
CFURLRef FolderAndNameURL(REALfolderItem item) {
  FSRef folder;
  HFSUniStr255 name;
  std::memset(&folder, 0, sizeof folder);
  std::memset(&name, 0, sizeof name);
  if (!REALFSRefFromFolderItem(item, &folder, &name)) return nullptr;
  // The name's array holds 255 units; a larger length would read beyond it.
  if (name.length > 255) return nullptr;
  CFURLRef parent = CFURLCreateFromFSRef(kCFAllocatorDefault, &folder);
  // With an empty name the folder's own URL is the answer, and its ownership goes to the caller.
  if (parent == nullptr || name.length == 0) return parent;
  CFURLRef url = nullptr;
  CFStringRef leaf = CFStringCreateWithCharacters(kCFAllocatorDefault, name.unicode, name.length);
  if (leaf != nullptr) {
    CFMutableStringRef decomposed = CFStringCreateMutableCopy(kCFAllocatorDefault, 0, leaf);
    // Form D splits composed characters: U+00E9 becomes U+0065 followed by U+0301.
    if (decomposed != nullptr) CFStringNormalize(decomposed, kCFStringNormalizationFormD);
    // If no mutable copy could be made, the name is used as the host gave it.
    CFStringRef component = decomposed != nullptr ? decomposed : leaf;
    url = CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, parent, component, false);
    if (decomposed != nullptr) CFRelease(decomposed);
    CFRelease(leaf);
  }
  CFRelease(parent);
  return url;
}

}  // namespace

NSString* NewNSStringPath(REALfolderItem item) {
  if (item == nullptr) return nullptr;
  CFURLRef url = WholeItemURL(item);
  if (url == nullptr) url = FolderAndNameURL(item);
  if (url == nullptr) return nullptr;
  // From here the pool owns the URL, so the returns below need no release of their own.
  CFAutorelease(url);
  CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
  if (path == nullptr) return nullptr;
  NSString* result = NSString::stringWithCFString(path);
  CFRelease(path);
  return result;
}
