// Special folders. The frameworks folder sits beside the platform library, so that a build tree
// finds its own QuickDraw module; an environment variable can point elsewhere, for example at an
// empty folder to run without QuickDraw.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "FileManager.h"

namespace {

struct ObjectSearch {
  uintptr_t address = 0;
  const char* name = nullptr;
};

// Stops at the loaded object one of whose segments holds the address.
int FindObjectHolding(dl_phdr_info* info, size_t, void* data) {
  auto* search = static_cast<ObjectSearch*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const uintptr_t start = uintptr_t(info->dlpi_addr + segment.p_vaddr);
    if (search->address - start < segment.p_memsz) {
      search->name = info->dlpi_name;
      return 1;
    }
  }
  return 0;
}

// The file name of the object holding this function, as dladdr gives it. The loader's list
// of objects is searched by address: dladdr would also look for the nearest symbol through
// the whole symbol table, which nothing here needs.
const char* PlatformLibraryPath() {
  ObjectSearch search;
  search.address = reinterpret_cast<uintptr_t>(&FSFindFolder);
  if (::dl_iterate_phdr(&FindObjectHolding, &search) != 0 && search.name && *search.name) {
    return search.name;
  }
  // The main program has no name in the list: dladdr tells its path.
  Dl_info info;
  if (::dladdr(reinterpret_cast<void*>(&FSFindFolder), &info) == 0) return nullptr;
  return info.dli_fname;
}

// The folder holding the platform library itself.
bool PlatformLibraryFolder(std::string& folder) {
  const char* name = PlatformLibraryPath();
  if (!name) return false;
  std::string path = name;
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
