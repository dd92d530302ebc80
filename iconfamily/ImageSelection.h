// The best image, mask or masked icon of a family for a wanted width.
#pragma once

#include "plugin/HostInterface.h"

// "Icon(width as integer) as picture": the image with its mask.
REALpicture geticonw(REALobject object, int32_t width);
// "IconMask(width as integer) as picture"
REALpicture geticonMask(REALobject object, int32_t width);
// "IconImage(width as integer) as picture"
REALpicture geticonImage(REALobject object, int32_t width);
// "GetIconImage(size as integer, byref pic as picture, byref mask as picture) as boolean"
RBBoolean GetIconImage(REALobject object, int32_t size, REALpicture* pic, REALpicture* mask);
