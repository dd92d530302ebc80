#include "host/pictures/GdLibrary.h"

#include <cstdio>
#include <mutex>

#include "platform/lazyload/LazyLibrary.h"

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

using lazyload::Resolve;

const Functions& Library() {
  static Functions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = lazyload::OpenBuildLibrary(ICON_GD_SONAME, ICON_GD_LIBRARY);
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

bool Loaded() { return lazyload::AlreadyLoaded(ICON_GD_SONAME); }

}  // namespace gd
}  // namespace host
