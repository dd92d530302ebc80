#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "CFStringObject.h"
#include "Normalization.h"
#include "TextEncodings.h"
#include "Unicode.h"

namespace platform::cf {

// Null when the conversion fails. Unlike the extern "C" calls it catches nothing, so running out
// of memory reaches its C++ caller as an exception.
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
  // Immortal, like its strings; found by the text's characters, with no string made for it.
  static auto* interned = new std::map<std::string, CFStringRef, std::less<>>;
  std::lock_guard<std::mutex> guard(lock);
  auto it = interned->find(std::string_view(utf8));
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
  // A unit width of 0 marks an encoding that is not handled, and is refused before the text is
  // measured or decoded.
  if (!text || platform::cf::EncodingUnitWidth(encoding) == 0) return nullptr;
  std::u16string units;
  size_t length = platform::cf::CStringLength(text, encoding);
  if (!platform::cf::DecodeText(text, length, encoding, units)) return nullptr;
  return new __CFString(std::move(units));
} catch (const std::exception&) {
  return nullptr;
}

// The units are copied as they are, without checking surrogate pairs. A count of 0 gives an empty
// string, even with null units.
extern "C" CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* units,
                                                    CFIndex count) try {
  if (count < 0 || (count > 0 && !units)) return nullptr;
  return new __CFString(std::u16string(reinterpret_cast<const char16_t*>(units), size_t(count)));
} catch (const std::exception&) {
  return nullptr;
}

// A character outside the Basic Multilingual Plane counts as 2, being a surrogate pair.
extern "C" CFIndex CFStringGetLength(CFStringRef string) {
  const __CFString* s = As<__CFString>(string, kStringTypeID);
  return s ? CFIndex(s->units.size()) : 0;
}

extern "C" void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
  const __CFString* s = As<__CFString>(string, kStringTypeID);
  if (!s || !buffer || range.location < 0 || range.length < 0) return;
  // Subtracting instead of adding avoids overflow with huge ranges. For 10 units, location 8 with
  // length 3 is refused since only 2 remain; location 10 with length 0 passes. A refused range
  // leaves the buffer untouched, and no terminator is ever written.
  if (size_t(range.location) > s->units.size() ||
      size_t(range.length) > s->units.size() - size_t(range.location))
    return;
  std::memcpy(buffer, s->units.data() + range.location, size_t(range.length) * sizeof(UniChar));
}

extern "C" Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize,
                                      CFStringEncoding encoding) try {
  const __CFString* s = As<__CFString>(string, kStringTypeID);
  size_t terminator = platform::cf::EncodingUnitWidth(encoding);
  if (!s || !buffer || bufferSize < 1 || terminator == 0) return false;
  std::string bytes;
  if (!platform::cf::EncodeText(s->units, encoding, bytes)) return false;
  // The first test keeps the unsigned subtraction from wrapping. Five one-byte characters need a
  // buffer of 6; with two-byte units they need 12, as the terminator is as wide as a unit. Text
  // that does not fit is not cut short: the buffer stays as it was.
  if (size_t(bufferSize) < terminator || bytes.size() > size_t(bufferSize) - terminator) {
    return false;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());
  std::memset(buffer + bytes.size(), 0, terminator);
  return true;
} catch (const std::exception&) {
  return false;
}

extern "C" CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex maxLength,
                                                        CFStringRef string) try {
  const __CFString* s = As<__CFString>(string, kStringTypeID);
  // A maxLength of 0 means no limit; a limit of 3 refuses a text of 4 units.
  if (!s || maxLength < 0 || (maxLength > 0 && s->units.size() > size_t(maxLength))) {
    return nullptr;
  }
  return new __CFString(s->units, /*immortal=*/false, /*isMutable=*/true);
} catch (const std::exception&) {
  return nullptr;
}

extern "C" void CFStringNormalize(CFMutableStringRef string, CFStringNormalizationForm form) try {
  __CFString* s = const_cast<__CFString*>(As<__CFString>(string, kStringTypeID));
  if (!s || !s->isMutable) return;
  std::u16string normalized;
  // The result is built apart and moved in only on success, so a failed conversion leaves the old
  // text whole. Strings not marked mutable were turned away above, which matters for constants
  // shared by many holders.
  if (platform::cf::NormalizeText(s->units, form, normalized)) s->units = std::move(normalized);
} catch (const std::exception&) {  // the string keeps its text
}
