// iconqox set-icon, remove-icon and finder-update: the folderitem methods AddCustomIconQOX,
// RemoveCustomIconFromFileQOX and FinderUpdateQOX on one path or many. Each prints the status
// the method returned for each path ("name: status N", with the path when there are many),
// reports a path that fails on standard error and goes on, and exits 1 when any failed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace iconqox {

int SetIcon(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int RemoveIcon(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int FinderUpdate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace iconqox
