// Calls by script name: class methods, setters, class extensions, module methods, global
// methods, constructors and properties.
#include <algorithm>
#include <exception>

#include "host/Host.h"
#include "host/core/Words.h"
#include "host/dispatch/Binding.h"
#include "host/dispatch/Invoke.h"
#include "host/objects/Builtins.h"
#include "host/objects/Instance.h"

namespace host {
namespace {

// method points into the Registration, so a candidate must not outlive it, nor may the method
// lists change while candidates are in use.
struct Candidate {
  const MethodInfo* method;
  void* function;
  std::vector<Parameter> params;  // the parameters a script passes
  std::string valueType;          // for setters: the type of the assigned value
  std::string owner;              // "IconQOX", "module IconGlobalsQOX", ...
};

std::string Plural(size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Leaves out the parameters that Dispatch fills itself: self takes the place of the extends one
// and the assigned value that of the assigns one. (extends c as Canvas, i as Integer, assigns v as
// Color) leaves just i when dropAssigns is set. The second test for empty is needed because one
// parameter may be both extends and assigns.
std::vector<Parameter> ScriptParams(const Declaration& parsed, bool dropAssigns) {
  std::vector<Parameter> params(parsed.params.begin() + parsed.FirstScriptParam(),
                                parsed.params.end());
  if (dropAssigns && !params.empty() && params.back().assigns) params.pop_back();
  return params;
}

// Methods of the class and its superclasses, then class extensions, then module methods that
// extend the class.
void CollectMethods(const Registration& registration, const Object& self, const std::string& name,
                    bool setters, std::vector<Candidate>* out) {
  // Only an Instance has a ClassInfo to walk; other objects go straight on to the extensions and
  // modules.
  if (auto* instance = dynamic_cast<const Instance*>(&self)) {
    const ClassInfo* info = instance->info();
    // The limit of 32 levels ends the walk even if superclass names form a circle.
    for (int depth = 0; info != nullptr && depth < 32; ++depth) {
      for (const MethodInfo& method : info->methods) {
        if (!SameName(method.parsed.name, name)) continue;
        // In classes and extensions one declaration can carry two functions, a plain one and a
        // setter. A method lacking the wanted one is passed over, and for a setter the declared
        // result type serves as the type of the assigned value.
        void* function = setters ? method.setter : method.function;
        if (function == nullptr) continue;
        Candidate candidate{&method, function, method.parsed.params, "", info->name};
        if (setters) candidate.valueType = method.parsed.returnType;
        out->push_back(std::move(candidate));
      }
      // Going upwards puts a subclass's methods ahead of its superclass's, and Dispatch keeps the
      // earlier of two equal fits, so the subclass wins a tie.
      info = info->superName.empty() ? nullptr : registration.FindClass(info->superName);
    }
  }
  for (const ClassInfo& extension : registration.extensions) {
    if (!self.IsA(extension.name)) continue;
    for (const MethodInfo& method : extension.methods) {
      if (!SameName(method.parsed.name, name)) continue;
      void* function = setters ? method.setter : method.function;
      if (function == nullptr) continue;
      Candidate candidate{&method, function, method.parsed.params, "",
                          "extension of " + extension.name};
      if (setters) candidate.valueType = method.parsed.returnType;
      out->push_back(std::move(candidate));
    }
  }
  for (const ModuleInfo& module : registration.modules) {
    for (const MethodInfo& method : module.methods) {
      const Declaration& parsed = method.parsed;
      if (!SameName(parsed.name, name) || !parsed.HasExtends() || method.function == nullptr) {
        continue;
      }
      // Module methods have a single function, so an assigns parameter is what marks a setter.
      // front() is valid here because HasExtends was tested above.
      if (!self.IsA(parsed.params.front().type) || parsed.HasAssigns() != setters) continue;
      Candidate candidate{&method, method.function, ScriptParams(parsed, setters), "",
                          "module " + module.name};
      // Taken from the full declaration, as ScriptParams has already removed this parameter from
      // the candidate's own list.
      if (setters) candidate.valueType = parsed.params.back().type;
      out->push_back(std::move(candidate));
    }
  }
}

void CollectGlobals(const Registration& registration, const std::string& qualified,
                    std::vector<Candidate>* out) {
  std::string moduleName, name = qualified;
  // The last dot separates: "A.B.Run" looks for Run in module "A.B". Without a dot the module name
  // stays empty, and the global methods and then every module are searched.
  size_t dot = qualified.rfind('.');
  if (dot != std::string::npos) {
    moduleName = qualified.substr(0, dot);
    name = qualified.substr(dot + 1);
  }
  if (moduleName.empty()) {
    for (const MethodInfo& method : registration.globals) {
      if (SameName(method.parsed.name, name) && method.function) {
        out->push_back({&method, method.function, method.parsed.params, "", "global methods"});
      }
    }
  }
  for (const ModuleInfo& module : registration.modules) {
    if (!moduleName.empty() && !SameName(module.name, moduleName)) continue;
    for (const MethodInfo& method : module.methods) {
      const Declaration& parsed = method.parsed;
      // Methods with extends are left out because a global call has no self to pass for that
      // parameter.
      if (SameName(parsed.name, name) && !parsed.HasExtends() && !parsed.HasAssigns() &&
          method.function) {
        out->push_back({&method, method.function, parsed.params, "", "module " + module.name});
      }
    }
  }
}

// Picks the candidate the arguments fit best (exact types first, then fewer defaults, then
// registration order) and calls it. self may be null (global methods).
CallResult Dispatch(Host& host, const std::vector<Candidate>& candidates, const Object* self,
                    const std::string& what, std::vector<Arg>& args, const Value* assigned) {
  CallResult result;
  if (candidates.empty()) {
    result.error = "no method " + what;
    return result;
  }
  const Candidate* best = nullptr;
  Binding bestBinding;
  std::string reasons;
  // Every candidate is bound in full to a Binding of its own. Reasons for refusals pile up along
  // the way but are shown only if none fits.
  for (const Candidate& candidate : candidates) {
    Binding binding;
    std::string why;
    bool fits = Bind(candidate.params, args, &binding, &why);
    // The assigned value can rule a candidate out but adds nothing to its score.
    if (fits && assigned != nullptr && Fit(candidate.valueType, *assigned) == 0) {
      fits = false;
      why = "the assigned value must be " + candidate.valueType + ", not " + assigned->Describe();
    }
    if (!fits) {
      reasons += "; \"" + candidate.method->declaration + "\" " + why;
      continue;
    }
    // Score decides before defaults: 4 with two defaults beats 3 with none, while at 4 against 4
    // the one with fewer defaults wins. Both comparisons are strict, so a full tie keeps the
    // candidate collected first.
    if (best == nullptr || binding.score > bestBinding.score ||
        (binding.score == bestBinding.score && binding.defaultsUsed < bestBinding.defaultsUsed)) {
      best = &candidate;
      // A move keeps the byref slots and the default values in the same heap storage, so addresses
      // taken during Bind stay good. The unique_ptr rules out a copy anyway.
      bestBinding = std::move(binding);
    }
  }
  if (best == nullptr) {
    result.error = "no overload of " + what + " takes " + Plural(args.size(), "argument") + " " +
                   DescribeArgs(args) + reasons;
    return result;
  }
  // The order is fixed: self, the bound arguments, the assigned value. A setter with two arguments
  // thus passes 4 words; a global method starts directly with its first argument.
  std::vector<uint32_t> words;
  if (self) words.push_back(PointerWord(self->handle()));
  words.insert(words.end(), bestBinding.words.begin(), bestBinding.words.end());
  if (assigned) words.push_back(assigned->word());
  // Tested before HandOverByRefs, so this return leaves no handed-over reference waiting for
  // CopyBack.
  if (words.size() > kMaxCallWords) {
    result.error = what + " needs more words than the host stand-in passes";
    return result;
  }
  const std::string& declaration = best->method->declaration;
  // Remembered so that an exception raised by an earlier call is not reported for this one.
  size_t raisedBefore = host.raisedExceptions().size();
  uint32_t word = 0;
  std::string thrown;
  // From here to CopyBack there must be no early return: the byref slots hold references that only
  // CopyBack gives back to the variables. This is why a C++ exception is caught and kept as text
  // instead of leaving the function.
  HandOverByRefs(bestBinding);
  try {
    word = InvokeWords(best->function, words);
  } catch (const std::exception& e) {
    thrown = what + " (\"" + declaration + "\") threw " + e.what();
  } catch (...) {
    thrown = what + " (\"" + declaration + "\") threw an exception";
  }
  std::string error;
  // Runs after a throw too, since the slots were handed over either way.
  bool ok = CopyBack(bestBinding, declaration.c_str(), &error);
  // After a throw word is still the initial 0 and not a result, so ResultValue is skipped. The
  // thrown text takes precedence over an error from CopyBack.
  if (!thrown.empty()) {
    result.error = thrown;
    return result;
  }
  // An exception raised through the host does not clear ok; callers have to look at
  // result.exception as well. If several were raised, the last is reported.
  if (host.raisedExceptions().size() > raisedBefore) {
    result.exception = host.raisedExceptions().back();
  }
  // For a class setter the declared result type describes the assigned value, so it must not be
  // used to read word. The empty type means no result.
  std::string resultType = assigned ? std::string() : best->method->parsed.returnType;
  // Called even if CopyBack failed, because the reference of a string or object result still has
  // to go to a value. ok needs both steps to succeed.
  if (!ResultValue(resultType, word, declaration.c_str(), &result.value, &error)) ok = false;
  result.ok = ok;
  result.error = error;
  return result;
}

CallResult Failure(const std::string& error) {
  CallResult result;
  result.error = error;
  return result;
}

// Callers must pass this test before using self.object(). A freed object gets its own message,
// apart from a value that is no object at all.
bool CheckSelf(const Value& self, const std::string& name, CallResult* failure) {
  if (self.type() == Value::Type::Object && IsLiveObject(self.objectHandle())) return true;
  *failure = Failure(name + " called on " + (self.type() == Value::Type::Object
                                                 ? std::string("a freed object")
                                                 : self.Describe()));
  return false;
}

// Only the low byte counts for a Boolean: 0x100 reads as false and 0xFFFFFF01 as true. An integer
// word is taken as signed, so 0xFFFFFFFF becomes -1.
Value TypedWord(const std::string& type, uint32_t word) {
  switch (ClassifyType(type)) {
    case TypeClass::Boolean: return Value::Boolean((word & 0xFF) != 0);
    case TypeClass::Color: return Value::Color(word);
    default: return Value::Integer(static_cast<int32_t>(word));
  }
}

// String and object words are references and would need ownership handling, so Get and Set accept
// only these plain types.
bool WordProperty(const std::string& type) {
  TypeClass typeClass = ClassifyType(type);
  return typeClass == TypeClass::Integer || typeClass == TypeClass::Boolean ||
         typeClass == TypeClass::Color;
}

// A registered property of one word (Integer, Boolean, ...), or null with the reason in *error.
const PropertyInfo* FindWordProperty(const Instance& instance, const std::string& property,
                                     const std::string& what, const char* verb,
                                     std::string* error) {
  const PropertyInfo* info = instance.info()->FindProperty(property);
  if (info == nullptr) {
    *error = "no property " + what;
    return nullptr;
  }
  if (!WordProperty(info->type)) {
    *error = "property " + what + " is of type " + info->type +
             ", which the host stand-in does not " + verb;
    return nullptr;
  }
  return info;
}

}  // namespace

Value Host::NewFolderItem(const std::string& path) {
  Value value;
  Value::AdoptObject((new FolderItem(path))->handle(), "NewFolderItem", &value);
  return value;
}

Value Host::NewMemoryBlock(const std::string& bytes) {
  auto* block = new MemoryBlock(bytes.size());
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), block->data());
  Value value;
  Value::AdoptObject(block->handle(), "NewMemoryBlock", &value);
  return value;
}

