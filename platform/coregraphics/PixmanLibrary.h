// pixman, loaded the first time an image is drawn scaled or over what is there: a run that only
// copies pictures at their own size never maps it, nor binds its symbols. The functions are
// pixman's own, resolved once.
#pragma once

#include <pixman.h>

namespace coregraphics {

struct PixmanFunctions {
  decltype(&pixman_image_create_bits) createBits = nullptr;
  decltype(&pixman_image_unref) unref = nullptr;
  decltype(&pixman_image_set_transform) setTransform = nullptr;
  decltype(&pixman_image_set_repeat) setRepeat = nullptr;
  decltype(&pixman_image_set_filter) setFilter = nullptr;
  decltype(&pixman_image_get_width) getWidth = nullptr;
  decltype(&pixman_image_get_height) getHeight = nullptr;
  decltype(&pixman_image_composite32) composite32 = nullptr;
  decltype(&pixman_f_transform_init_scale) fTransformInitScale = nullptr;
  decltype(&pixman_transform_from_pixman_f_transform) transformFromF = nullptr;
};

// pixman's functions, or null when the library cannot be loaded (reported once on standard
// error; drawing then draws nothing).
const PixmanFunctions* Pixman();

// True once pixman has been loaded into the process; asking does not load it.
bool PixmanLoaded();

}  // namespace coregraphics
