// Functions registered under one name for two classes: IconFamilyQOX's Icon and folderitem's
// IconQOX are both "geticonw" in the tables. The name lives here, at the registration edge,
// and each overload hands over to the feature that does the work.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// "Icon(width as integer) as picture" of IconFamilyQOX.
REALpicture geticonw(REALobject object, int32_t width);
// "IconQOX(width as integer, WindowsFlags as integer=0) as picture" of folderitem.
REALpicture geticonw(REALfolderItem file, int32_t width, int32_t windowsFlags);
