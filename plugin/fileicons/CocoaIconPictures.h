// The pictures the Cocoa path makes of a file's AppKit icon, once AppKit has answered: the
// image with its transparency merged into its own mask, the image alone, the mask alone.
#pragma once

#include "AppKit.h"
#include "abi/HostInterface.h"

// The icon with its mask: the colour picture, with the mask picture drawn into its own mask
// when a representation of the image has alpha. Null when a picture that is needed cannot be
// made or the mask cannot be drawn.
REALpicture MaskedPictureFromImage(NSImage* image);
