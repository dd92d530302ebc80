// One host picture turned into the data of one icon family member and stored in the family.
#pragma once

#include <cstdint>

#include "PlatformTypes.h"
#include "QuickDraw.h"
#include "abi/HostInterface.h"

struct IconFamilyClassData;

// Scales and converts the picture into an off-screen world of the member's size, depth and
// `table` (null for 32 bits; owned by this call and disposed in every case), and stores its
// rows as the member `type`; `mask` writes the second half of a 1-bit member and keeps the
// first. The outcome is left in LastError.
void SetIconBild(IconFamilyClassData* data, REALpicture picture, OSType type, int32_t pixels,
                 int32_t rowBytes, int32_t depth, CTabHandle table, bool mask);

// The conversion and store from a port holding the picture (an off-screen world, or a legacy
// picture's port) whose description gives its size. 0, a platform status, or -1.
int32_t SetIconBildInternal(IconFamilyClassData* data, CGrafPtr sourcePort,
                            const REALpictureDescription& description, OSType type,
                            int32_t pixels, int32_t rowBytes, int32_t depth, CTabHandle table,
                            bool mask);
