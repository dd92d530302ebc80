// The file behind an FSSpec, for the calls that work on Finder information and forks.
#pragma once

#include <string>

#include "../appledouble/Sidecar.h"
#include "FileForks.h"

namespace platform::files {

// The path of an existing file (not a folder) that the FSSpec names: paramErr for none,
// fnfErr for a missing item or a folder, dirNFErr for an FSSpec the table does not know.
OSErr FilePathOfItem(const FSSpec* spec, std::string& path);
// The same, and the file's sidecar as ReadSidecar reads it.
OSErr ReadSidecarOfItem(const FSSpec* spec, std::string& path, appledouble::Sidecar* sidecar,
                        bool* exists);

}  // namespace platform::files
