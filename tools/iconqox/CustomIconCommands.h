// iconqox set-icon, remove-icon and finder-update: the folderitem methods AddCustomIconQOX,
// RemoveCustomIconFromFileQOX and FinderUpdateQOX on one file. Each prints the status the
// method returned and exits 1 when it is not 0.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace iconqox {

int SetIcon(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RemoveIcon(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int FinderUpdate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace iconqox
