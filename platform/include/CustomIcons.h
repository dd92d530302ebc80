// A file's custom icon as the Finder finds it: the Finder flags carry kHasCustomIcon and the
// resource fork holds the icon family as resource 'icns' -16455.
#pragma once

#include "IconServices.h"
#include "ResourceManager.h"

enum : ResID { kCustomIconResource = -16455 };

namespace platform {

// A new handle with a copy of the custom icon family of the file at path (the caller disposes
// of it). resNotFound when the file has none: no custom-icon flag, no fork, or no 'icns' -16455
// in it; fnfErr for a missing file or a folder; ioErr or mapReadErr for a damaged sidecar or fork.
OSErr CopyCustomIconFamily(const char* path, IconFamilyHandle* family);

}  // namespace platform
