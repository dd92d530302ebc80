// The Carbon path of the file icon methods: the file's icon reference turned into an icon
// family, and the family's best image and mask for a width.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// Fills the wanted slots (null when not wanted) with the family's choice for width: exact
// size, else bigger, else smaller. The slots' pictures belong to the caller; both stay empty
// when the file has no icon or its icon gives no family. The family and the icon are gone when
// this returns.
void CarbonFileIcon(REALfolderItem file, int32_t width, REALpicture* image, REALpicture* mask);
