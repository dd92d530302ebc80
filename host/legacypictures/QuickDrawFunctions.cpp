/*
 * Loads the framework from the system's frameworks folder and fills one static table of function
 * pointers by name. A complete table is returned at once on later calls, while a failure returns
 * null and the next call tries again. The table and its bundle stay for the life of the process,
 * so callers may keep the pointer.
 */
#include "host/legacypictures/QuickDrawFunctions.h"

#include "CoreFoundation.h"
#include "FileManager.h"

namespace host {
namespace {

// The framework bundle, kept once loaded: the functions taken from it stay valid.
CFBundleRef OpenFramework() {
  FSRef folder;
  if (FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kDontCreateFolder, &folder) != noErr)
    return nullptr;
  CFURLRef folderURL = CFURLCreateFromFSRef(kCFAllocatorDefault, &folder);
  if (folderURL == nullptr) return nullptr;
  CFURLRef url = CFURLCreateCopyAppendingPathComponent(
      kCFAllocatorDefault, folderURL, CFSTR("ApplicationServices.framework"), true);
  // The new URL stands on its own, so the folder's URL is released before the result is tested and
  // no path leaks it.
  CFRelease(folderURL);
  if (url == nullptr) return nullptr;
  CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
  CFRelease(url);
  if (bundle != nullptr && !CFBundleLoadExecutable(bundle)) {
    CFRelease(bundle);
    bundle = nullptr;
  }
  return bundle;
}

// F is deduced from the table's field, which gives the cast its function type.
template <class F>
bool Find(CFBundleRef bundle, const char* name, F& function) {
  function = reinterpret_cast<F>(
      CFBundleGetFunctionPointerForName(bundle, CFStringMakeConstantString(name)));
  return function != nullptr;
}

}  // namespace

const QuickDrawFunctions* LoadQuickDrawFunctions() {
  static QuickDrawFunctions functions;
  static bool loaded = false;
  if (loaded) return &functions;
  static CFBundleRef bundle = nullptr;
  if (bundle == nullptr) bundle = OpenFramework();
  if (bundle == nullptr) return nullptr;
  // The chain stops at the first missing name and leaves later fields unset, so the table is
  // handed out only when all were found.
  loaded = Find(bundle, "NewGWorld", functions.NewGWorld) &&
           Find(bundle, "DisposeGWorld", functions.DisposeGWorld) &&
           Find(bundle, "GetGWorldPixMap", functions.GetGWorldPixMap) &&
           Find(bundle, "LockPixels", functions.LockPixels) &&
           Find(bundle, "UnlockPixels", functions.UnlockPixels) &&
           Find(bundle, "GetPixBaseAddr", functions.GetPixBaseAddr) &&
           Find(bundle, "GetPixRowBytes", functions.GetPixRowBytes);
  return loaded ? &functions : nullptr;
}

}  // namespace host
