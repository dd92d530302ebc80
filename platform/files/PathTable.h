// The process-wide table of paths behind FSRef and FSSpec values.
#pragma once

#include <string>

#include "FileManager.h"

namespace platform::files {

// The id of an absolute, normalised path; the same path always gets the same id.
SInt32 IdForPath(const std::string& path);
// The path of an id, false for an id that was never given out.
bool PathForId(SInt32 id, std::string& path);

void StoreRef(SInt32 id, FSRef* ref);
// The id held by a reference made by StoreRef, or 0.
SInt32 IdInRef(const FSRef* ref);

// The canonical absolute path of an existing file or folder (symbolic links resolved).
bool CanonicalPath(const std::string& path, std::string& canonical);
// Folder and leaf name of a canonical path; the root has no leaf.
void SplitPath(const std::string& path, std::string& folder, std::string& leaf);

}  // namespace platform::files
