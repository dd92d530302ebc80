// Host strings: reference-counted bytes with an encoding number.
//
// The handle the plug-in sees points to a record laid out as the older hosts lay out theirs:
// word 1 holds an address one byte before the text and word 3 the byte length, so a plug-in
// that reads the record directly (hosts older than 2012.0) finds the text. The text is always
// followed by four zero bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/core/References.h"
#include "abi/HostInterface.h"

namespace host {

// Text encoding numbers.
enum : uint32_t {
  kEncodingMacRoman = 0,
  kEncodingUTF16 = 0x100,  // host byte order
  kEncodingLatin1 = 0x201,
  kEncodingWindowsLatin1 = 0x500,
  kEncodingASCII = 0x600,
  kEncodingUTF8 = 0x08000100,
  kEncodingUTF32 = 0x0C000100,  // host byte order
  kEncodingRaw = 0xFFFF,        // no declared encoding
};

struct StringRecord {
  uint32_t magic;
  const char* textMinusOne;  // the text starts one byte after this address
  uint32_t encoding;
  int32_t length;            // bytes
};
static_assert(sizeof(StringRecord) == 16, "four words");

class HostString {
 public:
  // A new string holding a copy of the bytes; one reference, owned by the plug-in.
  static HostString* Create(const void* bytes, size_t length, uint32_t encoding);

  REALstring handle() const { return reinterpret_cast<REALstring>(record_); }
  const std::string& bytes() const { return bytes_; }
  uint32_t encoding() const { return record_->encoding; }
  void setEncoding(uint32_t encoding) { record_->encoding = encoding; }
  // The bytes followed by NUL, stable while the string lives.
  const char* c_str() const { return storage_.get() + 1; }

  int32_t refCount() const { return refs_.total; }
  int32_t pluginRefs() const { return refs_.plugin(); }
  void HostRetain() { refs_.HostRetain(); }
  void HostRelease();
  void TakeFromPlugin() { refs_.TakeFromPlugin(); }
  void GiveToPlugin() { refs_.GiveToPlugin(); }
  void PluginRetain() { refs_.PluginRetain(); }
  bool PluginRelease(const char* entryPoint);

  // Host teardown: frees every string still live, whatever its count.
  static void DiscardAll();

 private:
  HostString(const void* bytes, size_t length, uint32_t encoding);
  ~HostString();

  std::string bytes_;
  std::unique_ptr<char[]> storage_;  // one leading byte, the text, four zero bytes
  std::unique_ptr<unsigned char[]> recordBlock_;  // kept as a tombstone once freed
  StringRecord* record_;                          // constructed inside recordBlock_
  References refs_;
};

// The live string behind a handle, or null. A null handle gives null quietly; a handle that is
// not a live string is reported as a violation of entryPoint.
HostString* FindString(const void* handle, const char* entryPoint);
bool IsLiveString(const void* handle);
long LiveStringCount();

}  // namespace host
