// Icon files into families through the family's Data, as a script reads a family it stored.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Batch.h"
#include "ElementWalk.h"
#include "ScriptSession.h"

namespace iconqox {
namespace {

// Far above any real icon file (every member uncompressed is under 8 MB), and small enough
// for one handle in a 32-bit process.
constexpr long kMaxFamilyFileBytes = 64L << 20;
constexpr size_t kFamilyHeaderBytes = 8;

std::string SystemReason() { return std::strerror(errno); }

// Closes the file on every path.
struct OpenFile {
  FILE* file;
  explicit OpenFile(FILE* f) : file(f) {}
  ~OpenFile() {
    if (file != nullptr) std::fclose(file);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
};

// Reads the whole file; false with a reason when it is no icon family file.
bool ReadFamilyBytes(const std::string& path, std::string* bytes, std::string* error) {
  if (!IsRegularFile(path, error)) return false;
  OpenFile in(std::fopen(path.c_str(), "rb"));
  if (in.file == nullptr) {
    *error = "cannot read " + path + ": " + SystemReason();
    return false;
  }
  long size = -1;
  if (std::fseek(in.file, 0, SEEK_END) == 0) size = std::ftell(in.file);
  if (size < 0 || std::fseek(in.file, 0, SEEK_SET) != 0) {
    *error = "cannot read " + path + ": not a regular file";
    return false;
  }
  if (size > kMaxFamilyFileBytes) {
    *error = path + " is too large for an icon file (" + std::to_string(size) + " bytes)";
    return false;
  }
  if (size_t(size) < kFamilyHeaderBytes) {
    *error = path + " is not an icon family file (" + std::to_string(size) + " bytes)";
    return false;
  }
  bytes->assign(size_t(size), '\0');
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes->data());
  if (std::fread(&(*bytes)[0], 1, size_t(size), in.file) != size_t(size)) {
    *error = "cannot read " + path + ": " + (std::ferror(in.file) ? SystemReason() : "file shrank");
  } else if (std::memcmp(data, "icns", 4) != 0) {
    *error = path + " is not an icon family file (it does not start with \"icns\")";
  } else if (BigEndian32(data + 4) < kFamilyHeaderBytes || BigEndian32(data + 4) > uint32_t(size)) {
    *error = path + " is cut short: its header gives " + std::to_string(BigEndian32(data + 4)) +
             " bytes, the file has " + std::to_string(size);
  } else {
    return true;
  }
  return false;
}

}  // namespace

bool ScriptSession::OpenFamilyFile(const std::string& path, host::Value* family,
                                   std::string* error) {
  std::string bytes;
  if (!ReadFamilyBytes(path, &bytes, error)) return false;
  host::Value made;
  if (!NewFamily(&made, error)) return false;
  host::CallResult set = host_.Assign(made, "Data", host::Value::String(bytes, host::kEncodingRaw));
  if (!set.ok) {
    *error = set.error;
    return false;
  }
  host::CallResult handle = host_.Get(made, "Handle");
  if (!handle.ok || handle.value.word() == 0) {
    *error = handle.ok ? "no memory for the " + std::to_string(bytes.size()) + " bytes of " + path
                       : handle.error;
    return false;
  }
  *family = made;
  return true;
}

}  // namespace iconqox
