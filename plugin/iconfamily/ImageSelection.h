// The best image, mask or masked icon of a family for a wanted width.
//
// The choice operations fill output slots: a slot is the address of a picture variable, null
// when that output is not wanted. A picture left in a slot belongs to the caller. A choice
// never hands out an image without its wanted mask, or the reverse.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

struct IconFamilyClassData;

// Fills the wanted slots from members of exactly this size (16, 32, 48, 128, 256, 512, 1024).
bool SelectImageAndMaskExactSize(IconFamilyClassData* data, int32_t size, REALpicture* image,
                                 REALpicture* mask);
// The same for the nearest standard size at or above size that succeeds.
bool SelectImageAndMaskBigger(IconFamilyClassData* data, int32_t size, REALpicture* image,
                              REALpicture* mask);
// The same downwards, from the nearest standard size at or below size; the caller looks at
// the slots.
void SelectImageAndMaskSmaller(IconFamilyClassData* data, int32_t size, REALpicture* image,
                               REALpicture* mask);
// Decodes the alpha member of this size into an image and a grey mask (255 - alpha). Whatever
// the slots held is released first.
bool GetIconImageInternal(IconFamilyClassData* data, int32_t size, REALpicture* image,
                          REALpicture* mask);

// "Icon(width as integer) as picture": the image with its mask, width x width.
REALpicture FamilyIconAtWidth(REALobject object, int32_t width);
// "IconMask(width as integer) as picture": unscaled, at the size of the member found.
REALpicture geticonMask(REALobject object, int32_t width);
// "IconImage(width as integer) as picture": unscaled, at the size of the member found.
REALpicture geticonImage(REALobject object, int32_t width);
// "GetIconImage(size as integer, byref pic as picture, byref mask as picture) as boolean"
RBBoolean GetIconImage(REALobject object, int32_t size, REALpicture* pic, REALpicture* mask);
