// What the File Manager knows of a file beyond its path, as file icons need it.
#pragma once

#include "FileManager.h"

#include <string>

namespace iconrefs {

// A new family handle with the file's custom icon when its Finder flags say it has one, else
// null.
Handle CustomIconFamily(const std::string& path);
// The file's Finder type, or 0 when it has none.
OSType FinderFileType(const FSSpec& spec);

}  // namespace iconrefs
