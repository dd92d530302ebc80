#include "host/dispatch/Declaration.h"

#include <strings.h>

#include <cstring>
#include <string_view>

namespace host {
namespace {

// The classes of the C locale, which the host runs in: declarations are ASCII text.
enum CharClass : unsigned char { kSpace = 1, kIdentifierStart = 2, kIdentifierChar = 4 };

// Bits are combined per character: a letter or '_' may start and continue an identifier, while a
// digit or '.' may only continue one. Bytes left at 0, such as '-' or anything above ASCII, make a
// word fail the identifier test.
struct CharClasses {
  unsigned char of[256] = {};
  constexpr CharClasses() {
    for (int c = '\t'; c <= '\r'; ++c) of[c] = kSpace;
    of[int(' ')] = kSpace;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = kIdentifierStart | kIdentifierChar;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = kIdentifierStart | kIdentifierChar;
    for (int c = '0'; c <= '9'; ++c) of[c] = kIdentifierChar;
    of[int('_')] = kIdentifierStart | kIdentifierChar;
    of[int('.')] = kIdentifierChar;
  }
};
constexpr CharClasses kClasses;

// The cast matters where char is signed: a byte from 0x80 up would otherwise give a negative
// index.
unsigned char ClassOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }
bool IsSpace(char c) { return (ClassOf(c) & kSpace) != 0; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The result points into the same characters, so it lives no longer than they do. All-blank text
// gives an empty view.
std::string_view Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Compared as SameName compares: case-insensitive, a NUL ends the word.
bool IsKeyword(std::string_view word, const char* lowerKeyword) {
  // lowerKeyword must already be lower case, since only word is folded. The loop cannot run past
  // the keyword's end: "byrefs" against "byref" fails when 's' meets the closing NUL, and "by"
  // fails when its own end meets 'r'.
  for (size_t i = 0;; ++i) {
    const char c = i < word.size() ? Lower(word[i]) : '\0';
    if (c != lowerKeyword[i]) return false;
    if (c == '\0') return true;
  }
}

// The blank-separated words of a text, each read once, with whether it is an identifier: a
// letter or '_', then letters, digits, '_' and '.'.
class Words {
 public:
  explicit Words(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  // The next word, empty when none is left.
  std::string_view Next(bool* identifier) {
    while (at_ != end_ && IsSpace(*at_)) ++at_;
    const char* begin = at_;
    // seen holds one bit that each character can only clear, so a single bad one spoils the word:
    // "a-b" loses it at '-', and "9x" begins at 0 because a digit cannot start an identifier.
    unsigned char seen = kIdentifierChar;
    if (at_ != end_) seen = ClassOf(*at_) & kIdentifierStart ? kIdentifierChar : 0;
    for (; at_ != end_; ++at_) {
      const unsigned char classes = ClassOf(*at_);
      if (classes & kSpace) break;
      seen &= classes;
    }
    *identifier = at_ != begin && seen != 0;
    return std::string_view(begin, static_cast<size_t>(at_ - begin));
  }
  // Skips trailing blanks first, so "x as Integer  " counts as ended after its third word.
  bool AtEnd() {
    while (at_ != end_ && IsSpace(*at_)) ++at_;
    return at_ == end_;
  }

 private:
  const char* at_;
  const char* end_;
};

// [byref|byval|extends|assigns]... name as Type [= default]
bool ParseParameter(std::string_view text, Parameter* out, std::string* error) {
  // Only the first '=' separates, so the default may contain others: s as String = "a=b" keeps
  // "a=b" whole. Without one, substr(0, npos) takes the full text.
  const size_t equals = text.find('=');
  const bool hasDefault = equals != std::string_view::npos;
  Words words(text.substr(0, equals));
  bool nameIsIdentifier = false;
  std::string_view word = words.Next(&nameIsIdentifier);
  // Modifiers may come in any order; the first word that is not one becomes the name. byval is
  // accepted and changes nothing.
  for (; !word.empty(); word = words.Next(&nameIsIdentifier)) {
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
  bool unused = false, typeIsIdentifier = false;
  const std::string_view as = words.Next(&unused);
  const std::string_view type = words.Next(&typeIsIdentifier);
  // AtEnd turns away a fourth word, as in "x as Integer y". Too few words leave type empty.
  const bool threeWords = !type.empty() && words.AtEnd();
  if (!threeWords || !IsKeyword(as, "as") || !nameIsIdentifier || !typeIsIdentifier) {
    *error = "parameter \"" + std::string(Trim(text)) + "\" is not \"name as Type\"";
    return false;
  }
  out->name = std::string(name);
  out->type = std::string(type);
  if (hasDefault) {
    // A bare '=' is refused, so defaultText without a value means just that no '=' was written.
    const std::string_view defaultText = Trim(text.substr(equals + 1));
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
  // strcasecmp reads up to a NUL, a byte against a byte: texts that differ in length up to
  // their NULs never match, which settles most comparisons of names without the call.
  if (a.size() != b.size() && std::strlen(a.c_str()) != std::strlen(b.c_str())) return false;
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// ParseDeclaration allows extends on the first parameter only, so there is at most one to skip.
size_t Declaration::FirstScriptParam() const { return HasExtends() ? 1 : 0; }

// Blanks between words go too: "Foo(x as Integer)" becomes "foo(xasinteger)". The result is for
// comparing, not for parsing again.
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
  unsigned char seen = 0;
  if (!rest.empty()) seen = ClassOf(rest[0]) & kIdentifierStart ? kIdentifierChar : 0;
  for (; nameEnd < rest.size() && rest[nameEnd] != '('; ++nameEnd) {
    const unsigned char classes = ClassOf(rest[nameEnd]);
    if (classes & kSpace) break;
    seen &= classes;
  }
  out->name = std::string(rest.substr(0, nameEnd));
  if (nameEnd == 0 || seen == 0) {
    *error = "\"" + text + "\" does not start with a method name";
    return false;
  }
  rest = Trim(rest.substr(nameEnd));
  if (!rest.empty() && rest[0] == '(') {
    // Up to the first ')': whether a '(' comes first, how many commas, anything but blanks,
    // each found by the library's byte search (a list holds few commas and rarely a blank).
    const size_t close = rest.find(')', 1);
    if (close == std::string_view::npos) {
      *error = "\"" + text + "\" has no closing parenthesis";
      return false;
    }
    const std::string_view inside = rest.substr(1, close - 1);
    const bool nested = inside.find('(') != std::string_view::npos;
    size_t commas = 0;
    for (size_t at = inside.find(','); at != std::string_view::npos; at = inside.find(',', at + 1)) {
      ++commas;
    }
    size_t firstWord = 0;
    while (firstWord < inside.size() && IsSpace(inside[firstWord])) ++firstWord;
    const bool blank = firstWord == inside.size();
    if (nested) {
      *error = "\"" + text + "\" has nested parentheses";
      return false;
    }
    if (!blank) {
      const std::string_view list = rest.substr(1, close - 1);
      out->params.reserve(commas + 1);
      size_t start = 0;
      while (true) {
        const size_t comma = list.find(',', start);
        const std::string_view piece = list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Read in place; a parameter that is refused is not kept.
        if (!ParseParameter(piece, &out->params.emplace_back(), error)) {
          out->params.pop_back();
          return false;
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
    }
    rest = Trim(rest.substr(close + 1));
  }
  if (!rest.empty()) {
    const size_t equals = rest.find('=');
    Words words(rest.substr(0, equals));
    bool unused = false, typeIsIdentifier = false;
    const std::string_view as = words.Next(&unused);
    const std::string_view type = words.Next(&typeIsIdentifier);
    const bool twoWords = !type.empty() && words.AtEnd();
    if (equals != std::string_view::npos || !twoWords || !IsKeyword(as, "as") ||
        !typeIsIdentifier) {
      *error = "\"" + text + "\" ends in \"" + std::string(rest) + "\" instead of \"as Type\"";
      return false;
    }
    out->returnType = std::string(type);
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
