// Scrap Manager: the clipboard, shared by every process of the same user.
//
// The clipboard is one file, "clipboard", in a folder of the user's runtime directory
// ($XDG_RUNTIME_DIR/icon-platform, else /tmp/icon-platform-<uid>; the environment variable
// ICON_SCRAP_DIR names another folder). The folder is the user's alone (mode 0700, owned by the
// user, no symbolic link) and the file is replaced whole (a temporary file renamed over it), so
// another process reads either the old clipboard or the new one. A clipboard file that is
// missing, damaged or not in our form holds no flavour.
#pragma once

#include "PlatformTypes.h"

#include <string>

struct OpaqueScrapRef;
using ScrapRef = OpaqueScrapRef*;
using ScrapFlavorType = OSType;
using ScrapFlavorFlags = UInt32;

enum : OSStatus {
  noScrapErr = -100,
  noTypeErr = -102,
  internalScrapErr = -4988,
  duplicateScrapFlavorErr = -4989,
};

extern "C" {
// The one clipboard; its reference stays the same.
OSStatus GetCurrentScrap(ScrapRef* scrap);
// Empties the clipboard. internalScrapErr when it cannot be written.
OSStatus ClearCurrentScrap(void);
// noTypeErr when the clipboard holds no flavour of the type.
OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount);
// Copies at most *byteCount bytes of the flavour and sets *byteCount to the number copied.
OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType flavorType, Size* byteCount,
                            void* destination);
// Adds a flavour with a copy of the bytes; duplicateScrapFlavorErr when the clipboard already
// holds one of the type (clear it first), internalScrapErr when it cannot be written.
OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType flavorType, ScrapFlavorFlags flags,
                        Size flavorSize, const void* flavorData);
}

namespace platform {
constexpr const char* kScrapDirVariable = "ICON_SCRAP_DIR";
// The path of the clipboard file now, or empty when its folder cannot be had safely.
std::string ScrapFilePath();
// Makes the Nth following write of the clipboard file (1 = the next one) fail; 0 disarms.
void FailScrapWriteAfter(int n);
}  // namespace platform
