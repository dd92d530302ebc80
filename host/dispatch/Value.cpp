/*
 * Carries one value between host and plug-in as a type tag with either a plain 32-bit word or, for
 * strings and objects, a pointer and its handle. A string or object value owns one host reference:
 * the factories and the Adopt functions obtain it, a copy adds its own, a move passes it along,
 * and Release or HandToPlugin ends it. Copying, releasing and handing over first ask whether the
 * handle is still live, because the pointer may outlast what it points to.
 */
#include "host/Value.h"

#include <cstdio>
#include <utility>

#include "host/HostContext.h"
#include "host/core/Words.h"

namespace host {

Value Value::Integer(int32_t value) {
  Value v;
  v.type_ = Type::Integer;
  // The bit pattern is kept, so -1 becomes 0xFFFFFFFF and casting back gives -1 again.
  v.word_ = static_cast<uint32_t>(value);
  return v;
}

Value Value::Boolean(bool value) {
  Value v;
  v.type_ = Type::Boolean;
  v.word_ = value ? 1 : 0;
  return v;
}

Value Value::Color(uint32_t value) {
  Value v;
  v.type_ = Type::Color;
  v.word_ = value;
  return v;
}

Value Value::String(const std::string& bytes, uint32_t encoding) {
  HostString* string = HostString::Create(bytes.data(), bytes.size(), encoding);
  // Turns the plug-in reference into the host reference this value owns, so no HostRetain follows;
  // one more would never be released.
  string->TakeFromPlugin();
  Value v;
  v.type_ = Type::String;
  v.string_ = string;
  v.handle_ = string->handle();
  return v;
}

Value Value::Of(Object* object) {
  Value v;
  // Null gives a default value that owns no reference.
  if (object == nullptr) return v;
  object->HostRetain();
  v.type_ = Type::Object;
  v.object_ = object;
  v.handle_ = object->handle();
  return v;
}

Value Value::Of(HostString* string) {
  Value v;
  if (string == nullptr) return v;
  string->HostRetain();
  v.type_ = Type::String;
  v.string_ = string;
  v.handle_ = string->handle();
  return v;
}

// Takes over the reference a plug-in gives away with an object it returns. A null handle is a
// valid result and succeeds with an empty value; on failure *out is empty too.
bool Value::AdoptObject(REALobject handle, const char* entryPoint, Value* out) {
  *out = Value();
  if (handle == nullptr) return true;
  Object* object = FindObject(handle, entryPoint);
  if (object == nullptr) return false;
  // TakeFromPlugin needs a plug-in reference to convert, so the count is tested first.
  if (object->pluginRefs() <= 0) {
    ReportViolation(entryPoint, "hands over a " + object->className() +
                                    " it holds no reference to (lock it before returning it)");
    return false;
  }
  object->TakeFromPlugin();
  out->type_ = Type::Object;
  out->object_ = object;
  out->handle_ = handle;
  return true;
}

// Follows the same rules as AdoptObject: null succeeds, an unknown or unreferenced string fails.
bool Value::AdoptString(REALstring handle, const char* entryPoint, Value* out) {
  *out = Value();
  if (handle == nullptr) return true;
  HostString* string = FindString(handle, entryPoint);
  if (string == nullptr) return false;
  if (string->pluginRefs() <= 0) {
    ReportViolation(entryPoint,
                    "hands over a string it holds no reference to (lock it before returning it)");
    return false;
  }
  string->TakeFromPlugin();
  out->type_ = Type::String;
  out->string_ = string;
  out->handle_ = handle;
  return true;
}

Value::Value(const Value& other)
    : type_(other.type_),
      word_(other.word_),
      string_(other.string_),
      object_(other.object_),
      handle_(other.handle_) {
  // Both values now share the pointer, so the copy needs a reference for its own destructor to
  // release.
  if (string_ && IsLiveString(handle_)) string_->HostRetain();
  if (object_ && IsLiveObject(handle_)) object_->HostRetain();
}

Value::Value(Value&& other) noexcept
    : type_(other.type_),
      word_(other.word_),
      string_(other.string_),
      object_(other.object_),
      handle_(other.handle_) {
  // Emptying the source leaves its destructor nothing to release; the count itself does not
  // change.
  other.handle_ = nullptr;
  other.type_ = Type::Nil;
  other.word_ = 0;
  other.string_ = nullptr;
  other.object_ = nullptr;
}

// The parameter is already a copy or a moved value, so after the swaps its destructor releases the
// old content. Self-assignment works for the same reason.
Value& Value::operator=(Value other) noexcept {
  std::swap(type_, other.type_);
  std::swap(word_, other.word_);
  std::swap(string_, other.string_);
  std::swap(object_, other.object_);
  std::swap(handle_, other.handle_);
  return *this;
}

Value::~Value() { Release(); }

// A value may outlive its host (the host frees everything at its end); then there is nothing
// left to release.
void Value::Release() {
  if (string_ && IsLiveString(handle_)) string_->HostRelease();
  if (object_ && IsLiveObject(handle_)) object_->HostRelease();
  string_ = nullptr;
  object_ = nullptr;
  handle_ = nullptr;
}

// Passes the reference on instead of releasing it. The value ends as nil, so its destructor does
// not release the same reference again.
void Value::HandToPlugin() {
  if (string_ && IsLiveString(handle_)) string_->GiveToPlugin();
  if (object_ && IsLiveObject(handle_)) object_->GiveToPlugin();
  string_ = nullptr;
  object_ = nullptr;
  handle_ = nullptr;
  type_ = Type::Nil;
  word_ = 0;
}

uint32_t Value::word() const {
  switch (type_) {
    case Type::String:
    case Type::Object:
      // Strings and objects travel as their handle; word_ is not used for them.
      return PointerWord(handle_);
    default:
      return word_;
  }
}

std::string Value::TypeName() const {
  switch (type_) {
    case Type::Nil: return "nil";
    case Type::Integer: return "integer";
    case Type::Boolean: return "boolean";
    case Type::Color: return "color";
    case Type::String: return "string";
    case Type::Object: return object_->className();
  }
  return "?";
}

std::string Value::Describe() const {
  char text[64];
  switch (type_) {
    case Type::Integer:
      return "integer " + std::to_string(integer());
    case Type::Boolean:
      return boolean() ? "boolean true" : "boolean false";
    case Type::Color:
      std::snprintf(text, sizeof text, "color &h%08X", static_cast<unsigned>(word_));
      return text;
    case Type::String:
      return "string \"" + bytes() + "\"";
    case Type::Object:
      return object_->className() + " object";
    case Type::Nil:
      break;
  }
  return "nil";
}

}  // namespace host
