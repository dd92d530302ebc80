// Alias records that name an item by its path.
#include <sys/stat.h>

#include <cstring>
#include <exception>

#include "AliasManager.h"
#include "MemoryManager.h"

namespace {

constexpr size_t kRecordHeader = 10;  // user type, size, version, path length
constexpr UInt16 kVersion = 2;

uint16_t Get16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8), p[1] = uint8_t(v); }

}  // namespace

extern "C" OSErr NewAlias(const FSSpec*, const FSSpec* target, AliasHandle* alias) try {
  if (!target || !alias) return paramErr;
  *alias = nullptr;
  std::string path;
  if (!platform::PathFromFSSpec(target, path)) return dirNFErr;
  struct stat st;
  // lstat looks at a symbolic link itself, so a link whose target is gone still counts as found.
  if (::lstat(path.c_str(), &st) != 0) return fnfErr;
  const size_t size = kRecordHeader + path.size();
  // The size field has 16 bits, which limits the path to 65535 - 10 = 65525 bytes.
  if (size > 0xFFFF) return paramErr;
  // Cleared memory leaves the first four bytes, the user type, at zero.
  Handle h = NewHandleClear(Size(size));
  if (!h) return MemError();
  uint8_t* p = reinterpret_cast<uint8_t*>(*h);
  Put16(p + 4, uint16_t(size));
  Put16(p + 6, kVersion);
  Put16(p + 8, uint16_t(path.size()));
  std::memcpy(p + kRecordHeader, path.data(), path.size());
  *alias = reinterpret_cast<AliasHandle>(h);
  return noErr;
} catch (const std::exception&) {
  // No standard exception, such as a failed string allocation, may leave a C function.
  return memFullErr;
}

namespace platform {

bool PathFromAliasRecord(const void* bytes, size_t size, std::string& path) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  // Both stored lengths must agree with size: a 12-byte path needs size 22 and path length 12. On
  // a mismatch path is left unchanged.
  if (!p || size < kRecordHeader || Get16(p + 4) != size || Get16(p + 6) != kVersion ||
      Get16(p + 8) != size - kRecordHeader)
    return false;
  path.assign(reinterpret_cast<const char*>(p + kRecordHeader), size - kRecordHeader);
  return true;
}

}  // namespace platform
