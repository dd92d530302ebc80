// AppKit images as host pictures: the colours drawn straight into a new 32-bit picture's own
// bitmap context, and the transparency as a grey mask picture (black opaque, white clear).
// Both expect an autorelease pool in place and leave the current graphics context as it was.
#pragma once

#include "AppKit.h"
#include "abi/HostInterface.h"

// A new picture of the image's size (each side truncated to whole pixels) owned by the caller,
// or null: for a nil or invalid image, an empty size, a host that cannot give a bitmap-context
// picture (console pictures among them), or a drawing that could not be made.
REALpicture NSImageCopyPictureRect(NSImage* image);
// The same; *noBitmapContext tells a null that came because the host's new picture had no
// bitmap context to draw into (console pictures) from every other null.
REALpicture NSImageCopyPictureRectTelling(NSImage* image, bool* noBitmapContext);

// A new grey picture of the image's size owned by the caller, 255 - alpha in every channel, or
// null on any failure, also for a side beyond 32767 pixels.
REALpicture NSImageCopyPictureMask(NSImage* image);
