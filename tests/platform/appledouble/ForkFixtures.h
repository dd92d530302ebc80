// Files, sidecars and resource forks for the File and Resource Manager tests: a scratch folder
// with files in it, reading and writing raw sidecar bytes, and the fixtures of this folder.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FileForks.h"
#include "platform/appledouble/Sidecar.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace forktest {

using Bytes = std::vector<uint8_t>;

inline std::string FixtureDir() {
  const std::string here = __FILE__;
  return here.substr(0, here.rfind('/'));
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Names of the fixtures in sub (malformed/ or sound/) that start with prefix, sorted.
inline std::vector<std::string> FixtureNames(const std::string& sub, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir((FixtureDir() + "/" + sub).c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name[0] != '.' && name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Descriptors this process has open; no call of the File or Resource Manager keeps one.
inline long OpenDescriptorCount() {
  long count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

inline uint32_t Get32(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}

// The bytes of one entry of a sidecar file, found without the platform's reader; empty when
// the entry is missing.
inline Bytes RawEntry(const Bytes& sidecar, uint32_t id) {
  if (sidecar.size() < 26) return {};
  const size_t count = (size_t(sidecar[24]) << 8) | sidecar[25];
  for (size_t i = 0; i < count && 26 + 12 * (i + 1) <= sidecar.size(); ++i) {
    const size_t at = 26 + 12 * i;
    if (Get32(sidecar, at) != id) continue;
    const size_t offset = Get32(sidecar, at + 4), length = Get32(sidecar, at + 8);
    if (offset + length > sidecar.size()) return {};
    return Bytes(sidecar.begin() + long(offset), sidecar.begin() + long(offset + length));
  }
  return {};
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
inline void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

// A sidecar in the platform's layout with one extended attribute, built from the layout facts:
// Finder information at 0x32 (0xEB0 bytes), the attribute block at 0x54, its one entry at 0x78,
// the attribute's data after the entry, the resource fork last at 0xEE2. The attribute is
// "org.example.note" = "kept across rewrites".
inline Bytes PlatformSidecarWithAttribute(const Bytes& fork) {
  Bytes b(0xEE2 + fork.size(), 0);
  Put32(b, 0, platform::appledouble::kSidecarMagic);
  Put32(b, 4, platform::appledouble::kSidecarVersion);
  std::memcpy(&b[8], "Mac OS X        ", 16);
  Put16(b, 24, 2);
  Put32(b, 26, 9), Put32(b, 30, 0x32), Put32(b, 34, 0xEB0);
  Put32(b, 38, 2), Put32(b, 42, 0xEE2), Put32(b, 46, uint32_t(fork.size()));
  std::memcpy(&b[0x32], "TEXTttxt", 8);
  const std::string name = "org.example.note";
  const std::string value = "kept across rewrites";
  const size_t entrySize = (11 + name.size() + 1 + 3) & ~size_t(3);
  const size_t dataStart = 0x78 + entrySize;
  std::memcpy(&b[0x54], "ATTR", 4);
  Put32(b, 0x58, 0x5A5A5A5A);  // debug tag
  Put32(b, 0x5C, 0xEE2);       // total size
  Put32(b, 0x60, uint32_t(dataStart));
  Put32(b, 0x64, uint32_t(value.size()));
  Put16(b, 0x74, 0);  // flags
  Put16(b, 0x76, 1);  // count
  Put32(b, 0x78, uint32_t(dataStart)), Put32(b, 0x7C, uint32_t(value.size()));
  Put16(b, 0x80, 0);
  b[0x82] = uint8_t(name.size() + 1);
  std::memcpy(&b[0x83], name.c_str(), name.size() + 1);
  std::memcpy(&b[dataStart], value.data(), value.size());
  if (!fork.empty()) std::memcpy(&b[0xEE2], fork.data(), fork.size());
  return b;
}

// A scratch folder with one file "file.txt" holding a few bytes.
class ForkFolder {
 public:
  ForkFolder() : folder_(scratch_.path().string()) { AddFile("file.txt"); }
  const std::string& folder() const { return folder_; }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string SidecarOf(const std::string& name) const { return folder_ + "/._" + name; }
  std::string AddFile(const std::string& name, const std::string& contents = "data") const {
    std::ofstream(Path(name)) << contents;
    return Path(name);
  }
  FSSpec Spec(const std::string& name) const {
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    platform::FSSpecFromPath(Path(name).c_str(), &spec);
    return spec;
  }

 private:
  testsupport::ScratchFolder scratch_;
  std::string folder_;
};

}  // namespace forktest
