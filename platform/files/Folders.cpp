// Special folders. The frameworks folder sits beside the platform library, so that a build tree
// finds its own QuickDraw module; an environment variable can point elsewhere, for example at an
// empty folder to run without QuickDraw.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "FileManager.h"

namespace {

// The folder holding the platform library itself.
bool PlatformLibraryFolder(std::string& folder) {
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&FSFindFolder), &info) == 0 || !info.dli_fname) return false;
  std::string path = info.dli_fname;
  const size_t slash = path.find_last_of('/');
  folder = slash == std::string::npos ? "." : path.substr(0, slash);
  return true;
}

bool FrameworksFolder(std::string& folder) {
  const char* chosen = std::getenv(platform::kFrameworksDirVariable);
  if (chosen && *chosen) {
    folder = chosen;
    return true;
  }
  if (!PlatformLibraryFolder(folder)) return false;
  folder += "/" ICON_FRAMEWORKS_SUBDIR;
  return true;
}

}  // namespace

extern "C" OSErr FSFindFolder(FSVolumeRefNum, OSType folderType, Boolean createFolder,
                              FSRef* foundRef) try {
  if (!foundRef) return paramErr;
  std::string folder;
  if (folderType != kFrameworksFolderType || !FrameworksFolder(folder)) return fnfErr;
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    if (!createFolder || ::mkdir(folder.c_str(), 0755) != 0) return fnfErr;
  } else if (!S_ISDIR(st.st_mode)) {
    return fnfErr;
  }
  return OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), foundRef, nullptr));
} catch (const std::exception&) {  // no exception leaves a platform call
  return memFullErr;
}
