#include "iconfamily/ImageSelection.h"

REALpicture geticonw(REALobject, int32_t) { return nullptr; }  // not built yet
REALpicture geticonMask(REALobject, int32_t) { return nullptr; }  // not built yet
REALpicture geticonImage(REALobject, int32_t) { return nullptr; }  // not built yet
RBBoolean GetIconImage(REALobject, int32_t, REALpicture*, REALpicture*) {
  return false;  // not built yet
}
