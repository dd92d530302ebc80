/*
 * Settles one source string at construction, then makes a MacRoman byte view of it on request. The
 * source is either the given string, locked, or a new string built from its raw bytes.
 * ConvertMacRoman picks how to read it by plainASCII_ and by whether the host hands out string
 * data, and Terminate may swap the bytes for an own copy. ReleaseView undoes whichever of these a
 * view used.
 */
#include "plugin/text/rbText.h"

#include <cstring>

#include "plugin/bridge/HostBridge.h"
#include "plugin/text/StringData.h"
#include "plugin/text/TextBuffers.h"
#include "plugin/text/TextEncodings.h"
#include "plugin/text/UnicodeString.h"

const uint16_t EmptyBufferUInt16[4] = {};

namespace {

const char* EmptyText() { return reinterpret_cast<const char*>(EmptyBufferUInt16); }

// The cast matters where char is signed: 0x80 would read as -128 and the comparison would never be
// true.
bool AnyByteFrom0x80(const char* bytes, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return true;
  }
  return false;
}

// Leaves room for the 4 extra bytes of an own copy: 0x7FFFFFFB + 4 = 0x7FFFFFFF, still within
// int32_t.
constexpr int32_t kMaxTerminatedLength = 0x7FFFFFFF - 4;

}  // namespace

rbText::rbText(REALstring string) {
  for (View& view : views_) {
    std::memset(&view, 0, sizeof view);
    view.bytes = EmptyText();
  }
  if (string == nullptr) return;
  // A host without this entry cannot tell the encoding, so the null test comes first and the
  // string is held as it is.
  if (hostentry::REALGetStringEncoding() == nullptr ||
      REALGetStringEncoding(string) != kTextEncodingRaw) {
    HoldSource(string);
  } else {
    // Raw bytes: plain ASCII is used as it is, anything else is read as MacRoman.
    REALstringData raw;
    std::memset(&raw, 0, sizeof raw);
    bool gotBytes = GetRawStringBytes(string, &raw);
    const char* bytes = gotBytes ? static_cast<const char*>(raw.data) : EmptyText();
    int32_t length = gotBytes ? raw.length : 0;
    // Empty or unreadable bytes count as plain ASCII too, so they never reach the build call,
    // which gives null for length 0.
    if (length <= 0 || !AnyByteFrom0x80(bytes, length)) {
      HoldSource(string);
      plainASCII_ = true;
    } else if (length > kMaxTerminatedLength) {
      failed_ = true;
    } else {
      // The built string is already owned, so it is not locked again; the destructor's unlock
      // gives up that one reference.
      source_ = REALBuildUnicodeString(bytes, length, kTextEncodingMacRoman);
      if (source_ == nullptr) failed_ = true;
    }
    // Only now, because bytes points into this record during the scan and the build.
    if (gotBytes) REALDisposeStringData(&raw);
  }
  for (View& view : views_) view.length = -1;
}

rbText::~rbText() {
  if (source_ != nullptr) REALUnlockString(source_);
  for (View& view : views_) ReleaseView(view);
  source_ = nullptr;
}

void rbText::HoldSource(REALstring string) {
  REALLockString(string);
  source_ = string;
}

void rbText::ReleaseView(View& view) {
  if (view.converted != nullptr) REALUnlockString(view.converted);
  if (view.dataHeld) REALDisposeStringData(&view.data);
  FreeTextBuffer(view.own);
  std::memset(&view, 0, sizeof view);
  view.bytes = EmptyText();
}

void rbText::ConvertMacRoman() {
  View& view = views_[kMacRomanView];
  // Releasing first lets the conversion be repeated without leaking what an earlier call obtained.
  ReleaseView(view);  // length 0, the empty text
  if (source_ == nullptr) return;
  // ASCII bytes are the same in MacRoman, so they are read without a conversion.
  if (plainASCII_) {
    if (HostReadsStringData()) {
      view.dataHeld = REALGetStringData(source_, kTextEncodingRaw, &view.data);
      if (!view.dataHeld) {
        failed_ = true;
        return;
      }
      view.bytes = static_cast<const char*>(view.data.data);
      view.length = view.data.length;
    } else if (!ReadHostStringRecord(source_, &view.bytes, &view.length)) {
      view.bytes = EmptyText();
      view.length = 0;
    }
    return;
  }
  if (HostReadsStringData()) {
    view.dataHeld = REALGetStringData(source_, kTextEncodingMacRoman, &view.data);
    if (!view.dataHeld) {
      failed_ = true;
      return;
    }
    view.bytes = static_cast<const char*>(view.data.data);
    view.length = view.data.length;
  } else {
    // The converted string stays in the view because view.bytes points into it; ReleaseView
    // unlocks it.
    view.converted = REALConvertString(source_, kTextEncodingMacRoman);
    if (view.converted == nullptr || !ReadHostStringRecord(view.converted, &view.bytes, &view.length)) {
      failed_ = true;
      ReleaseView(view);
      return;
    }
  }
  Terminate(view);
}

// The text must be followed by a zero byte; where it is not, the view becomes an own copy.
void rbText::Terminate(View& view) {
  if (view.length <= 0 || view.bytes[view.length] == '\0') return;
  char* copy = view.length <= kMaxTerminatedLength
                   ? static_cast<char*>(NewTextBuffer(size_t(view.length) + 4))
                   : nullptr;
  if (copy == nullptr) {
    ReleaseView(view);
    return;
  }
  std::memcpy(copy, view.bytes, size_t(view.length));
  view.own = copy;
  view.bytes = copy;
}
