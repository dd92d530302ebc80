#include "plugin/fileicons/FileIconPictures.h"

REALpicture FileIconAtWidth(REALfolderItem, int32_t, int32_t) { return nullptr; }  // not built yet
REALpicture getIconMaskQOX(REALfolderItem, int32_t, int32_t) { return nullptr; }  // not built yet
REALpicture getIconImageQOX(REALfolderItem, int32_t, int32_t) {
  return nullptr;  // not built yet
}

// These draw nothing here; they are registered so that scripts calling them still run.
void drawicon(REALfolderItem, REALgraphics, int32_t, int32_t) {}
void drawiconw(REALfolderItem, REALgraphics, int32_t, int32_t, int32_t) {}
void drawiconw2(REALfolderItem, REALgraphics, int32_t, int32_t, int32_t, int32_t) {}
