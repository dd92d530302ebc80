/*
 * Splits a command's words into positional arguments and options against a table of known names,
 * and checks the numbers that options carry. Options keep their given order and their repeats, so
 * a caller can walk them all or ask Last for the final one. Results are appended, not cleared
 * first, so what was read before a failure stays in them.
 */
#include "CommandArguments.h"

#include <cerrno>
#include <cstdlib>

namespace iconqox {

const std::string* CommandArguments::Last(const std::string& name) const {
  const std::string* found = nullptr;
  for (const GivenOption& option : options) {
    // No early exit, so a later repeat replaces an earlier one. The pointer leads into options and
    // goes stale if that vector grows.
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
      // The next word is taken whatever it looks like: "--out --width" gives --out the value
      // "--width".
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

bool ParseWidthList(const std::string& option, const std::string& text, long maxWidth,
                    std::vector<int32_t>* widths, std::string* error) {
  size_t start = 0;
  // The test is <= so that a trailing comma still yields an empty piece, which is refused: "16,"
  // gives "16", then "" at start 3.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string one =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long value = 0;
    if (!ParseWholeNumber(one, 1, maxWidth, &value)) {
      *error = option + " wants whole numbers from 1 to " + std::to_string(maxWidth) +
               " (16,32,128 or one at a time); not \"" + one + "\"";
      return false;
    }
    widths->push_back(int32_t(value));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

}  // namespace iconqox
