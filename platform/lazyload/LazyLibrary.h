// Libraries loaded the first time they are needed rather than linked (pixman, ICU, libgd): a
// run that needs none maps none. The build tells each user which file it found and its soname.
#pragma once

#include <dlfcn.h>

namespace lazyload {

// The build's library: its soname first, as the dynamic linker would look it up, then the very
// file. Null when neither loads; dlerror() says why.
inline void* OpenBuildLibrary(const char* soname, const char* file) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  return library != nullptr ? library : dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

// True when the library is in the process already; asking does not load it.
inline bool AlreadyLoaded(const char* soname) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  dlclose(library);
  return true;
}

// The library's function of that name into *function; false when it has none.
template <typename F>
bool Resolve(void* library, const char* name, F* function) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  return *function != nullptr;
}

}  // namespace lazyload
