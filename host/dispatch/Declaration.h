// Method declarations in the host's script syntax:
//   Name[(param, ...)] [as Type]
//   param: [byref|byval] [extends] [assigns] name as Type [= default]
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

struct Parameter {
  std::string name;
  std::string type;  // as written
  bool byRef = false;
  bool extends = false;
  bool assigns = false;
  std::optional<std::string> defaultText;  // as written after '='
};

struct Declaration {
  std::string name;
  std::vector<Parameter> params;
  std::string returnType;  // empty: no result

  // Parameters a script passes (those after an extends parameter, without the assigns one).
  size_t FirstScriptParam() const;
  bool HasExtends() const { return !params.empty() && params.front().extends; }
  bool HasAssigns() const { return !params.empty() && params.back().assigns; }
};

// False with a reason when the text is no declaration.
bool ParseDeclaration(const std::string& text, Declaration* out, std::string* error);

// Declarations compared as the host compares them: case and blanks do not matter.
std::string NormalizeDeclaration(const std::string& text);

bool SameName(const std::string& a, const std::string& b);  // case-insensitive

}  // namespace host
