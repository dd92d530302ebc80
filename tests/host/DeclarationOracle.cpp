// The declaration parser as it was before the single-pass one (a word list per parameter,
// strings for every piece), kept unchanged as the oracle the single-pass parser is held to:
// the same declarations accepted, the same ones refused with the same reason, the same result.
#include "tests/host/DeclarationOracle.h"

#include <cctype>

namespace declarationoracle {
namespace {

using host::Declaration;
using host::Parameter;
using host::SameName;

// Blank text gives "": begin runs up to end and the second loop has nothing left to do. The casts
// matter because isspace is undefined for negative char values, which bytes such as 0xE9 can be.
std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Dots are accepted after the first character, so "a.b" passes while "1a" and ".a" do not.
bool IsIdentifier(const std::string& word) {
  if (word.empty()) return false;
  if (!std::isalpha(static_cast<unsigned char>(word[0])) && word[0] != '_') return false;
  for (char c : word) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
  }
  return true;
}

// Splits "a as T" style text into words, keeping what follows '=' as one piece.
std::vector<std::string> Words(const std::string& text, std::string* afterEquals, bool* hasEquals) {
  std::string head = text;
  *hasEquals = false;
  // Only the first '=' splits, so in x as string = "a = b" the default keeps its own equals sign.
  size_t equals = text.find('=');
  if (equals != std::string::npos) {
    *hasEquals = true;
    head = text.substr(0, equals);
    *afterEquals = Trim(text.substr(equals + 1));
  }
  std::vector<std::string> words;
  std::string word;
  for (char c : head) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no blank after it to push it out.
  if (!word.empty()) words.push_back(word);
  return words;
}

bool ParseParameter(const std::string& text, Parameter* out, std::string* error) {
  std::string defaultText;
  bool hasDefault = false;
  std::vector<std::string> words = Words(text, &defaultText, &hasDefault);
  size_t i = 0;
  // Modifiers may come in any order and may repeat; byval is accepted but leaves no mark in the
  // result. A modifier word cannot serve as a name: "byref as integer" uses up byref and leaves
  // two words where three are needed.
  for (; i < words.size(); ++i) {
    if (SameName(words[i], "byref")) {
      out->byRef = true;
    } else if (SameName(words[i], "byval")) {
    } else if (SameName(words[i], "extends")) {
      out->extends = true;
    } else if (SameName(words[i], "assigns")) {
      out->assigns = true;
    } else {
      break;
    }
  }
  // The count is tested first so that words[i + 1] and words[i + 2] exist when they are read. The
  // loop leaves i at most words.size(), so the subtraction cannot wrap.
  if (words.size() - i != 3 || !SameName(words[i + 1], "as") || !IsIdentifier(words[i]) ||
      !IsIdentifier(words[i + 2])) {
    *error = "parameter \"" + Trim(text) + "\" is not \"name as Type\"";
    return false;
  }
  out->name = words[i];
  out->type = words[i + 2];
  if (hasDefault) {
    if (defaultText.empty()) {
      *error = "parameter \"" + Trim(text) + "\" has an empty default";
      return false;
    }
    out->defaultText = defaultText;
  }
  return true;
}

}  // namespace

// Works from left to right: name, parameter list, result type, then the positions of extends and
// assigns. A refusal returns at once and leaves in *out what was read before it, which the
// comparison tests look at too, so the order of the steps is part of the behaviour.
bool ParseDeclaration(const std::string& text, Declaration* out, std::string* error) {
  *out = Declaration();
  std::string rest = Trim(text);
  size_t nameEnd = 0;
  while (nameEnd < rest.size() && rest[nameEnd] != '(' &&
         !std::isspace(static_cast<unsigned char>(rest[nameEnd]))) {
    ++nameEnd;
  }
  out->name = rest.substr(0, nameEnd);
  if (!IsIdentifier(out->name)) {
    *error = "\"" + text + "\" does not start with a method name";
    return false;
  }
  rest = Trim(rest.substr(nameEnd));
  if (!rest.empty() && rest[0] == '(') {
    // The first ')' ends the list, even inside a quoted default. The list of F(x as string = ")")
    // is therefore x as string = ", and the remaining ") is refused as a bad ending.
    size_t close = rest.find(')');
    if (close == std::string::npos) {
      *error = "\"" + text + "\" has no closing parenthesis";
      return false;
    }
    std::string list = rest.substr(1, close - 1);
    if (list.find('(') != std::string::npos) {
      *error = "\"" + text + "\" has nested parentheses";
      return false;
    }
    // "F()" and "F( )" have no parameters, but a trailing comma leaves an empty last piece, which
    // ParseParameter refuses.
    if (!Trim(list).empty()) {
      size_t start = 0;
      while (true) {
        size_t comma = list.find(',', start);
        std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos
                                                                          : comma - start);
        Parameter param;
        if (!ParseParameter(piece, &param, error)) return false;
        out->params.push_back(param);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    rest = Trim(rest.substr(close + 1));
  }
  if (!rest.empty()) {
    std::string dummy;
    bool hasEquals = false;
    std::vector<std::string> words = Words(rest, &dummy, &hasEquals);
    if (hasEquals || words.size() != 2 || !SameName(words[0], "as") || !IsIdentifier(words[1])) {
      *error = "\"" + text + "\" ends in \"" + rest + "\" instead of \"as Type\"";
      return false;
    }
    out->returnType = words[1];
  }
  // Positions can be judged once the number of parameters is known. By now a bad ending has
  // already been refused, so that reason wins when both apply.
  for (size_t i = 0; i < out->params.size(); ++i) {
    const Parameter& param = out->params[i];
    if (param.extends && i != 0) {
      *error = "\"" + text + "\": only the first parameter can be extends";
      return false;
    }
    if (param.assigns && i + 1 != out->params.size()) {
      *error = "\"" + text + "\": only the last parameter can be assigns";
      return false;
    }
  }
  return true;
}

}  // namespace declarationoracle
