#include "host/strings/Encodings.h"

#include <unicode/ucnv.h>

#include <climits>
#include <cstdio>
#include <mutex>

#include "host/String.h"
#include "platform/lazyload/LazyLibrary.h"

// The library's names carry its version (ucnv_convert is ucnv_convert_72).
#define ICU_SYMBOL_NAME(function) ICU_SYMBOL_TEXT(function)
// The # operator does not expand its argument, so the outer macro is needed to let ucnv_convert
// become its versioned name first.
#define ICU_SYMBOL_TEXT(function) #function

namespace host {
namespace {

// ICU is loaded the first time a string changes encoding, not linked: most runs convert none,
// and mapping it costs every process start. Null when it cannot be loaded (said once).
decltype(&ucnv_convert) Convert() {
  static decltype(&ucnv_convert) convert = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = lazyload::OpenBuildLibrary(ICON_ICU_SONAME, ICON_ICU_LIBRARY);
    if (library == nullptr) {
      std::fprintf(stderr, "host stand-in: cannot load ICU (%s): no encoding conversions\n",
                   dlerror());
      return;
    }
    if (!lazyload::Resolve(library, ICU_SYMBOL_NAME(ucnv_convert), &convert)) {
      std::fprintf(stderr, "host stand-in: %s lacks %s\n", ICON_ICU_LIBRARY,
                   ICU_SYMBOL_NAME(ucnv_convert));
    }
  });
  return convert;
}

}  // namespace

const char* ConverterName(uint32_t encoding) {
  switch (encoding) {
    case kEncodingMacRoman: return "macintosh";
    case kEncodingUTF16: return "UTF-16LE";
    case kEncodingLatin1: return "ISO-8859-1";
    case kEncodingWindowsLatin1: return "windows-1252";
    case kEncodingASCII: return "US-ASCII";
    case kEncodingUTF8: return "UTF-8";
    case kEncodingUTF32: return "UTF-32LE";
    case 0x10000100: return "UTF-16BE";
    case 0x14000100: return "UTF-16LE";
    case 0x18000100: return "UTF-32BE";
    case 0x1C000100: return "UTF-32LE";
    default: return nullptr;
  }
}

bool ConvertBytes(const std::string& bytes, uint32_t from, uint32_t to, std::string* out) {
  if (from == to || from == kEncodingRaw || to == kEncodingRaw) {
    *out = bytes;
    return true;
  }
  const char* fromName = ConverterName(from);
  const char* toName = ConverterName(to);
  // ICU takes lengths as int32_t, so the size is limited before the casts below.
  if (fromName == nullptr || toName == nullptr || bytes.size() > INT32_MAX / 4) return false;
  if (bytes.empty()) {
    out->clear();
    return true;
  }
  const auto convert = Convert();
  if (convert == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  // The first pass has no buffer and just measures: ICU gives the length needed and sets
  // U_BUFFER_OVERFLOW_ERROR, which is the expected outcome here.
  int32_t needed = convert(toName, fromName, nullptr, 0, bytes.data(),
                           static_cast<int32_t>(bytes.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
  std::string converted(static_cast<size_t>(needed) + 4, '\0');
  // ICU functions do nothing when handed a failure status, so the overflow from measuring must be
  // cleared before the second pass.
  status = U_ZERO_ERROR;
  int32_t written = convert(toName, fromName, &converted[0],
                           static_cast<int32_t>(converted.size()), bytes.data(),
                           static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) || written < 0 || written > needed) return false;
  converted.resize(static_cast<size_t>(written));
  *out = std::move(converted);
  return true;
}

}  // namespace host
