#include "CommandArguments.h"

#include <cerrno>
#include <cstdlib>

namespace iconqox {

const std::string* CommandArguments::Last(const std::string& name) const {
  const std::string* found = nullptr;
  for (const GivenOption& option : options) {
    if (option.name == name) found = &option.value;
  }
  return found;
}

bool ParseCommandArguments(const std::vector<std::string>& args,
                           const std::vector<KnownOption>& known, CommandArguments* out,
                           std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      out->positional.push_back(arg);
      continue;
    }
    const KnownOption* match = nullptr;
    for (const KnownOption& candidate : known) {
      if (arg == candidate.name) match = &candidate;
    }
    if (match == nullptr) {
      *error = "unknown option \"" + arg + "\"";
      return false;
    }
    GivenOption option{arg, ""};
    if (match->takesValue) {
      if (i + 1 >= args.size()) {
        *error = arg + " needs a value";
        return false;
      }
      option.value = args[++i];
    }
    out->options.push_back(option);
  }
  return true;
}

bool ParseWholeNumber(const std::string& text, long low, long high, long* out) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (errno != 0 || value < low || value > high) return false;
  *out = value;
  return true;
}

}  // namespace iconqox
