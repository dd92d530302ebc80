#include "host/pictures/GdLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace host {
namespace gd {
namespace {

struct Functions {
  gdImageStruct* (*createTrueColor)(int, int) = nullptr;
  void (*destroy)(gdImageStruct*) = nullptr;
  void (*saveAlpha)(gdImageStruct*, int) = nullptr;
  void (*setPixel)(gdImageStruct*, int, int, int) = nullptr;
  bool loaded = false;
};

template <typename F>
bool Resolve(void* library, const char* name, F* function) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  return *function != nullptr;
}

// The library the build found: its soname first, as the dynamic linker would look it up, then
// the very file.
const Functions& Library() {
  static Functions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen(ICON_GD_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) library = dlopen(ICON_GD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      std::fprintf(stderr, "host stand-in: cannot load libgd (%s): no console pictures\n",
                   dlerror());
      return;
    }
    Functions found;
    if (!Resolve(library, "gdImageCreateTrueColor", &found.createTrueColor) ||
        !Resolve(library, "gdImageDestroy", &found.destroy) ||
        !Resolve(library, "gdImageSaveAlpha", &found.saveAlpha) ||
        !Resolve(library, "gdImageSetPixel", &found.setPixel)) {
      std::fprintf(stderr, "host stand-in: %s lacks a function it should have: %s\n",
                   ICON_GD_LIBRARY, dlerror());
      dlclose(library);
      return;
    }
    found.loaded = true;
    functions = found;  // the library stays for the life of the process
  });
  return functions;
}

}  // namespace

gdImageStruct* CreateTrueColor(int width, int height) {
  const Functions& gd = Library();
  return gd.loaded ? gd.createTrueColor(width, height) : nullptr;
}

// Images exist only once the library is loaded.
void Destroy(gdImageStruct* image) {
  if (image != nullptr) Library().destroy(image);
}

void SaveAlpha(gdImageStruct* image, int save) { Library().saveAlpha(image, save); }

void SetPixel(gdImageStruct* image, int x, int y, int color) {
  Library().setPixel(image, x, y, color);
}

bool Loaded() {
  // Asking must not load it.
  void* library = dlopen(ICON_GD_SONAME, RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  dlclose(library);
  return true;
}

}  // namespace gd
}  // namespace host
