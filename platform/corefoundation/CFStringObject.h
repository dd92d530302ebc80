// A string is its UTF-16 code units.
#pragma once

#include <string>

#include "CFObject.h"

struct __CFString : platform::cf::Object {
  explicit __CFString(std::u16string text, bool immortal = false, bool isMutable = false)
      : Object(platform::cf::kStringTypeID, immortal),
        units(std::move(text)),
        isMutable(isMutable) {}
  std::u16string units;
  const bool isMutable;  // made by CFStringCreateMutableCopy: CFStringNormalize may change it
};

namespace platform::cf {
// A new string of UTF-8 text, or null when the text is malformed.
CFStringRef NewStringFromUtf8(std::string_view utf8);
// The string's UTF-8 text; false for a dead reference or an unpaired surrogate.
bool StringToUtf8(CFStringRef string, std::string& out);
}  // namespace platform::cf
