/*
 * Passes each geticonw overload straight on to its feature; the first argument's type picks the
 * overload.
 */
#include "plugin/registration/SharedScriptNames.h"

#include "plugin/fileicons/FileIconPictures.h"
#include "plugin/iconfamily/ImageSelection.h"

REALpicture geticonw(REALobject object, int32_t width) { return FamilyIconAtWidth(object, width); }

REALpicture geticonw(REALfolderItem file, int32_t width, int32_t windowsFlags) {
  return FileIconAtWidth(file, width, windowsFlags);
}
