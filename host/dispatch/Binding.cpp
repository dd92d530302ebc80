#include "host/dispatch/Binding.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/HostContext.h"
#include "host/core/Words.h"

namespace host {
namespace {

// Accepts an optional sign, then decimal digits or hexadecimal ones after &h or &c. The whole text
// must be consumed, so "12x" fails. The output may have been written even when the result is
// false.
bool ParseInteger(const std::string& text, int64_t* out) {
  std::string digits = text;
  int base = 10;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.erase(0, 1);
  }
  if (digits.size() > 2 && digits[0] == '&' && (digits[1] == 'h' || digits[1] == 'H')) {
    base = 16;
    digits.erase(0, 2);
  } else if (digits.size() > 2 && digits[0] == '&' && (digits[1] == 'c' || digits[1] == 'C')) {
    base = 16;
    digits.erase(0, 2);
  }
  if (digits.empty()) return false;
  char* end = nullptr;
  long long value = std::strtoll(digits.c_str(), &end, base);
  if (end == nullptr || *end != '\0') return false;
  *out = negative ? -value : value;
  // The range spans signed and unsigned 32-bit numbers, so &hFFFFFFFF passes as 4294967295 and
  // DefaultValue's cast makes it the integer -1. Text too long for 64 bits is clamped by strtoll
  // and fails here.
  return *out >= INT32_MIN && *out <= static_cast<int64_t>(UINT32_MAX);
}

}  // namespace

TypeClass ClassifyType(const std::string& type) {
  struct Known {
    std::string_view name;
    TypeClass typeClass;
  };
  static constexpr Known kKnown[] = {
      {"integer", TypeClass::Integer},      {"int32", TypeClass::Integer},
      {"uint32", TypeClass::Integer},       {"int16", TypeClass::Integer},
      {"uint16", TypeClass::Integer},       {"int8", TypeClass::Integer},
      {"uint8", TypeClass::Integer},        {"boolean", TypeClass::Boolean},
      {"color", TypeClass::Color},          {"string", TypeClass::String},
      {"double", TypeClass::Unsupported},   {"single", TypeClass::Unsupported},
      {"int64", TypeClass::Unsupported},    {"uint64", TypeClass::Unsupported},
      {"currency", TypeClass::Unsupported}, {"variant", TypeClass::Unsupported},
      {"ptr", TypeClass::Unsupported},      {"cstring", TypeClass::Unsupported},
      {"wstring", TypeClass::Unsupported},  {"pstring", TypeClass::Unsupported},
      {"text", TypeClass::Unsupported},     {"auto", TypeClass::Unsupported}};
  // Compared as SameName compares (up to a NUL, case aside): only a name of the type's length
  // can be it, so most are passed over without a comparison.
  const size_t length = std::strlen(type.c_str());
  for (const Known& known : kKnown) {
    if (known.name.size() == length && strcasecmp(type.c_str(), known.name.data()) == 0) {
      return known.typeClass;
    }
  }
  return TypeClass::Object;
}

// Rates a value for a parameter: 2 for its own type, 1 for an accepted substitute (an integer as a
// colour, nil as a string or object), 0 for no match. An object of a subclass rates 2 as well,
// because IsA decides.
int Fit(const std::string& type, const Value& value) {
  switch (ClassifyType(type)) {
    case TypeClass::Integer:
      return value.type() == Value::Type::Integer ? 2 : 0;
    case TypeClass::Boolean:
      return value.type() == Value::Type::Boolean ? 2 : 0;
    case TypeClass::Color:
      if (value.type() == Value::Type::Color) return 2;
      return value.type() == Value::Type::Integer ? 1 : 0;
    case TypeClass::String:
      if (value.type() == Value::Type::String) return 2;
      return value.isNil() ? 1 : 0;
    case TypeClass::Object:
      if (value.isNil()) return 1;
      if (value.type() != Value::Type::Object) return 0;
      return value.object()->IsA(type) ? 2 : 0;
    case TypeClass::Unsupported:
      return 0;
  }
  return 0;
}

// Converts the default written in a declaration. Strings need their surrounding quotes, which are
// cut off without handling escapes, and nil is the one default an object parameter can have.
bool DefaultValue(const std::string& type, const std::string& text, Value* out) {
  int64_t number = 0;
  switch (ClassifyType(type)) {
    case TypeClass::Integer:
      if (!ParseInteger(text, &number)) return false;
      *out = Value::Integer(static_cast<int32_t>(number));
      return true;
    case TypeClass::Color:
      if (!ParseInteger(text, &number)) return false;
      *out = Value::Color(static_cast<uint32_t>(number));
      return true;
    case TypeClass::Boolean:
      if (SameName(text, "true") || SameName(text, "false")) {
        *out = Value::Boolean(SameName(text, "true"));
        return true;
      }
      return false;
    case TypeClass::String:
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        *out = Value::String(text.substr(1, text.size() - 2));
        return true;
      }
      return false;
    case TypeClass::Object:
      if (!SameName(text, "nil")) return false;
      *out = Value();
      return true;
    case TypeClass::Unsupported:
      return false;
  }
  return false;
}

