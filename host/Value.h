// Values as a host script holds them: integers, booleans, colours, strings and objects. A Value
// that holds a string or object owns one host reference to it and releases it when destroyed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/Object.h"
#include "host/String.h"
#include "abi/HostInterface.h"

namespace host {

class Value {
 public:
  enum class Type { Nil, Integer, Boolean, Color, String, Object };

  Value() = default;  // nil: no object, no string
  static Value Integer(int32_t value);
  static Value Boolean(bool value);
  static Value Color(uint32_t value);
  static Value String(const std::string& bytes, uint32_t encoding = kEncodingUTF8);
  // Takes one more host reference to the object or string.
  static Value Of(Object* object);
  static Value Of(HostString* string);
  // Takes over a reference the plug-in handed out (a result, a byref slot). False when the
  // handle is no live object/string, or the plug-in holds no reference to hand over.
  static bool AdoptObject(REALobject handle, const char* entryPoint, Value* out);
  static bool AdoptString(REALstring handle, const char* entryPoint, Value* out);

  Value(const Value& other);
  Value(Value&& other) noexcept;
  Value& operator=(Value other) noexcept;
  ~Value();

  Type type() const { return type_; }
  bool isNil() const { return type_ == Type::Nil; }
  int32_t integer() const { return static_cast<int32_t>(word_); }
  bool boolean() const { return word_ != 0; }
  uint32_t color() const { return word_; }
  HostString* string() const { return string_; }
  std::string bytes() const { return string_ ? string_->bytes() : std::string(); }
  uint32_t encoding() const { return string_ ? string_->encoding() : kEncodingRaw; }
  Object* object() const { return object_; }
  template <class T>
  T* as() const { return dynamic_cast<T*>(object_); }
  REALobject objectHandle() const {
    return object_ ? static_cast<REALobject>(const_cast<void*>(handle_)) : nullptr;
  }
  REALstring stringHandle() const {
    return string_ ? static_cast<REALstring>(const_cast<void*>(handle_)) : nullptr;
  }

  // Hands this value's reference to the plug-in (a byref variable during a call) and becomes
  // nil without releasing anything.
  void HandToPlugin();

  // The 32-bit word this value is passed as.
  uint32_t word() const;
  // "integer 5", "string \"abc\"", "IconQOX object", "nil" — for messages.
  std::string Describe() const;
  // The script type name: integer, boolean, color, string, the object's class, or nil.
  std::string TypeName() const;

 private:
  void Release();

  Type type_ = Type::Nil;
  uint32_t word_ = 0;
  HostString* string_ = nullptr;
  Object* object_ = nullptr;
  const void* handle_ = nullptr;  // kept apart: the object may be gone when the host has ended
};

// One argument of a call: a value, or a variable passed byref. A byref variable's reference
// goes to the plug-in for the call (the plug-in may release it and store a new one); after
// the call the variable takes over whatever reference the plug-in left in it.
class Arg {
 public:
  Arg(Value value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Arg Ref(Value* variable) {
    Arg arg{Value()};
    arg.ref_ = variable;
    return arg;
  }
  bool byRef() const { return ref_ != nullptr; }
  const Value& value() const { return ref_ ? *ref_ : value_; }
  Value* variable() const { return ref_; }

 private:
  Value value_;
  Value* ref_ = nullptr;
};

inline Arg Int(int32_t value) { return Value::Integer(value); }
inline Arg Bool(bool value) { return Value::Boolean(value); }
inline Arg Color(uint32_t value) { return Value::Color(value); }
inline Arg Str(const std::string& bytes, uint32_t encoding = kEncodingUTF8) {
  return Value::String(bytes, encoding);
}
inline Arg Ref(Value& variable) { return Arg::Ref(&variable); }

// What the host recorded for "RuntimeRaiseException".
struct RaisedException {
  std::string className;
  bool hasMessage = false;       // "Message" was set to a string
  std::string message;
  uint32_t messageEncoding = 0;
  int32_t errorNumber = 0;
  const void* handle = nullptr;  // the object raised; for identity checks only
};

struct CallResult {
  bool ok = false;
  std::string error;                         // when !ok: what was asked for and why it failed
  Value value;                               // the result; nil for methods without one
  std::optional<RaisedException> exception;  // raised during the call
  explicit operator bool() const { return ok; }
};

}  // namespace host
