// Where the tool finds the plug-in when --plugin is not given: beside itself, so that a build
// tree and an installed prefix both work wherever they are.
#pragma once

#include <string>

namespace iconqox {

// <tool's folder>/../lib/iconqox/IconPlugin.so when it is there (an installed prefix), else
// <tool's folder>/../plugin/IconPlugin.so (the build tree); the installed path when neither is.
std::string DefaultPluginPath();

}  // namespace iconqox
