// Exceptions, their C++ form in flight, and the class methods another component may add.
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "Foundation.h"
#include "FoundationObjects.h"

namespace {

// Keyed by the selector's text, so two selector pointers with equal text find the same method.
struct ClassMethods {
  std::mutex lock;
  std::map<std::string, platform::ClassMethod> methods;
};

ClassMethods& Methods() {
  static auto* methods = new ClassMethods;  // outlives every static that may raise
  return *methods;
}

// Returns a copy taken under the lock. The method is called after the lock is gone, so it may
// itself add or remove class methods.
platform::ClassMethod FindMethod(SEL selector) {
  if (selector == nullptr) return nullptr;
  ClassMethods& m = Methods();
  std::lock_guard<std::mutex> guard(m.lock);
  auto it = m.methods.find(selector);
  return it == m.methods.end() ? nullptr : it->second;
}

// The result is null for a null or dead object; otherwise it carries one reference that the holder
// must release.
NSObject* Retained(NSObject* object) { return object ? object->retain() : nullptr; }

}  // namespace

ObjCThrown::ObjCThrown(NSObject* object) : object_(Retained(object)) {}
// C++ may copy an exception in flight, so each copy takes its own reference and its destructor
// gives it back.
ObjCThrown::ObjCThrown(const ObjCThrown& other) : object_(Retained(other.object_)) {}
ObjCThrown::~ObjCThrown() {
  if (object_) object_->release();
}

// Null when the thrown object is not an NSException, so a handler must check before using it.
NSException* ObjCThrown::exception() const { return dynamic_cast<NSException*>(object_); }

void ObjCThrown::Throw(NSObject* object) { throw ObjCThrown(object); }

NSException::NSException(NSString* name, NSString* reason, NSDictionary* userInfo)
    : name_(static_cast<NSString*>(Retained(name))),
      reason_(static_cast<NSString*>(Retained(reason))),
      userInfo_(static_cast<NSDictionary*>(Retained(userInfo))) {}

NSException::~NSException() {
  if (name_) name_->release();
  if (reason_) reason_->release();
  if (userInfo_) userInfo_->release();
}

NSException* NSException::exceptionWithName(NSString* name, NSString* reason,
                                            NSDictionary* userInfo) {
  NSException* made = new (std::nothrow) NSException(name, reason, userInfo);
  return made ? static_cast<NSException*>(made->autorelease()) : nullptr;
}

// If the exception object cannot be made, std::bad_alloc is thrown instead; this function never
// returns normally.
void NSException::raise(NSString* name, NSString* reason) {
  NSException* exception = exceptionWithName(name, reason, nullptr);
  if (exception == nullptr) throw std::bad_alloc();
  exception->raise();
}

// The thrown wrapper retains the object, so an autoreleased exception survives its pool being
// popped while the stack unwinds.
void NSException::raise() { ObjCThrown::Throw(this); }

bool NSException::respondsToSelector(SEL selector) { return FindMethod(selector) != nullptr; }

// Calls the registered method with the argument, or raises for an unknown or null selector. No
// return follows the raise because it always throws. For "foo" the reason reads "+[NSException
// foo]: unrecognized selector sent to class".
void* NSException::sendClassMessage(SEL selector, void* argument) {
  if (platform::ClassMethod method = FindMethod(selector)) return method(argument);
  std::string reason = std::string("+[NSException ") + (selector ? selector : "(null)") +
                       "]: unrecognized selector sent to class";
  raise(NSSTR("NSInvalidArgumentException"), NSString::stringWithUTF8String(reason.c_str()));
}

// Gives the reason alone, without the name or userInfo.
std::string NSException::description() const {
  return reason_ ? reason_->description() : std::string("(null)");
}

namespace platform {

void AddExceptionClassMethod(const char* selector, ClassMethod method) {
  if (selector == nullptr || method == nullptr) return;
  ClassMethods& m = Methods();
  std::lock_guard<std::mutex> guard(m.lock);
  // Adding a selector again replaces its earlier method.
  m.methods[selector] = method;
}

void RemoveExceptionClassMethod(const char* selector) {
  if (selector == nullptr) return;
  ClassMethods& m = Methods();
  std::lock_guard<std::mutex> guard(m.lock);
  // Removing a selector that was never added does nothing.
  m.methods.erase(selector);
}

void RemoveExceptionClassMethods() {
  ClassMethods& m = Methods();
  std::lock_guard<std::mutex> guard(m.lock);
  m.methods.clear();
}

}  // namespace platform
