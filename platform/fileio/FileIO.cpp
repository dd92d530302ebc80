#include "FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform::fileio {

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int Descriptor::Close() {
  const int result = ::close(fd_);
  // Keeps the destructor from closing the number again, when it may already belong to another
  // file.
  fd_ = -1;
  return result;
}

size_t ReadUpTo(int fd, uint8_t* into, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::read(fd, into + done, length - done);
    // A signal arrived before any byte moved, so the same read is tried again; end of file and
    // real errors stop the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  return done;
}

bool ReadAll(int fd, uint8_t* into, size_t length) { return ReadUpTo(fd, into, length) == length; }

bool WriteAll(int fd, const uint8_t* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t ModeOr(const std::string& path, mode_t fallback) {
  struct stat old;
  return ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : fallback;
}

namespace {

bool Synced(int fd, const Replacement& how) {
  if (how.syncs != nullptr) ++*how.syncs;
  return ::fsync(fd) == 0;
}

}  // namespace

int ReplaceFile(const std::string& path, const uint8_t* bytes, size_t length,
                const Replacement& how) {
  struct stat old;
  const bool syncing = how.syncNewFile || ::lstat(path.c_str(), &old) == 0;
  std::vector<char> name(how.temporaryPattern.begin(), how.temporaryPattern.end());
  name.push_back('\0');
  Descriptor file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.valid()) return errno;
  bool written;
  if (how.cutShort) {
    WriteAll(file.get(), bytes, length / 2);
    errno = ENOSPC;
    written = false;
  } else {
    written = WriteAll(file.get(), bytes, length) && ::fchmod(file.get(), how.mode) == 0 &&
              (!syncing || Synced(file.get(), how));
  }
  int error = written ? 0 : errno;
  if (file.Close() != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(name.data(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(name.data());
    return error;
  }
  if (syncing) {
    Descriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) Synced(folder.get(), how);
  }
  return 0;
}

}  // namespace platform::fileio
