/*
 * Wraps a CFString in an object that owns one reference to it, which the destructor gives back.
 * Factories that create a CFString pass it to stringWithCFString, which takes its own reference,
 * and then release theirs. Interned constants instead live for the whole process and are shared by
 * equal text. UTF-8 bytes are converted on first request and kept in the object.
 */
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "Foundation.h"

NSString::NSString(CFStringRef retained) : string_(retained) {}

NSString::NSString(CFStringRef retained, Immortal) : NSObject(Immortal{}), string_(retained) {}

NSString::~NSString() {
  if (string_ != nullptr) CFRelease(string_);
}

NSString* NSString::stringWithCFString(CFStringRef string) {
  if (string == nullptr || CFGetTypeID(string) != CFStringGetTypeID()) return nullptr;
  // The constructor adopts a reference without retaining, so the one taken here belongs to the new
  // object, or is given back when allocation fails.
  CFRetain(string);
  NSString* made = new (std::nothrow) NSString(string);
  if (made == nullptr) {
    CFRelease(string);
    return nullptr;
  }
  return static_cast<NSString*>(made->autorelease());
}

NSString* NSString::stringWithUTF8String(const char* text) {
  CFStringRef string = text ? CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8) : nullptr;
  if (string == nullptr) return nullptr;
  NSString* made = stringWithCFString(string);
  CFRelease(string);
  return made;
}

NSString* NSString::stringWithCharacters(const UniChar* units, size_t count) {
  // A larger count would not fit in the signed CFIndex.
  if (count > size_t(LONG_MAX)) return nullptr;
  CFStringRef string = CFStringCreateWithCharacters(nullptr, units, CFIndex(count));
  if (string == nullptr) return nullptr;
  NSString* made = stringWithCFString(string);
  CFRelease(string);
  return made;
}

CFIndex NSString::length() const { return CFStringGetLength(string_); }

const char* NSString::UTF8String() const {
  // Conversion goes into a local buffer, so a failure leaves the cache unset and the next call
  // tries again. Three ASCII units get 13 bytes, trimmed to 3.
  if (!utf8Made_) {
    // Four bytes at most for each unit, and the terminator.
    std::string buffer(size_t(length()) * 4 + 1, '\0');
    if (!CFStringGetCString(string_, &buffer[0], CFIndex(buffer.size()), kCFStringEncodingUTF8)) {
      return nullptr;
    }
    buffer.resize(std::strlen(buffer.c_str()));
    utf8_ = std::move(buffer);
    utf8Made_ = true;
  }
  return utf8_.c_str();
}

bool NSString::isEqualToString(const NSString* other) const {
  if (other == nullptr) return false;
  // Compares UTF-16 units without normalising, so a precomposed é (one unit) differs from an e
  // with a combining accent (two).
  CFIndex count = length();
  if (other->length() != count) return false;
  std::u16string mine(size_t(count), u'\0'), theirs(size_t(count), u'\0');
  CFStringGetCharacters(string_, CFRangeMake(0, count), reinterpret_cast<UniChar*>(&mine[0]));
  CFStringGetCharacters(other->string_, CFRangeMake(0, count),
                        reinterpret_cast<UniChar*>(&theirs[0]));
  return mine == theirs;
}

std::string NSString::description() const {
  const char* text = UTF8String();
  return text ? text : "";
}

NSString* NSString::constantWithUTF8String(const char* utf8) {
  if (utf8 == nullptr) return nullptr;
  static std::mutex lock;
  static auto* interned = new std::unordered_map<std::string, NSString*>;  // immortal
  // Held from lookup to insertion, so two threads asking for the same new text get one object.
  std::lock_guard<std::mutex> guard(lock);
  auto it = interned->find(utf8);
  if (it != interned->end()) return it->second;
  CFStringRef string = CFStringMakeConstantString(utf8);  // immortal too
  if (string == nullptr) return nullptr;
  NSString* made = new NSString(string, Immortal{});
  interned->emplace(utf8, made);
  return made;
}
