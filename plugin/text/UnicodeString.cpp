#include "plugin/text/UnicodeString.h"

#include <cstring>
#include <new>

#include "plugin/bridge/HostBridge.h"
#include "plugin/text/Exceptions.h"
#include "plugin/text/TextBuffers.h"
#include "plugin/text/TextEncodings.h"

namespace {

constexpr int64_t kMaxLength = 0x7FFFFFFF;
constexpr char kOutOfMemoryMessage[] = "Failed to allocate memory for a string.";

// An intermediate string, released on every way out (also while an exception passes).
class IntermediateString {
 public:
  explicit IntermediateString(REALstring string) : string_(string) {}
  IntermediateString(const IntermediateString&) = delete;
  IntermediateString& operator=(const IntermediateString&) = delete;
  ~IntermediateString() {
    try {
      if (string_ != nullptr) REALUnlockString(string_);
    } catch (...) {  // a release that fails leaves nothing more to do
    }
  }
  REALstring get() const { return string_; }
  // The string goes to the caller instead.
  REALstring Keep() {
    REALstring kept = string_;
    string_ = nullptr;
    return kept;
  }

 private:
  REALstring string_;
};

bool AllBelow0x80(const void* bytes, int32_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (int32_t i = 0; i < length; ++i) {
    if (p[i] >= 0x80) return false;
  }
  return true;
}

REALstring BuildPlain(const void* bytes, int32_t length, uint32_t encoding) {
  REALstring string = REALBuildString(bytes, length);
  if (string == nullptr) return nullptr;
  IntermediateString held(string);
  REALSetStringEncoding(string, encoding);
  return held.Keep();
}

// From 2012.0 on the host takes UTF-16 and UTF-32 itself.
REALstring BuildWideThroughHost(const void* bytes, int32_t length, uint32_t encoding) {
  IntermediateString wide(REALBuildStringWithEncoding(bytes, length, encoding));
  return REALConvertString(wide.get(), kTextEncodingUTF8);
}

// Older hosts cannot take UTF-32 but take UTF-16 from REALBuildString.
REALstring BuildUtf16OnOlderHost(const void* bytes, int32_t length) {
  REALstring made = REALBuildString(bytes, length);
  if (made == nullptr) return nullptr;
  IntermediateString wide(made);
  REALSetStringEncoding(made, kTextEncodingUTF16);
  return REALConvertString(made, kTextEncodingUTF8);
}

// UTF-16 units of one UTF-32 unit: two (a surrogate pair) beyond U+FFFF; a value that is no
// character (a surrogate, or beyond U+10FFFF) becomes U+FFFD.
int PutUtf16(uint32_t unit, uint16_t* out) {
  if (unit >= 0x10000 && unit <= 0x10FFFF) {
    out[0] = static_cast<uint16_t>(0xD800 + ((unit - 0x10000) >> 10));
    out[1] = static_cast<uint16_t>(0xDC00 + ((unit - 0x10000) & 0x3FF));
    return 2;
  }
  out[0] = (unit > 0x10FFFF || (unit >= 0xD800 && unit <= 0xDFFF)) ? 0xFFFD
                                                                    : static_cast<uint16_t>(unit);
  return 1;
}

// A stack buffer big enough for the longest text that stays on the stack, every unit a pair.
constexpr size_t kStackUnits = size_t(kUnicodeStackTextLimit / 4) * 2 + 2;

REALstring BuildUtf32OnOlderHost(const void* bytes, int32_t length, void** heap) {
  size_t count = size_t(length) / 4;  // leftover bytes are ignored
  uint16_t stackUnits[kStackUnits];
  uint16_t* units = stackUnits;
  if (length > kUnicodeStackTextLimit) {
    // Two UTF-16 units for each UTF-32 unit at most, and four zero bytes.
    if (count > (size_t(kMaxLength) - 4) / 4) return nullptr;
    *heap = NewTextBuffer(count * 4 + 4);
    if (*heap == nullptr) return nullptr;
    units = static_cast<uint16_t*>(*heap);
  }
  const unsigned char* source = static_cast<const unsigned char*>(bytes);
  size_t written = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t unit;
    std::memcpy(&unit, source + i * 4, 4);
    written += size_t(PutUtf16(unit, units + written));
  }
  REALstring made = REALBuildString(units, static_cast<int32_t>(written * 2));
  IntermediateString wide(made);
  if (made != nullptr) REALSetStringEncoding(made, kTextEncodingUTF16);
  // Without a string the host is asked to convert none, and gives nothing back.
  REALstring converted = REALConvertString(made, kTextEncodingUTF8);
  return converted;
}

// Raising the exception builds its message with this function: running out of memory again
// then gives no message instead of raising again.
bool gRaisingOutOfMemory = false;

}  // namespace

REALstring REALBuildUnicodeString(const void* bytes, int64_t length, uint32_t encoding) {
  if (bytes == nullptr || length <= 0 || length > kMaxLength) return nullptr;
  int32_t count = static_cast<int32_t>(length);
  void* heap = nullptr;
  REALstring result = nullptr;
  try {
    switch (encoding) {
      case kTextEncodingUTF32:
        result = HostReadsStringData() ? BuildWideThroughHost(bytes, count, encoding)
                                       : BuildUtf32OnOlderHost(bytes, count, &heap);
        break;
      case kTextEncodingUTF16:
        result = HostReadsStringData() ? BuildWideThroughHost(bytes, count, encoding)
                                       : BuildUtf16OnOlderHost(bytes, count);
        break;
      case kTextEncodingMacRoman:
      case kTextEncodingWindowsLatin1:
      case kTextEncodingRaw:
        result = BuildPlain(bytes, count, AllBelow0x80(bytes, count) ? kTextEncodingASCII : encoding);
        break;
      default:
        result = BuildPlain(bytes, count, encoding);
        break;
    }
  } catch (const std::bad_alloc&) {
    FreeTextBuffer(heap);
    if (!gRaisingOutOfMemory) {
      gRaisingOutOfMemory = true;
      RaiseException("OutOfMemoryException", kOutOfMemoryMessage);
      gRaisingOutOfMemory = false;
    }
    return nullptr;
  }
  FreeTextBuffer(heap);
  return result;
}
