// Options shared by the commands that start a host: --host-version, --kind, --plugin.
#pragma once

#include <string>
#include <vector>

#include "CommandArguments.h"
#include "TextOut.h"
#include "host/HostContext.h"

namespace iconqox {

struct HostOptions {
  host::Config config;
  std::string pluginPath = ICON_DEFAULT_PLUGIN;
  bool versionGiven = false;
};

// Reads the host options out of args and leaves the rest in rest. False with a one-line
// reason in error for a bad or missing value.
bool ParseHostOptions(const std::vector<std::string>& args, HostOptions* out,
                      std::vector<std::string>* rest, std::string* error);

// The host options, then the command's own arguments among known. False after writing
// "iconqox COMMAND: reason" to err, for the caller to end with its usage status.
bool ParseCommandLine(const std::string& command, const std::vector<std::string>& args,
                      const std::vector<KnownOption>& known, HostOptions* options,
                      CommandArguments* parsed, TextOut& err);

}  // namespace iconqox
