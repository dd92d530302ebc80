// Foundation in C++ form: the few classes the plug-in and the AppKit stand-in build on.
//
// An Objective-C object is a C++ object of a class derived from NSObject; a message is a member
// function (a class method is a static one) and a selector is its name ("NewNSExceptionQOX:").
// Memory follows the platform's rules: alloc() and the constructors of derived classes give one
// reference owned by the caller, the class's convenience makers give autoreleased objects,
// retain() adds a reference, release() drops one and the last release deletes the object.
// Objects are never deleted directly.
//
// A derived class (the AppKit stand-in's NSImage, say) derives publicly from NSObject, names
// itself in className() and describes itself in description(); holding another object means
// retaining it and releasing it in the destructor. Every live object is counted by class, so a
// test can tell which object leaked.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CoreFoundation.h"

using SEL = const char*;  // a selector is its name

class NSString;
class NSException;

class NSObject {
 public:
  static NSObject* alloc();
  NSObject* init() { return this; }

  // A message to an object that is not alive (freed, or never made) is refused and reported
  // (platform::FoundationMisuseCount); retain() then gives null.
  NSObject* retain();
  void release();
  NSObject* autorelease();  // into the innermost pool; without one the object leaks
  long retainCount() const;

  template <class T>
  bool isKindOfClass() const {
    return dynamic_cast<const T*>(this) != nullptr;
  }
  virtual const char* className() const { return "NSObject"; }
  // The text that %@ prints.
  virtual std::string description() const;

  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;

 protected:
  NSObject();
  // For objects made once per process (constant strings): retain and release leave them alone
  // and they are not counted.
  struct Immortal {};
  explicit NSObject(Immortal);
  virtual ~NSObject();

 private:
  long retainCount_ = 1;
  const bool immortal_ = false;
};

// The pool is pushed by init() and goes with the pool's last release (or drain()), releasing
// what was autoreleased into it and into every pool made inside it and not yet released.
class NSAutoreleasePool : public NSObject {
 public:
  static NSAutoreleasePool* alloc();
  NSAutoreleasePool* init();
  void drain() { release(); }
  const char* className() const override { return "NSAutoreleasePool"; }

 protected:
  NSAutoreleasePool() = default;
  ~NSAutoreleasePool() override;

 private:
  platform::AutoreleasePoolToken token_ = 0;
};

// A string over a Core Foundation string, which it retains.
class NSString : public NSObject {
 public:
  // Autoreleased; null when the text is not valid UTF-8 or the string is null.
  static NSString* stringWithUTF8String(const char* text);
  static NSString* stringWithCFString(CFStringRef string);
  static NSString* stringWithCharacters(const UniChar* units, size_t count);
  // @"text": one immortal string per distinct text (see NSSTR).
  static NSString* constantWithUTF8String(const char* utf8);

  CFStringRef CFString() const { return string_; }  // borrowed
  CFIndex length() const;
  // The text as UTF-8, kept as long as the string lives; null for an unpaired surrogate.
  const char* UTF8String() const;
  bool isEqualToString(const NSString* other) const;

  const char* className() const override { return "NSString"; }
  std::string description() const override;

 protected:
  explicit NSString(CFStringRef retained);
  NSString(CFStringRef retained, Immortal);
  ~NSString() override;

 private:
  CFStringRef string_;
  mutable std::string utf8_;
  mutable bool utf8Made_ = false;
};

#define NSSTR(text) NSString::constantWithUTF8String("" text "")

// Keys are strings; keys and values are retained.
class NSDictionary : public NSObject {
 public:
  using Entries = std::vector<std::pair<NSString*, NSObject*>>;
  // Autoreleased; a null key or value is left out.
  static NSDictionary* dictionaryWithEntries(const Entries& entries);

  NSObject* objectForKey(const NSString* key) const;
  size_t count() const { return entries_.size(); }

  const char* className() const override { return "NSDictionary"; }
  // One line: "{key = value; other = value;}".
  std::string description() const override;

 protected:
  explicit NSDictionary(const Entries& entries);
  ~NSDictionary() override;

 private:
  Entries entries_;
};

// Exceptions of the Objective-C runtime in C++ form. @throw (and -[NSException raise]) throws an
// ObjCThrown, which holds a reference to the thrown object for as long as the exception is in
// flight. A handler catches `const ObjCThrown&` and tests exception() where Objective-C would
// catch NSException*; every other C++ exception stays what it is.
class ObjCThrown {
 public:
  explicit ObjCThrown(NSObject* object);
  ObjCThrown(const ObjCThrown& other);
  ObjCThrown& operator=(const ObjCThrown&) = delete;
  ~ObjCThrown();

  NSObject* object() const { return object_; }
  NSException* exception() const;  // null when the thrown object is no NSException

  // @throw object.
  [[noreturn]] static void Throw(NSObject* object);

 private:
  NSObject* object_;
};

class NSException : public NSObject {
 public:
  // Autoreleased.
  static NSException* exceptionWithName(NSString* name, NSString* reason, NSDictionary* userInfo);
  [[noreturn]] static void raise(NSString* name, NSString* reason);
  [[noreturn]] void raise();

  NSString* name() const { return name_; }
  NSString* reason() const { return reason_; }
  NSDictionary* userInfo() const { return userInfo_; }

  // Class methods added by another component (platform::AddExceptionClassMethod) are answered
  // here and sent with sendClassMessage; NSException's own class methods are the static members
  // above. Sending a selector the class does not answer raises "NSInvalidArgumentException", as
  // the runtime does.
  static bool respondsToSelector(SEL selector);
  static void* sendClassMessage(SEL selector, void* argument = nullptr);

  const char* className() const override { return "NSException"; }
  std::string description() const override;  // the reason

 protected:
  NSException(NSString* name, NSString* reason, NSDictionary* userInfo);
  ~NSException() override;

 private:
  NSString* name_;
  NSString* reason_;
  NSDictionary* userInfo_;
};

// One line on standard error ("date process[pid] message") and the message in the system log
// (syslog). The format is UTF-8 text; %@ takes an NSObject* and prints its description, "(null)"
// for nil; the other conversions are printf's. A line feed ends the message unless it ends in one.
extern "C" void NSLog(const char* format, ...);

namespace platform {

// Installing and removing class methods of NSException the way another component loaded into
// the process extends the class. A method takes the message's argument and gives its answer.
using ClassMethod = void* (*)(void* argument);
void AddExceptionClassMethod(const char* selector, ClassMethod method);
void RemoveExceptionClassMethod(const char* selector);
void RemoveExceptionClassMethods();

// Accounting that tests read.
long LiveFoundationObjectCount();
std::map<std::string, long> LiveFoundationObjectsByClass();
long FoundationMisuseCount();
std::string LastFoundationMisuse();
// Messages NSLog wrote (without the date and process prefix), oldest first.
const std::vector<std::string>& NSLogMessages();
void ClearNSLogMessages();

}  // namespace platform
