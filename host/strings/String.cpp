/*
 * Creates, finds and destroys the host's strings. Each HostString owns its bytes, a padded copy of
 * them and a small record, and the registry maps the record's address back to the string.
 * FindString uses that to tell live handles from freed ones and from pointers that were never
 * strings. A string lasts until the release of a host or plug-in reference reports that it is no
 * longer needed, or until DiscardAll.
 */
#include "host/String.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "host/HostContext.h"
#include "host/core/LiveRegistry.h"

namespace host {
namespace {

constexpr uint32_t kLiveMagic = 0x514F5873;   // "QOXs"
constexpr uint32_t kFreedMagic = 0x44454144;  // "DEAD"

LiveRegistry<HostString>& Registry() {
  static LiveRegistry<HostString> registry;
  return registry;
}

}  // namespace

HostString* HostString::Create(const void* bytes, size_t length, uint32_t encoding) {
  return new HostString(bytes, length, encoding);
}

HostString::HostString(const void* bytes, size_t length, uint32_t encoding)
    : bytes_(static_cast<const char*>(bytes), length),
      storage_(new char[length + 5]),
      recordBlock_(new unsigned char[sizeof(StringRecord)]()),
      record_(new (recordBlock_.get()) StringRecord{}) {
  // One leading byte, the text, four zero bytes: only the ends need clearing.
  storage_[0] = '\0';
  // An empty string may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (length != 0) std::memcpy(storage_.get() + 1, bytes, length);
  std::memset(storage_.get() + 1 + length, 0, 4);
  record_->magic = kLiveMagic;
  // Points at the leading byte, so the text itself starts one byte further on.
  record_->textMinusOne = storage_.get();
  record_->encoding = encoding;
  record_->length = static_cast<int32_t>(length);
  Registry().Add(record_, this);
}

HostString::~HostString() {
  // A plug-in that still reads the record directly finds an empty text, not freed bytes.
  static const char kEmpty[8] = {};
  record_->magic = kFreedMagic;
  record_->textMinusOne = kEmpty;
  record_->length = 0;
  // Comes last because the record written above lies in recordBlock_, which is handed over here.
  Registry().Bury(record_, std::move(recordBlock_));
}

void HostString::HostRelease() {
  if (refs_.HostRelease()) delete this;
}

bool HostString::PluginRelease(const char* entryPoint) {
  // Checked before the count goes down, so a surplus release by the plug-in cannot use up a
  // reference held by the host.
  if (refs_.plugin() <= 0) {
    ReportViolation(entryPoint, "releases a string it holds no reference to");
    return false;
  }
  if (refs_.PluginRelease()) delete this;
  return true;
}

HostString* FindString(const void* handle, const char* entryPoint) {
  if (handle == nullptr) return nullptr;
  if (HostString* string = Registry().Find(handle)) return string;
  char address[32];
  std::snprintf(address, sizeof address, "%p", handle);
  if (Registry().IsFreed(handle)) {
    ReportViolation(entryPoint, std::string("uses a freed string at ") + address);
  } else {
    ReportViolation(entryPoint, std::string("passes ") + address + ", which is no host string");
  }
  return nullptr;
}

bool IsLiveString(const void* handle) { return handle && Registry().Find(handle) != nullptr; }

long LiveStringCount() { return static_cast<long>(Registry().live().size()); }

void HostString::DiscardAll() {
  // Each delete changes the registry through Bury, so the pointers are collected before the first
  // one. Reference counts are ignored.
  std::vector<HostString*> all;
  for (const auto& entry : Registry().live()) all.push_back(entry.second);
  for (HostString* string : all) delete string;
  Registry().ForgetFreed();
}

}  // namespace host
