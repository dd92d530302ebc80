// UTF-8 and UTF-16 conversions shared by strings, URLs and file names.
#pragma once

#include <string>
#include <string_view>

namespace platform {
// False for malformed input (bad sequences, overlong forms, surrogate code points).
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);
// False for an unpaired surrogate.
bool Utf16ToUtf8(std::u16string_view utf16, std::string& out);
}  // namespace platform