CallResult Host::New(const std::string& className, std::vector<Arg> args) {
  // With arguments, an exception class name falls through to the registered classes instead.
  if (IsExceptionClass(className) && args.empty()) {
    Object* exception = new ExceptionObject(
        SameName(className, "RuntimeException") ? "RuntimeException" : "OutOfMemoryException");
    CallResult result;
    Value::AdoptObject(exception->handle(), "New", &result.value);
    result.ok = true;
    return result;
  }
  const ClassInfo* info = registration_.FindClass(className);
  if (info == nullptr) return Failure("no class " + className + " to make a new instance of");
  Instance* instance = NewInstance(info->name);
  CallResult made;
  // The value takes the instance before any constructor runs, so every return below either hands
  // it on or lets it go.
  Value::AdoptObject(instance->handle(), "New", &made.value);
  std::vector<Candidate> constructors;
  // This also finds superclass constructors, so a class without its own can be made with the
  // arguments of an inherited one.
  CollectMethods(registration_, *instance, "Constructor", false, &constructors);
  bool hasDefault = false;
  for (const Candidate& candidate : constructors) {
    if (candidate.params.empty()) hasDefault = true;
  }
  // Without arguments and without a parameterless constructor the instance is returned with no
  // constructor run. Arguments always lead to Dispatch, which fails if no constructor takes them.
  if (args.empty() && !hasDefault) {
    made.ok = true;
    return made;
  }
  CallResult call = Dispatch(*this, constructors, instance, info->name + ".Constructor", args,
                             nullptr);
  if (!call.ok) return call;  // the new instance goes with made.value
  made.ok = true;
  // An exception raised in the constructor is passed on beside the new instance, and ok stays
  // true.
  made.exception = call.exception;
  return made;
}

