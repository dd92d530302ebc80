/*
 * Converts bytes in a fixed set of encodings to and from UTF-16 by way of ICU. Each request is
 * looked up in one table, which gives the ICU converter name and the code unit width; a converter
 * is then opened for that single call and closed when it goes out of scope. Conversion is strict:
 * unconvertible input fails the call. An unknown encoding or oversized input leaves the output as
 * it was, while later failures leave it empty.
 */
#include "TextEncodings.h"

#include "IcuLibrary.h"

#include <climits>
#include <cstring>
#include <memory>

namespace platform::cf {
namespace {

struct EncodingInfo {
  CFStringEncoding encoding;
  const char* converter;  // ICU's name
  size_t unitWidth;
};

// UTF-16 and UTF-32 without a stated order are in host order, little-endian on this target.
constexpr EncodingInfo kEncodings[] = {
    {kCFStringEncodingMacRoman, "macintosh", 1},
    {kCFStringEncodingWindowsLatin1, "windows-1252", 1},
    {kCFStringEncodingISOLatin1, "ISO-8859-1", 1},
    {kCFStringEncodingASCII, "US-ASCII", 1},
    {kCFStringEncodingUTF8, "UTF-8", 1},
    {kCFStringEncodingUTF16, "UTF-16LE", 2},
    {kCFStringEncodingUTF16BE, "UTF-16BE", 2},
    {kCFStringEncodingUTF16LE, "UTF-16LE", 2},
    {kCFStringEncodingUTF32, "UTF-32LE", 4},
    {kCFStringEncodingUTF32BE, "UTF-32BE", 4},
    {kCFStringEncodingUTF32LE, "UTF-32LE", 4},
};

// Null means an unknown encoding, which the callers turn into a width of 0 or a false result.
const EncodingInfo* Find(CFStringEncoding encoding) {
  for (const EncodingInfo& info : kEncodings) {
    if (info.encoding == encoding) return &info;
  }
  return nullptr;
}

struct ConverterCloser {
  // Icu() needs no null test here: unique_ptr skips its deleter for a null pointer, and a
  // converter can exist only if the library was loaded.
  void operator()(UConverter* converter) const { Icu()->close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first byte or character it cannot convert; none when the
// library is not there.
Converter OpenStrict(const char* name) {
  const IcuFunctions* icu = Icu();
  if (icu == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(icu->open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  // ICU's default callbacks put a substitute in place of what they cannot convert and report
  // success; both directions are changed so that bad text is an error.
  icu->setToUCallBack(converter.get(), icu->toUStop, nullptr, nullptr, nullptr, &status);
  icu->setFromUCallBack(converter.get(), icu->fromUStop, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return nullptr;
  return converter;
}

}  // namespace

size_t EncodingUnitWidth(CFStringEncoding encoding) {
  const EncodingInfo* info = Find(encoding);
  return info ? info->unitWidth : 0;
}

// The text must hold a zero unit on a unit boundary, or the scan runs past its end. Whole units
// are compared because single zero bytes are ordinary in wide text: "A" in UTF-16LE is 41 00 00
// 00, which gives 2, where strlen would give 1. An unknown encoding has width 0 and is measured as
// single bytes.
size_t CStringLength(const char* text, CFStringEncoding encoding) {
  size_t width = EncodingUnitWidth(encoding);
  if (width <= 1) return std::strlen(text);
  static const char kZero[4] = {};
  size_t length = 0;
  while (std::memcmp(text + length, kZero, width) != 0) length += width;
  return length;
}

bool DecodeText(const char* bytes, size_t length, CFStringEncoding encoding, std::u16string& out) {
  const EncodingInfo* info = Find(encoding);
  // The limit lets both length and length + 1 fit the int32_t values that ICU takes.
  if (info == nullptr || length > INT32_MAX / 2) return false;
  out.clear();
  // Empty text succeeds without loading the library, but only for a known encoding.
  if (length == 0) return true;
  // A trailing part of a unit, such as the fifth byte of UTF-16 text, is refused before ICU sees
  // it.
  if (length % info->unitWidth != 0) return false;
  Converter converter = OpenStrict(info->converter);
  if (!converter) return false;
  // Every byte gives at most one UTF-16 unit, and a four-byte unit at most two.
  std::u16string units(length + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = Icu()->toUChars(converter.get(), reinterpret_cast<UChar*>(&units[0]),
                                  static_cast<int32_t>(units.size()), bytes,
                                  static_cast<int32_t>(length), &status);
  if (U_FAILURE(status) || written < 0 || size_t(written) > length) return false;
  units.resize(size_t(written));
  out = std::move(units);
  return true;
}

bool EncodeText(const std::u16string& units, CFStringEncoding encoding, std::string& out) {
  const EncodingInfo* info = Find(encoding);
  // At the limit of 268435455 units the buffer below is 1073741824 bytes, which still fits
  // int32_t.
  if (info == nullptr || units.size() > INT32_MAX / 8) return false;
  out.clear();
  if (units.empty()) return true;
  Converter converter = OpenStrict(info->converter);
  if (!converter) return false;
  // At most four bytes for each unit in every encoding known here.
  std::string bytes(units.size() * 4 + 4, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = Icu()->fromUChars(converter.get(), &bytes[0], static_cast<int32_t>(bytes.size()),
                                    reinterpret_cast<const UChar*>(units.data()),
                                    static_cast<int32_t>(units.size()), &status);
  // The reported length is checked before it is used to shrink the buffer.
  if (U_FAILURE(status) || written < 0 || size_t(written) > bytes.size()) return false;
  bytes.resize(size_t(written));
  out = std::move(bytes);
  return true;
}

}  // namespace platform::cf
