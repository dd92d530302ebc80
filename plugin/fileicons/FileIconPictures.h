// folderitem extension methods giving a file's icon as pictures, and the three drawing
// methods that have nothing to do on this platform.
#pragma once

#include "abi/HostInterface.h"

// "IconQOX(width as integer, WindowsFlags as integer=0) as picture"
REALpicture FileIconAtWidth(REALfolderItem file, int32_t width, int32_t windowsFlags);
// "IconMaskQOX(width as integer, WindowsFlags as integer=0) as picture"
REALpicture getIconMaskQOX(REALfolderItem file, int32_t width, int32_t windowsFlags);
// "IconImageQOX(width as integer, WindowsFlags as integer=0) as picture"
REALpicture getIconImageQOX(REALfolderItem file, int32_t width, int32_t windowsFlags);
// "DrawIconQOX(g as Graphics,x as integer,y as integer)"
void drawicon(REALfolderItem file, REALgraphics g, int32_t x, int32_t y);
// "DrawWideIconQOX(g as Graphics,x as integer,y as integer,width as integer)"
void drawiconw(REALfolderItem file, REALgraphics g, int32_t x, int32_t y, int32_t width);
// "DrawWideIconQOX(g, x, y, width, WindowsIconIndex as integer)"
void drawiconw2(REALfolderItem file, REALgraphics g, int32_t x, int32_t y, int32_t width,
                int32_t windowsIconIndex);
