// Icon files in and out of families, through the family's Handle property.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MemoryManager.h"
#include "ScriptSession.h"

namespace iconqox {
namespace {

// Far above any real icon file (every member uncompressed is under 8 MB), and small enough
// for one handle in a 32-bit process.
constexpr long kMaxFamilyFileBytes = 64L << 20;
constexpr size_t kFamilyHeaderBytes = 8;

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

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

// Reads the whole file into a new handle; null with a reason when it is no icon family file.
Handle ReadFamilyBytes(const std::string& path, std::string* error) {
  OpenFile in(std::fopen(path.c_str(), "rb"));
  if (in.file == nullptr) {
    *error = "cannot read " + path + ": " + SystemReason();
    return nullptr;
  }
  long size = -1;
  if (std::fseek(in.file, 0, SEEK_END) == 0) size = std::ftell(in.file);
  if (size < 0 || std::fseek(in.file, 0, SEEK_SET) != 0) {
    *error = "cannot read " + path + ": not a regular file";
    return nullptr;
  }
  if (size > kMaxFamilyFileBytes) {
    *error = path + " is too large for an icon file (" + std::to_string(size) + " bytes)";
    return nullptr;
  }
  if (size_t(size) < kFamilyHeaderBytes) {
    *error = path + " is not an icon family file (" + std::to_string(size) + " bytes)";
    return nullptr;
  }
  Handle bytes = NewHandle(Size(size));
  if (bytes == nullptr) {
    *error = "no memory for the " + std::to_string(size) + " bytes of " + path;
    return nullptr;
  }
  const unsigned char* data = reinterpret_cast<const unsigned char*>(*bytes);
  if (std::fread(*bytes, 1, size_t(size), in.file) != size_t(size)) {
    *error = "cannot read " + path + ": " + (std::ferror(in.file) ? SystemReason() : "file shrank");
  } else if (std::memcmp(data, "icns", 4) != 0) {
    *error = path + " is not an icon family file (it does not start with \"icns\")";
  } else if (BigEndian32(data + 4) < kFamilyHeaderBytes || BigEndian32(data + 4) > uint32_t(size)) {
    *error = path + " is cut short: its header gives " + std::to_string(BigEndian32(data + 4)) +
             " bytes, the file has " + std::to_string(size);
  } else {
    return bytes;
  }
  DisposeHandle(bytes);
  return nullptr;
}

}  // namespace

bool ScriptSession::OpenFamilyFile(const std::string& path, host::Value* family,
                                   std::string* error) {
  Handle bytes = ReadFamilyBytes(path, error);
  if (bytes == nullptr) return false;
  host::Value made;
  if (!NewFamily(&made, error)) {
    DisposeHandle(bytes);
    return false;
  }
  host::CallResult closed = host_.Call(made, "Close");
  if (!closed.ok) {
    *error = closed.error;
    DisposeHandle(bytes);
    return false;
  }
  // Release stays true through Close, so the family owns the handle from here on.
  const int32_t word = int32_t(reinterpret_cast<uintptr_t>(bytes));
  host::CallResult set = host_.Set(made, "Handle", host::Value::Integer(word));
  if (!set.ok) {
    *error = set.error;
    DisposeHandle(bytes);
    return false;
  }
  *family = made;
  return true;
}

bool ScriptSession::WriteFamilyFile(const host::Value& family, const std::string& path,
                                    int32_t* bytesWritten, std::string* error) {
  host::CallResult got = host_.Get(family, "Handle");
  if (!got.ok) {
    *error = got.error;
    return false;
  }
  Handle bytes = reinterpret_cast<Handle>(uintptr_t(got.value.word()));
  if (bytes == nullptr || !platform::IsLiveHandle(bytes)) {
    *error = "the family holds no handle";
    return false;
  }
  const Size size = GetHandleSize(bytes);
  if (size <= 0) {
    *error = "the family is empty; nothing to write";
    return false;
  }
  const std::string temporary = path + ".partial";
  {
    OpenFile out(std::fopen(temporary.c_str(), "wb"));
    if (out.file == nullptr) {
      *error = "cannot write " + path + ": " + SystemReason();
      return false;
    }
    const bool written = std::fwrite(*bytes, 1, size_t(size), out.file) == size_t(size);
    const bool closed = std::fclose(out.file) == 0;
    out.file = nullptr;
    if (!written || !closed) {
      *error = "cannot write " + path + ": " + SystemReason();
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = "cannot write " + path + ": " + SystemReason();
    std::remove(temporary.c_str());
    return false;
  }
  *bytesWritten = size;
  return true;
}

}  // namespace iconqox
