#include "host/dispatch/Declaration.h"

#include <strings.h>

#include <algorithm>
#include <string_view>

namespace host {
namespace {

// The classes of the C locale, which the host runs in: declarations are ASCII text.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsIdentifier(std::string_view word) {
  if (word.empty()) return false;
  if (!IsAlpha(word[0]) && word[0] != '_') return false;
  for (char c : word) {
    if (!IsAlnum(c) && c != '_' && c != '.') return false;
  }
  return true;
}

// Compared as SameName compares: case-insensitive, a NUL ends the word.
bool IsKeyword(std::string_view word, const char* lowerKeyword) {
  for (size_t i = 0;; ++i) {
    const char c = i < word.size() ? Lower(word[i]) : '\0';
    if (c != lowerKeyword[i]) return false;
    if (c == '\0') return true;
  }
}

// The next blank-separated word of *rest (empty when none is left); *rest moves past it.
std::string_view NextWord(std::string_view* rest) {
  size_t begin = 0;
  while (begin < rest->size() && IsSpace((*rest)[begin])) ++begin;
  size_t end = begin;
  while (end < rest->size() && !IsSpace((*rest)[end])) ++end;
  std::string_view word = rest->substr(begin, end - begin);
  rest->remove_prefix(end);
  return word;
}

// [byref|byval|extends|assigns]... name as Type [= default]
bool ParseParameter(std::string_view text, Parameter* out, std::string* error) {
  std::string_view head = text;
  std::string_view defaultText;
  const size_t equals = text.find('=');
  const bool hasDefault = equals != std::string_view::npos;
  if (hasDefault) {
    head = text.substr(0, equals);
    defaultText = Trim(text.substr(equals + 1));
  }
  std::string_view word = NextWord(&head);
  for (; !word.empty(); word = NextWord(&head)) {
    if (IsKeyword(word, "byref")) {
      out->byRef = true;
    } else if (IsKeyword(word, "byval")) {
    } else if (IsKeyword(word, "extends")) {
      out->extends = true;
    } else if (IsKeyword(word, "assigns")) {
      out->assigns = true;
    } else {
      break;
    }
  }
  const std::string_view name = word;
  const std::string_view as = NextWord(&head);
  const std::string_view type = NextWord(&head);
  const bool threeWords = !type.empty() && NextWord(&head).empty();
  if (!threeWords || !IsKeyword(as, "as") || !IsIdentifier(name) || !IsIdentifier(type)) {
    *error = "parameter \"" + std::string(Trim(text)) + "\" is not \"name as Type\"";
    return false;
  }
  out->name.assign(name);
  out->type.assign(type);
  if (hasDefault) {
    if (defaultText.empty()) {
      *error = "parameter \"" + std::string(Trim(text)) + "\" has an empty default";
      return false;
    }
    out->defaultText.emplace(defaultText);
  }
  return true;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

size_t Declaration::FirstScriptParam() const { return HasExtends() ? 1 : 0; }

std::string NormalizeDeclaration(const std::string& text) {
  std::string normal;
  normal.reserve(text.size());
  for (char c : text) {
    if (!IsSpace(c)) normal += Lower(c);
  }
  return normal;
}

bool ParseDeclaration(const std::string& text, Declaration* out, std::string* error) {
  *out = Declaration();
  std::string_view rest = Trim(text);
  size_t nameEnd = 0;
  while (nameEnd < rest.size() && rest[nameEnd] != '(' && !IsSpace(rest[nameEnd])) ++nameEnd;
  out->name.assign(rest.substr(0, nameEnd));
  if (!IsIdentifier(out->name)) {
    *error = "\"" + text + "\" does not start with a method name";
    return false;
  }
  rest = Trim(rest.substr(nameEnd));
  if (!rest.empty() && rest[0] == '(') {
    const size_t close = rest.find(')');
    if (close == std::string_view::npos) {
      *error = "\"" + text + "\" has no closing parenthesis";
      return false;
    }
    const std::string_view list = rest.substr(1, close - 1);
    if (list.find('(') != std::string_view::npos) {
      *error = "\"" + text + "\" has nested parentheses";
      return false;
    }
    if (!Trim(list).empty()) {
      out->params.reserve(static_cast<size_t>(std::count(list.begin(), list.end(), ',')) + 1);
      size_t start = 0;
      while (true) {
        const size_t comma = list.find(',', start);
        const std::string_view piece = list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        Parameter param;
        if (!ParseParameter(piece, &param, error)) return false;
        out->params.push_back(std::move(param));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    }
    rest = Trim(rest.substr(close + 1));
  }
  if (!rest.empty()) {
    std::string_view head = rest.substr(0, rest.find('='));
    const bool hasEquals = head.size() != rest.size();
    const std::string_view as = NextWord(&head);
    const std::string_view type = NextWord(&head);
    const bool twoWords = !type.empty() && NextWord(&head).empty();
    if (hasEquals || !twoWords || !IsKeyword(as, "as") || !IsIdentifier(type)) {
      *error = "\"" + text + "\" ends in \"" + std::string(rest) + "\" instead of \"as Type\"";
      return false;
    }
    out->returnType.assign(type);
  }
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

}  // namespace host
