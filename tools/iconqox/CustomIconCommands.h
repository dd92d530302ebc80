// iconqox set-icon, remove-icon and finder-update: the folderitem methods AddCustomIconQOX,
// RemoveCustomIconFromFileQOX and FinderUpdateQOX on one path or many. Each prints the status
// the method returned for each path ("name: status N", with the path when there are many),
// reports a path that fails on standard error and goes on, and exits 1 when any failed.
#pragma once

#include <string>
#include <vector>

#include "TextOut.h"

namespace iconqox {

int SetIcon(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int RemoveIcon(const std::vector<std::string>& args, TextOut& out, TextOut& err);
int FinderUpdate(const std::vector<std::string>& args, TextOut& out, TextOut& err);

}  // namespace iconqox
