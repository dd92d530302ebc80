// The workspace's file icons: the icon Icon Services finds for the file, as an image of its
// family's bitmaps.
#include <sys/stat.h>

#include <new>

#include "AppKit.h"
#include "FileManager.h"
#include "IconReferences.h"
#include "MemoryManager.h"

namespace {

int gFailIconForFileAfter = 0;

// The family of the file's icon, or null.
IconFamilyHandle FileIconFamily(const char* path) {
  FSSpec spec;
  if (platform::FSSpecFromPath(path, &spec) != noErr) return nullptr;
  IconRef icon = nullptr;
  SInt16 label = 0;
  if (GetIconRefFromFile(&spec, &icon, &label) != noErr || icon == nullptr) return nullptr;
  IconFamilyHandle family = nullptr;
  if (IconRefToIconFamily(icon, kSelectorAllAvailableData, &family) != noErr) family = nullptr;
  ReleaseIconRef(icon);
  return family;
}

}  // namespace

NSWorkspace::NSWorkspace() : NSObject(Immortal{}) {}

NSWorkspace* NSWorkspace::sharedWorkspace() {
  static NSWorkspace* shared = new NSWorkspace();
  return shared;
}

NSImage* NSWorkspace::iconForFile(NSString* fullPath) {
  if (gFailIconForFileAfter > 0 && --gFailIconForFileAfter == 0) {
    NSException::raise(NSSTR("NSInternalInconsistencyException"),
                       NSSTR("the icon of the file could not be looked up"));
  }
  const char* path = fullPath != nullptr ? fullPath->UTF8String() : nullptr;
  struct stat info;
  if (path == nullptr || path[0] != '/' || stat(path, &info) != 0) return nullptr;
  IconFamilyHandle family = FileIconFamily(path);
  if (family == nullptr) return nullptr;
  return NSImage::imageWithIconFamilyNoCopy(family);
}

namespace platform {
void FailIconForFileAfter(int n) { gFailIconForFileAfter = n > 0 ? n : 0; }
}  // namespace platform
