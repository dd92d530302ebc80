// iconqox file-icon: the icon the system shows for files and folders, as the folderitem
// methods IconQOX, IconImageQOX or IconMaskQOX give it at a width, saved as PNG.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace iconqox {

int FileIcon(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace iconqox
