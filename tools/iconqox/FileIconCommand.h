// iconqox file-icon: the icon the system shows for files and folders, as the folderitem
// methods IconQOX, IconImageQOX or IconMaskQOX give it at a width, saved as PNG.
#pragma once

#include <string>
#include <vector>

#include "TextOut.h"

namespace iconqox {

int FileIcon(const std::vector<std::string>& args, TextOut& out, TextOut& err);

}  // namespace iconqox
