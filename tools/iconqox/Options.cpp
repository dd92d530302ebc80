#include "Options.h"

#include "PluginLocation.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace iconqox {
namespace {

// The whole text has to be a number: "2013.04" is taken, "2013x" stops strtod at the x and is
// refused.
bool ParseVersion(const std::string& text, std::optional<double>* out) {
  if (text == "none") {
    out->reset();
    return true;
  }
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but never clears it, so an old value would refuse a good
  // number.
  errno = 0;
  double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == nullptr || *end != '\0' || !std::isfinite(value) || value < 0) {
    return false;
  }
  *out = value;
  return true;
}

}  // namespace

bool ParseHostOptions(const std::vector<std::string>& args, HostOptions* out,
                      std::vector<std::string>* rest, std::string* error) {
  out->pluginPath = DefaultPluginPath();
  // The tool's one host ends just before the process does.
  out->config.unloadAtEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool takesValue = arg == "--host-version" || arg == "--kind" || arg == "--plugin";
    if (!takesValue) {
      rest->push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) {
      *error = arg + " needs a value";
      return false;
    }
    const std::string& value = args[++i];
    if (arg == "--host-version") {
      if (!ParseVersion(value, &out->config.version)) {
        *error = "--host-version wants a number such as 2013.04, or none; not \"" + value + "\"";
        return false;
      }
      out->versionGiven = true;
    } else if (arg == "--kind") {
      if (value == "desktop") {
        out->config.kind = host::AppKind::Desktop;
      } else if (value == "console") {
        out->config.kind = host::AppKind::Console;
      } else if (value == "web") {
        out->config.kind = host::AppKind::Web;
      } else {
        *error = "--kind wants desktop, console or web; not \"" + value + "\"";
        return false;
      }
    } else {
      out->pluginPath = value;
    }
  }
  return true;
}

bool ParseCommandLine(const std::string& command, const std::vector<std::string>& args,
                      const std::vector<KnownOption>& known, HostOptions* options,
                      CommandArguments* parsed, TextOut& err) {
  std::vector<std::string> rest;
  std::string error;
  if (ParseHostOptions(args, options, &rest, &error) &&
      ParseCommandArguments(rest, known, parsed, &error)) {
    return true;
  }
  err << "iconqox " << command << ": " << error << "\n";
  return false;
}

}  // namespace iconqox