CallResult Host::Call(const Value& self, const std::string& name, std::vector<Arg> args) {
  CallResult failure;
  // Has to come first: the lines below use self.object() without another test.
  if (!CheckSelf(self, name, &failure)) return failure;
  std::vector<Candidate> candidates;
  CollectMethods(registration_, *self.object(), name, false, &candidates);
  return Dispatch(*this, candidates, self.object(), self.object()->className() + "." + name, args,
                  nullptr);
}

CallResult Host::Assign(const Value& self, const std::string& name, const Value& value,
                        std::vector<Arg> args) {
  CallResult failure;
  if (!CheckSelf(self, name, &failure)) return failure;
  std::vector<Candidate> candidates;
  CollectMethods(registration_, *self.object(), name, true, &candidates);
  std::string what = self.object()->className() + "." + name + " =";
  // Replaces Dispatch's "no method" with a clearer text. The substr cuts the two characters " ="
  // off again.
  if (candidates.empty()) return Failure("no assignable method " + what.substr(0, what.size() - 2));
  return Dispatch(*this, candidates, self.object(), what, args, &value);
}

CallResult Host::CallGlobal(const std::string& name, std::vector<Arg> args) {
  std::vector<Candidate> candidates;
  CollectGlobals(registration_, name, &candidates);
  // The null self makes Dispatch pass the arguments alone.
  return Dispatch(*this, candidates, nullptr, "global " + name, args, nullptr);
}

