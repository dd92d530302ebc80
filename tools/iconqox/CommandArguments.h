// The arguments of one command after the host options are taken out: positional arguments and
// options, each option with its value, in the order given (make applies them in that order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace iconqox {

struct KnownOption {
  const char* name;  // "--width"
  bool takesValue;
};

struct GivenOption {
  std::string name;
  std::string value;  // empty for a flag
};

struct CommandArguments {
  std::vector<std::string> positional;
  std::vector<GivenOption> options;

  // The value of the last occurrence of name, or null when it was not given.
  const std::string* Last(const std::string& name) const;
  bool Has(const std::string& name) const { return Last(name) != nullptr; }
};

// False with a one-line reason for an option not in known or one whose value is missing.
bool ParseCommandArguments(const std::vector<std::string>& args,
                           const std::vector<KnownOption>& known, CommandArguments* out,
                           std::string* error);

// A whole decimal number in [low, high]; false for anything else.
bool ParseWholeNumber(const std::string& text, long low, long high, long* out);

// "16,32,128": widths from 1 to maxWidth added to widths; false with a one-line reason naming
// the option.
bool ParseWidthList(const std::string& option, const std::string& text, long maxWidth,
                    std::vector<int32_t>* widths, std::string* error);

}  // namespace iconqox
