#include "PixmanLibrary.h"

#include <cstdio>
#include <mutex>

#include "../lazyload/LazyLibrary.h"

namespace coregraphics {

using lazyload::Resolve;

const PixmanFunctions* Pixman() {
  static PixmanFunctions functions;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = lazyload::OpenBuildLibrary(ICON_PIXMAN_SONAME, ICON_PIXMAN_LIBRARY);
    if (library == nullptr) {
      std::fprintf(stderr, "platform: cannot load pixman (%s): no scaled drawing\n", dlerror());
      return;
    }
    PixmanFunctions found;
    if (!Resolve(library, "pixman_image_create_bits", &found.createBits) ||
        !Resolve(library, "pixman_image_unref", &found.unref) ||
        !Resolve(library, "pixman_image_set_transform", &found.setTransform) ||
        !Resolve(library, "pixman_image_set_repeat", &found.setRepeat) ||
        !Resolve(library, "pixman_image_set_filter", &found.setFilter) ||
        !Resolve(library, "pixman_image_get_width", &found.getWidth) ||
        !Resolve(library, "pixman_image_get_height", &found.getHeight) ||
        !Resolve(library, "pixman_image_composite32", &found.composite32) ||
        !Resolve(library, "pixman_f_transform_init_scale", &found.fTransformInitScale) ||
        !Resolve(library, "pixman_transform_from_pixman_f_transform", &found.transformFromF)) {
      std::fprintf(stderr, "platform: %s lacks a function it should have: %s\n",
                   ICON_PIXMAN_LIBRARY, dlerror());
      dlclose(library);
      return;
    }
    functions = found;  // the library stays for the life of the process
    loaded = true;
  });
  return loaded ? &functions : nullptr;
}

bool PixmanLoaded() { return lazyload::AlreadyLoaded(ICON_PIXMAN_SONAME); }

}  // namespace coregraphics
