// Reading a sidecar, and replacing it atomically: temporary file, sync, rename, sync the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

#include "FileForks.h"
#include "Sidecar.h"

namespace platform::appledouble {
namespace {

int gFailWriteAfter = 0;
OSErr gFailWriteStatus = ioErr;

// Sidecars beyond this cannot hold a fork the resource format can address.
constexpr off_t kLargestSidecar = off_t(64) << 20;

OSErr StatusOfErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return permErr;
    case EROFS:
      return wPrErr;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return dskFulErr;
    default:
      return ioErr;
  }
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data += n, size -= size_t(n);
  }
  return true;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int Close() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// Read-only means no write bit at all, as well as no write access: so that a sidecar or folder
// locked by its mode stays locked for a process that may write anything.
OSErr WritableStatus(const std::string& path, bool mayBeMissing) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT && mayBeMissing ? OSErr(noErr) : StatusOfErrno(errno);
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return permErr;
  return ::access(path.c_str(), W_OK) == 0 ? OSErr(noErr) : StatusOfErrno(errno);
}

}  // namespace

OSErr ReadSidecarBytes(const std::string& path, Bytes* out, bool* exists) try {
  *exists = false;
  const std::string sidecar = SidecarPath(path);
  if (sidecar.empty()) return noErr;
  Descriptor fd(::open(sidecar.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return errno == ENOENT ? OSErr(noErr) : StatusOfErrno(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestSidecar)
    return ioErr;
  Bytes bytes(size_t(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  bytes.resize(got);  // a sidecar that shrank meanwhile is taken as it is now
  *out = std::move(bytes);
  *exists = true;
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

OSErr ReadSidecar(const std::string& path, Sidecar* out, bool* exists) {
  Bytes bytes;
  const OSErr err = ReadSidecarBytes(path, &bytes, exists);
  if (err != noErr || !*exists) return err;
  if (!ParseSidecar(bytes.data(), bytes.size(), out)) {
    *exists = false;
    return ioErr;
  }
  return noErr;
}

bool SidecarWritable(const std::string& path) {
  const std::string sidecar = SidecarPath(path);
  return !sidecar.empty() && WritableStatus(FolderOf(sidecar), false) == noErr &&
         WritableStatus(sidecar, true) == noErr;
}

OSErr WriteSidecar(const std::string& path, const Sidecar& sidecar) try {
  const std::string target = SidecarPath(path);
  if (target.empty()) return paramErr;
  if (gFailWriteAfter > 0 && --gFailWriteAfter == 0) return gFailWriteStatus;
  const std::string folder = FolderOf(target);
  // A read-only sidecar stays as it is, though the folder would let it be replaced.
  if (const OSErr err = WritableStatus(folder, false); err != noErr) return err;
  if (const OSErr err = WritableStatus(target, true); err != noErr) return err;
  const Bytes bytes = SerializeSidecar(sidecar);

  std::string temporary = folder + "/.sidecar-XXXXXX";
  Descriptor fd(::mkostemp(&temporary[0], O_CLOEXEC));
  if (fd.get() < 0) return StatusOfErrno(errno);
  struct stat old;
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || ::fchmod(fd.get(), mode) != 0 ||
      ::fsync(fd.get()) != 0 || fd.Close() != 0 ||
      ::rename(temporary.c_str(), target.c_str()) != 0) {
    const OSErr status = StatusOfErrno(errno);
    ::unlink(temporary.c_str());
    return status;
  }
  // The rename itself survives a crash only once the folder is synced.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

}  // namespace platform::appledouble

namespace platform {
void FailSidecarWriteAfter(int n, OSErr status) {
  appledouble::gFailWriteAfter = n;
  appledouble::gFailWriteStatus = status;
}
}  // namespace platform