CallResult Host::Get(const Value& self, const std::string& property) {
  CallResult result;
  if (!CheckSelf(self, property, &result)) return result;
  Object* object = self.object();
  std::string what = object->className() + "." + property;
  if (auto* instance = dynamic_cast<Instance*>(object)) {
    std::string error;
    const PropertyInfo* info = FindWordProperty(*instance, property, what, "read", &error);
    if (info == nullptr) return Failure(error);
    uint32_t word = 0;
    // Reading the field directly comes before the getter, which is called only for a property the
    // host does not read itself.
    if (info->hostReads()) {
      if (!ReadPropertyField(*instance, *info, &word)) return Failure("cannot read " + what);
    } else if (info->getter != nullptr) {
      // The getter receives the instance and info->param, the same two words that start the
      // setter's call in Set.
      word = InvokeWords(info->getter, {PointerWord(instance->handle()), info->param});
    } else {
      return Failure("property " + what + " cannot be read");
    }
    result.value = TypedWord(info->type, word);
    result.ok = true;
    return result;
  }
  int32_t number = 0;
  RBBoolean flag = 0;
  // Other objects are asked by name: GetInt first and GetBool only if it declines, so a name known
  // to both reads as an Integer.
  if (object->GetInt(property, &number)) {
    result.value = Value::Integer(number);
  } else if (object->GetBool(property, &flag)) {
    result.value = Value::Boolean(flag != 0);
  } else {
    return Failure("no property " + what);
  }
  result.ok = true;
  return result;
}

CallResult Host::Set(const Value& self, const std::string& property, const Value& value) {
  CallResult result;
  if (!CheckSelf(self, property, &result)) return result;
  Object* object = self.object();
  std::string what = object->className() + "." + property;
  if (auto* instance = dynamic_cast<Instance*>(object)) {
    std::string error;
    const PropertyInfo* info = FindWordProperty(*instance, property, what, "write", &error);
    if (info == nullptr) return Failure(error);
    // Must precede value.word(), as the field or setter below takes the bare word with no type
    // attached.
    if (Fit(info->type, value) == 0) {
      return Failure(what + " wants " + info->type + ", not " + value.Describe());
    }
    if (info->hostWrites()) {
      if (!WritePropertyField(*instance, *info, value.word())) return Failure("cannot write " + what);
    } else if (info->setter != nullptr) {
      InvokeWords(info->setter,
                  {PointerWord(instance->handle()), info->param, value.word()});
    } else {
      return Failure("property " + what + " cannot be written");
    }
    result.ok = true;
    return result;
  }
  // done stays false for a type neither branch handles, such as Boolean or Color, and this ends in
  // the same failure as a refused property.
  bool done = false;
  if (value.type() == Value::Type::Integer) done = object->SetInt(property, value.integer());
  // nil takes the string path, so a string property can be set to nil.
  if (value.type() == Value::Type::String || value.isNil()) {
    done = object->SetString(property, value.stringHandle());
  }
  if (!done) return Failure("cannot set " + what + " to " + value.Describe());
  result.ok = true;
  return result;
}

}  // namespace host
