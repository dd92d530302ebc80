// Drawing one picture into another at another size. The host's own DrawPicture of the
// destination's graphics object scales; the plug-in's fallback copies console pictures one to
// one and refuses any change of size.
#pragma once

#include <cstdint>

#include "abi/HostInterface.h"

// Draws the whole source (sourceWidth x sourceHeight from (0, 0)) into width x height from
// (0, 0) of the destination. True when the host's DrawPicture was called or OwnCopy copied.
bool GraphicsDrawPicture(REALpicture destination, REALpicture source, int32_t width,
                         int32_t height, int32_t sourceWidth, int32_t sourceHeight);

// Copies the pixels of one console picture into another of the same size, row by row.
bool OwnCopy(REALpicture destination, REALpicture source, int32_t width, int32_t height,
             int32_t sourceWidth, int32_t sourceHeight);

// A picture of size x size made from picture: the picture itself with one more reference when
// it has that size already, else a new one with the picture drawn into it. Null for null.
REALpicture FixSize(REALpicture picture, int32_t size);

// Hosts before 2012.0 are asked for their "RuntimeGraphicsDrawPicture" before the fallback
// copy; the answer is not used.
void AskForLegacyDrawPicture();