// Appends to the binding and adds to its score, so it expects a fresh one; after a failure the
// binding may be partly filled. It keeps pointers to the byref parameters and variables, which
// must outlive it.
bool Bind(const std::vector<Parameter>& params, const std::vector<Arg>& args, Binding* out,
          std::string* why) {
  if (args.size() > params.size()) {
    *why = "takes at most " + std::to_string(params.size()) + " arguments";
    return false;
  }
  size_t byRefCount = 0;
  for (const Parameter& param : params) byRefCount += param.byRef ? 1 : 0;
  // Allocated once at full size, because the words pushed below hold addresses into this array and
  // it must not move. The extra element keeps it non-empty without byref parameters.
  out->slots.reset(new uint32_t[byRefCount + 1]());
  size_t slot = 0;
  for (size_t i = 0; i < params.size(); ++i) {
    const Parameter& param = params[i];
    if (ClassifyType(param.type) == TypeClass::Unsupported) {
      *why = "parameter " + param.name + " is of type " + param.type +
             ", which the host stand-in does not pass";
      return false;
    }
    if (i >= args.size()) {
      Value fallback;
      if (!param.defaultText) {
        *why = "needs an argument for " + param.name;
        return false;
      }
      if (param.byRef || !DefaultValue(param.type, *param.defaultText, &fallback)) {
        *why = "cannot use the default of " + param.name + " (" + *param.defaultText + ")";
        return false;
      }
      out->words.push_back(fallback.word());
      // The binding keeps the default value alive, since for a string the word pushed above is a
      // handle that needs this reference.
      out->defaults.push_back(std::move(fallback));
      ++out->defaultsUsed;
      continue;
    }
    const Arg& arg = args[i];
    if (param.byRef != arg.byRef()) {
      *why = param.byRef ? param.name + " is byref and needs a variable"
                         : param.name + " is not byref";
      return false;
    }
    int fit = Fit(param.type, arg.value());
    if (fit == 0) {
      *why = param.name + " wants " + param.type + ", not " + arg.value().Describe();
      return false;
    }
    // For example, an integer given to a color parameter and another to an integer parameter score
    // 1 + 2 = 3. Defaults add nothing here and are counted separately.
    out->score += fit;
    if (param.byRef) {
      out->slots[slot] = arg.value().word();
      out->words.push_back(PointerWord(&out->slots[slot]));
      out->byRefParams.push_back(&param);
      out->byRefVariables.push_back(arg.variable());
      ++slot;
    } else {
      out->words.push_back(arg.value().word());
    }
  }
  return true;
}

// Must run after Bind, which has already stored the handles in the slots, because handing over
// turns the variables nil. Numbers, booleans and colours own no reference and stay as they are.
void HandOverByRefs(const Binding& binding) {
  for (size_t i = 0; i < binding.byRefParams.size(); ++i) {
    TypeClass typeClass = ClassifyType(binding.byRefParams[i]->type);
    if (typeClass == TypeClass::String || typeClass == TypeClass::Object) {
      binding.byRefVariables[i]->HandToPlugin();
    }
  }
}

// Slot i belongs to byref parameter i, as Bind fills both in the same order. A bad handle does not
// stop the loop, so references left in later slots are still taken over; the error text then names
// the last failure. The failed variable is not assigned and stays nil from the handover.
bool CopyBack(const Binding& binding, const char* what, std::string* error) {
  bool ok = true;
  for (size_t i = 0; i < binding.byRefParams.size(); ++i) {
    const Parameter& param = *binding.byRefParams[i];
    Value* variable = binding.byRefVariables[i];
    uint32_t word = binding.slots[i];
    Value changed;
    switch (ClassifyType(param.type)) {
      case TypeClass::Integer: changed = Value::Integer(static_cast<int32_t>(word)); break;
      case TypeClass::Color: changed = Value::Color(word); break;
      // Only the low byte counts as the boolean: 0x100 reads as false, 0x101 as true.
      case TypeClass::Boolean: changed = Value::Boolean((word & 0xFF) != 0); break;
      case TypeClass::String:
        if (!Value::AdoptString(static_cast<REALstring>(WordPointer(word)), what, &changed)) {
          *error = std::string(what) + " left a bad string in byref " + param.name;
          ok = false;
          continue;
        }
        break;
      case TypeClass::Object:
        if (!Value::AdoptObject(static_cast<REALobject>(WordPointer(word)), what, &changed)) {
          *error = std::string(what) + " left a bad object in byref " + param.name;
          ok = false;
          continue;
        }
        break;
      case TypeClass::Unsupported:
        continue;
    }
    *variable = std::move(changed);
  }
  return ok;
}

bool ResultValue(const std::string& type, uint32_t word, const char* what, Value* out,
                 std::string* error) {
  // An empty type means a method without a result, so the word is ignored.
  if (type.empty()) {
    *out = Value();
    return true;
  }
  switch (ClassifyType(type)) {
    case TypeClass::Integer: *out = Value::Integer(static_cast<int32_t>(word)); return true;
    case TypeClass::Color: *out = Value::Color(word); return true;
    case TypeClass::Boolean: *out = Value::Boolean((word & 0xFF) != 0); return true;
    case TypeClass::String:
      if (Value::AdoptString(static_cast<REALstring>(WordPointer(word)), what, out)) return true;
      *error = std::string(what) + " returned a bad string";
      return false;
    case TypeClass::Object:
      if (!Value::AdoptObject(static_cast<REALobject>(WordPointer(word)), what, out)) {
        *error = std::string(what) + " returned a bad object";
        return false;
      }
      // The reference has been adopted by this point, so an object of the wrong class is still
      // released along with the output value. Nil fits every class.
      if (!out->isNil() && !out->object()->IsA(type)) {
        ReportViolation(what, "returns a " + out->object()->className() + " as " + type);
        *error = std::string(what) + " returned a " + out->object()->className() +
                 " where its declaration promises " + type;
        return false;
      }
      return true;
    case TypeClass::Unsupported:
      break;
  }
  *error = std::string(what) + " returns " + type + ", which the host stand-in does not take";
  return false;
}

// Gives type names without values, such as "(integer, byref string)".
std::string DescribeArgs(const std::vector<Arg>& args) {
  std::string text = "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) text += ", ";
    if (args[i].byRef()) text += "byref ";
    text += args[i].value().TypeName();
  }
  return text + ")";
}

}  // namespace host
