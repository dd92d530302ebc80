// The pictures the Cocoa path makes of a file's AppKit icon, once AppKit has answered: the
// image with its transparency merged into its own mask, the image alone, the mask alone.
#pragma once

#include "AppKit.h"
#include "abi/HostInterface.h"

// The icon with its mask: the colour picture, with the mask picture drawn into its own mask
// when a representation of the image has alpha. Null when a picture that is needed cannot be
// made or the mask cannot be drawn; *noBitmapContext (when given) is set when that was because
// the host's pictures have no bitmap context for AppKit to draw colours into.
REALpicture MaskedPictureFromImage(NSImage* image, bool* noBitmapContext = nullptr);

// The Cocoa path: the file's icon from the shared workspace at width x width points, in the
// Cocoa frame. True when AppKit was asked: *slot then holds the answer (possibly none, for a
// file AppKit has no icon for) and belongs to the caller. False, with the slot empty, when the
// item has no path, AppKit raised (the exception is then raised in the script), or the host's
// pictures have no bitmap context for AppKit to draw colours into (console pictures): the
// Carbon path is to be taken.
bool GetIconCocoa(REALpicture* slot, REALfolderItem file, int32_t width);         // with mask
bool GetIconCocoaPicture(REALpicture* slot, REALfolderItem file, int32_t width);  // image
bool GetIconCocoaMask(REALpicture* slot, REALfolderItem file, int32_t width);     // mask
