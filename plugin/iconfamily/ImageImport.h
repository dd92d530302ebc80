// Storing a square picture and its mask as a 32-bit member with alpha.
#pragma once

#include "abi/HostInterface.h"

// "SetIconImage(pic as picture, mask as picture) as boolean"
RBBoolean SetIconImage(REALobject object, REALpicture pic, REALpicture mask);
