// Off-screen worlds turned into host pictures.
#pragma once

#include "QuickDraw.h"
#include "abi/HostInterface.h"

// A new 32-bit picture with the pixels of a world of depth 8 (grey values), 24 (R, G, B) or 32
// (alpha, R, G, B), owned by the caller; null for any other world or failure. The world is
// consumed: it is disposed before this returns, whatever the outcome.
REALpicture REALBuildPictureFromGWorld(GWorldPtr world);
