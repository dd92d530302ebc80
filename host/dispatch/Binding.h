// Turning script values into the words a plug-in function receives, and its result word back
// into a value, by the types of a declaration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/Value.h"
#include "host/dispatch/Declaration.h"

namespace host {

enum class TypeClass { Integer, Boolean, Color, String, Object, Unsupported };
TypeClass ClassifyType(const std::string& type);

// How well a value fits a parameter type: 0 not at all, 1 by conversion or nil, 2 exactly.
int Fit(const std::string& type, const Value& value);

// A value from a default written in a declaration ("0", "-1", "&hFF", "true", "\"x\"", "nil").
bool DefaultValue(const std::string& type, const std::string& text, Value* out);

// The arguments bound to one candidate's parameters.
struct Binding {
  std::vector<uint32_t> words;             // what follows self
  std::vector<const Parameter*> byRefParams;
  std::vector<Value*> byRefVariables;
  std::unique_ptr<uint32_t[]> slots;       // byref storage, one per byref parameter
  std::vector<Value> defaults;             // keeps filled-in default strings alive
  int score = 0;
  int defaultsUsed = 0;
};

// Binds args to params; false with a reason when they do not fit.
bool Bind(const std::vector<Parameter>& params, const std::vector<Arg>& args, Binding* out,
          std::string* why);

// Hands the references of byref string and object variables to the plug-in, before the call.
void HandOverByRefs(const Binding& binding);
// Reads byref slots back into the variables after the call; string and object variables take
// over the reference left in their slot.
bool CopyBack(const Binding& binding, const char* what, std::string* error);

// The value a function of this result type returned in word; the reference of a string or
// object result goes to the value.
bool ResultValue(const std::string& type, uint32_t word, const char* what, Value* out,
                 std::string* error);

// "(integer, string)" for messages.
std::string DescribeArgs(const std::vector<Arg>& args);

}  // namespace host
