#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "CFStringObject.h"
#include "Unicode.h"

namespace platform::cf {

CFStringRef NewStringFromUtf8(std::string_view utf8) {
  std::u16string units;
  if (!Utf8ToUtf16(utf8, units)) return nullptr;
  return new __CFString(std::move(units));
}

bool StringToUtf8(CFStringRef string, std::string& out) {
  const __CFString* s = As<__CFString>(string, kStringTypeID);
  return s && Utf16ToUtf8(s->units, out);
}

}  // namespace platform::cf

using platform::cf::As;
using platform::cf::kStringTypeID;

extern "C" CFTypeID CFStringGetTypeID(void) { return kStringTypeID; }

extern "C" CFStringRef CFStringMakeConstantString(const char* utf8) try {
  if (!utf8) return nullptr;
  static std::mutex lock;
  static auto* interned = new std::map<std::string, CFStringRef>;  // immortal, like its strings
  std::lock_guard<std::mutex> guard(lock);
  auto it = interned->find(utf8);
  if (it != interned->end()) return it->second;
  std::u16string units;
  if (!platform::Utf8ToUtf16(utf8, units)) return nullptr;
  auto s = std::make_unique<__CFString>(std::move(units), /*immortal=*/true);
  interned->emplace(utf8, s.get());
  return s.release();
} catch (const std::exception&) {  // no exception leaves a platform call
  return nullptr;
}

extern "C" CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text,
                                                 CFStringEncoding encoding) try {
  if (!text) return nullptr;
  if (encoding == kCFStringEncodingASCII) {
    for (const char* p = text; *p; ++p)
      if (static_cast<unsigned char>(*p) >= 0x80) return nullptr;
  } else if (encoding != kCFStringEncodingUTF8) {
    return nullptr;
  }
  return platform::cf::NewStringFromUtf8(text);
} catch (const std::exception&) {
  return nullptr;
}

extern "C" CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* units,
                                                    CFIndex count) try {
  if (count < 0 || (count > 0 && !units)) return nullptr;
  return new __CFString(std::u16string(reinterpret_cast<const char16_t*>(units), size_t(count)));
} catch (const std::exception&) {
  return nullptr;
}

extern "C" CFIndex CFStringGetLength(CFStringRef string) {
  const __CFString* s = As<__CFString>(string, kStringTypeID);
  return s ? CFIndex(s->units.size()) : 0;
}

extern "C" void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
  const __CFString* s = As<__CFString>(string, kStringTypeID);
  if (!s || !buffer || range.location < 0 || range.length < 0) return;
  if (size_t(range.location) > s->units.size() ||
      size_t(range.length) > s->units.size() - size_t(range.location))
    return;
  std::memcpy(buffer, s->units.data() + range.location, size_t(range.length) * sizeof(UniChar));
}

extern "C" Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                                      CFStringEncoding encoding) try {
  if (!buffer || bufferSize < 1) return false;
  std::string text;
  if (!platform::cf::StringToUtf8(string, text)) return false;
  if (encoding == kCFStringEncodingASCII) {
    for (char c : text)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
  } else if (encoding != kCFStringEncodingUTF8) {
    return false;
  }
  if (text.size() >= size_t(bufferSize)) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
} catch (const std::exception&) {
  return false;
}
