/*
 * Implements the host's own object classes and the two lists of names that tell which classes the
 * host makes itself. Properties are reached by name through virtual getters and setters that
 * return false, leaving the object and the output alone, when the name is not theirs. An exception
 * also owns a host reference to its message string, which it gives up when the message is replaced
 * or in ReleaseHeld.
 */
#include "host/objects/Builtins.h"

#include "host/HostContext.h"
#include "host/dispatch/Declaration.h"

namespace host {
namespace {

// PluginNewInstance compares against its own list of these names, so a new class has to be added
// in both places.
const char* const kExceptionClasses[] = {"RuntimeException", "OutOfMemoryException"};

}  // namespace

FolderItem::FolderItem(std::string path)
    : Object(ObjectKind::FolderItem, "FolderItem"), path_(std::move(path)) {}

// The empty parentheses zero the bytes.
MemoryBlock::MemoryBlock(size_t size)
    : Object(ObjectKind::MemoryBlock, "MemoryBlock"), size_(size), bytes_(new unsigned char[size]()) {}

bool MemoryBlock::GetInt(const std::string& name, int32_t* out) {
  if (!SameName(name, "Size")) return false;
  *out = static_cast<int32_t>(size_);
  return true;
}

ExceptionObject::ExceptionObject(std::string className)
    : Object(ObjectKind::Exception, std::move(className)) {}

bool ExceptionObject::IsA(const std::string& className) const {
  // Every exception object also counts as a RuntimeException, whatever its class name.
  return Object::IsA(className) || SameName(className, "RuntimeException");
}

bool ExceptionObject::GetInt(const std::string& name, int32_t* out) {
  if (!SameName(name, "ErrorNumber")) return false;
  *out = errorNumber_;
  return true;
}

bool ExceptionObject::SetInt(const std::string& name, int32_t value) {
  if (!SameName(name, "ErrorNumber")) return false;
  errorNumber_ = value;
  return true;
}

bool ExceptionObject::SetString(const std::string& name, REALstring value) {
  if (!SameName(name, "Message")) return false;
  HostString* string = FindString(value, "REALSetPropValueString");
  // A null value clears the message, but an unknown handle fails and keeps the old one.
  if (value != nullptr && string == nullptr) return false;
  // Retaining first keeps the string alive when the same one is set again and this was its last
  // reference.
  if (string) string->HostRetain();
  if (message_) message_->HostRelease();
  message_ = string;
  return true;
}

void ExceptionObject::ReleaseHeld() {
  if (message_ && IsLiveString(message_->handle())) message_->HostRelease();
  message_ = nullptr;
}

bool IsExceptionClass(const std::string& className) {
  for (const char* name : kExceptionClasses) {
    if (SameName(className, name)) return true;
  }
  return false;
}

const std::vector<std::string>& BuiltinClassNames() {
  static const std::vector<std::string> names = {
      "Object", "FolderItem", "MemoryBlock", "Picture", "Graphics", "RuntimeException",
      "OutOfMemoryException", "Application", "ConsoleApplication", "WebApplication"};
  return names;
}

}  // namespace host
