/*
 * Gets a string's bytes into a record that the plug-in can read and later give back. Where the
 * host offers no entry point for this, or is too old, CopyIntoRecord makes the copy and marks it.
 * REALDisposeStringData uses that mark to tell the plug-in's buffers from the host's, so a filled
 * record must reach it with its reserved words unchanged.
 */
#include "plugin/text/StringData.h"

#include <cstring>

#include "plugin/bridge/HostBridge.h"
#include "plugin/text/TextBuffers.h"
#include "plugin/text/TextEncodings.h"

namespace {

// Marks a record whose bytes the plug-in copied itself (the host zeroes the reserved words of
// the records it fills), so that it is freed here and never handed to the host.
constexpr uint32_t kOwnCopyMark = 0x514F5863;  // "QOXc"
// The copy is the length plus four zero bytes, within a signed 32-bit size.
constexpr int32_t kMaxCopiedLength = 0x7FFFFFFF - 4;

// Zero length is allowed even with null bytes and still gives a non-null buffer, which
// REALDisposeStringData needs in order to free it. The record is not touched until the buffer
// exists, so a failure leaves it as it was.
bool CopyIntoRecord(const char* bytes, int32_t length, uint32_t encoding, REALstringData* record) {
  if (length < 0 || length > kMaxCopiedLength || (length > 0 && bytes == nullptr)) return false;
  char* buffer = static_cast<char*>(NewTextBuffer(size_t(length) + 4));
  if (buffer == nullptr) return false;
  if (length > 0) std::memcpy(buffer, bytes, size_t(length));
  std::memset(record, 0, sizeof *record);
  record->data = buffer;
  record->length = length;
  record->encoding = encoding;
  record->reserved[0] = kOwnCopyMark;
  return true;
}

// The bytes of a string through "StringGetCString" and "LenB".
bool CopyStringBytes(REALstring string, uint32_t encoding, REALLenBMethod lenB,
                     REALstringData* record) {
  const char* bytes = REALStringGetCString(string);
  int32_t length = lenB(string);
  return CopyIntoRecord(bytes, length, encoding, record);
}

}  // namespace

bool REALGetStringData(REALstring string, uint32_t encoding, REALstringData* record) {
  if (record == nullptr) return false;
  if (hostentry::PluginGetStringData() != nullptr) {
    return REALPluginGetStringData(string, encoding, record) != 0;
  }
  REALLenBMethod lenB = REALLoadLenBMethod();
  if (hostentry::StringGetCString() == nullptr || lenB == nullptr || string == nullptr) {
    return false;
  }
  // Raw bytes, or text already in the wanted encoding, are copied without a conversion.
  if (encoding == kTextEncodingRaw || REALGetStringEncoding(string) == encoding) {
    return CopyStringBytes(string, encoding, lenB, record);
  }
  REALstring converted = REALConvertString(string, encoding);
  if (converted == nullptr) return false;
  // The bytes belong to the converted string, so they are copied before it is unlocked.
  bool copied = CopyStringBytes(converted, encoding, lenB, record);
  REALUnlockString(converted);
  return copied;
}

void REALDisposeStringData(REALstringData* record) {
  if (record == nullptr || record->data == nullptr) return;
  // The mark is tested first, so a copy made here never goes to the host.
  if (record->reserved[0] == kOwnCopyMark || hostentry::PluginDisposeStringData() == nullptr) {
    FreeTextBuffer(const_cast<void*>(record->data));
  } else {
    REALPluginDisposeStringData(record);
  }
  // Clearing the data pointer turns a second call on the same record into a no-op.
  std::memset(record, 0, sizeof *record);
}

bool ReadHostStringRecord(REALstring string, const char** bytes, int32_t* length) {
  if (string == nullptr) return false;
  const uint32_t* words = reinterpret_cast<const uint32_t*>(string);
  // The word holds a 32-bit address one byte before the text: 0x1000 means that the text starts at
  // 0x1001.
  const char* textMinusOne = reinterpret_cast<const char*>(uintptr_t{words[1]});
  int32_t count = static_cast<int32_t>(words[3]);
  if (textMinusOne == nullptr || count < 0) return false;
  *bytes = textMinusOne + 1;
  *length = count;
  return true;
}

bool GetRawStringBytes(REALstring string, REALstringData* record) {
  if (string == nullptr || record == nullptr) return false;
  if (HostReadsStringData()) return REALGetStringData(string, kTextEncodingRaw, record);
  // The lock is held until the copy is finished, and the one unlock below serves success and
  // failure alike.
  REALLockString(string);
  const char* bytes = nullptr;
  int32_t length = 0;
  bool copied = ReadHostStringRecord(string, &bytes, &length) &&
                CopyIntoRecord(bytes, length, kTextEncodingRaw, record);
  REALUnlockString(string);
  return copied;
}
