// Icon files: a file holding one icon family in the published form, nothing before it. Kept
// with the icon references, apart from the family reader, which the fuzz target builds alone.
#include "IconReferences.h"

#include "FamilyFormat.h"
#include "MemoryManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

using namespace iconservices;

namespace {

int failWriteAfter = 0;

bool WriteFails() {
  if (failWriteAfter <= 0) return false;
  return --failWriteAfter == 0;
}

// Closes the descriptor it holds whatever way the function leaves.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

bool ReadAll(int fd, uint8_t* into, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = read(fd, into + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// The length of the family the bytes hold, or 0 when they hold none that can be walked.
size_t SoundFamilyLength(const uint8_t* bytes, size_t size) {
  if (size < kElementHeaderSize) return 0;
  FamilyWalker walker(bytes, size);
  for (FamilyElement e; walker.Next(&e);) {
  }
  return walker.status() == noErr ? walker.familyLength() : 0;
}

OSErr WriteReplacing(const std::string& path, const uint8_t* bytes, size_t length) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "/." + leaf + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  Descriptor file(mkostemp(name.data(), O_CLOEXEC));
  if (file.fd < 0) return ioErr;
  // A file replaced keeps its permissions; a new one gets the usual ones.
  struct stat old;
  const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  bool written = false;
  if (WriteFails()) {
    WriteAll(file.fd, bytes, length / 2);  // cut off half way, as a full disk would
  } else {
    written = WriteAll(file.fd, bytes, length) && fchmod(file.fd, mode) == 0 &&
              fsync(file.fd) == 0;
  }
  const int closed = close(file.fd);
  file.fd = -1;
  if (!written || closed != 0 || rename(name.data(), path.c_str()) != 0) {
    unlink(name.data());
    return ioErr;
  }
  return noErr;
}

}  // namespace

extern "C" {

OSErr ReadIconFromFSRef(const FSRef* ref, IconFamilyHandle* iconFamily) {
  if (ref == nullptr || iconFamily == nullptr) return paramErr;
  std::string path;
  if (!platform::PathFromFSRef(ref, path)) return fnfErr;
  Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return errno == ENOENT ? OSErr(fnfErr) : OSErr(ioErr);
  struct stat info;
  if (fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return ioErr;
  if (info.st_size < off_t(kElementHeaderSize)) return paramErr;
  if (uint64_t(info.st_size) > uint64_t(std::numeric_limits<Size>::max())) return memFullErr;
  // The header tells how much to read; a header that claims more than the file holds is
  // refused before anything is allocated.
  uint8_t header[kElementHeaderSize];
  if (!ReadAll(file.fd, header, sizeof header)) return ioErr;
  const uint32_t total = ReadBigEndian32(header + 4);
  if (ReadBigEndian32(header) != kIconFamilyType || total < kElementHeaderSize ||
      uint64_t(total) > uint64_t(info.st_size)) {
    return paramErr;
  }
  Handle family = NewHandle(Size(total));
  if (family == nullptr) return memFullErr;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(*family);
  std::memcpy(bytes, header, sizeof header);
  if (!ReadAll(file.fd, bytes + sizeof header, total - sizeof header)) {
    DisposeHandle(family);
    return ioErr;
  }
  if (SoundFamilyLength(bytes, total) != total) {
    DisposeHandle(family);
    return paramErr;
  }
  *iconFamily = family;
  return noErr;
}

OSErr WriteIconFile(IconFamilyHandle iconFamily, const FSSpec* iconFile) {
  if (iconFile == nullptr || iconFamily == nullptr || !platform::IsLiveHandle(iconFamily)) {
    return paramErr;
  }
  std::string path;
  if (!platform::PathFromFSSpec(iconFile, path)) return fnfErr;
  const Size size = GetHandleSize(iconFamily);
  const uint8_t* bytes = size > 0 ? reinterpret_cast<const uint8_t*>(*iconFamily) : nullptr;
  if (size == 0) {
    uint8_t empty[kElementHeaderSize];
    WriteBigEndian32(empty, kIconFamilyType);
    WriteBigEndian32(empty + 4, kElementHeaderSize);
    return WriteReplacing(path, empty, sizeof empty);
  }
  const size_t length = SoundFamilyLength(bytes, size_t(size));
  if (length == 0) return paramErr;
  return WriteReplacing(path, bytes, length);
}

}  // extern "C"

namespace platform {
void FailIconFileWriteAfter(int n) { failWriteAfter = n; }
}  // namespace platform
