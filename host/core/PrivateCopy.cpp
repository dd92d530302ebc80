/*
 * Copies a plug-in file to a uniquely named file in the temporary folder and sweeps out copies
 * that were left behind there. An exclusive lock on the open descriptor marks a copy as in use:
 * Make takes it and Remove gives it up, while the sweep deletes only files whose lock it can get
 * itself. The sweep finds its candidates by the same prefix, random part and suffix that Make
 * builds names from, so the two must change together.
 */
#include "host/core/PrivateCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace host {
namespace {

constexpr char kPrefix[] = "iconqox-plugin-";
constexpr char kSuffix[] = ".so";
constexpr size_t kRandomLength = 6;  // mkstemps' XXXXXX
// Older than any copy still on its way to the loader.
constexpr time_t kStaleSeconds = 60;

// The length is checked first, which keeps the suffix comparison inside the name: 15 + 6 + 3 = 24
// characters. The six random ones may be anything.
bool IsCopyName(const char* name) {
  const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
  return std::strlen(name) == prefix + kRandomLength + suffix &&
         std::strncmp(name, kPrefix, prefix) == 0 &&
         std::strcmp(name + prefix + kRandomLength, kSuffix) == 0;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t wrote = write(fd, bytes, count);
    if (wrote < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, otherwise the loop could spin forever.
    if (wrote <= 0) return false;
    bytes += wrote;
    count -= size_t(wrote);
  }
  return true;
}

// One stale copy removed; false when it is not stale or not ours.
bool RemoveIfStale(const std::string& path) {
  // A symbolic link is refused, and O_NONBLOCK keeps a FIFO with a matching name from blocking the
  // sweep.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held, named;
  // With a modification time of 939 a file is stale at 1000, with 940 not yet. The name is looked
  // up again after locking, because it may by now belong to another file than the one held.
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
      held.st_mtime + kStaleSeconds < std::time(nullptr) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
      named.st_dev == held.st_dev) {
    removed = unlink(path.c_str()) == 0;
  }
  close(fd);
  return removed;
}

}  // namespace

std::string PrivateCopyFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

int RemoveStalePrivateCopies(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // Names are gathered first, so nothing is deleted while the folder is being read.
  std::vector<std::string> candidates;
  while (const dirent* entry = readdir(dir)) {
    if (IsCopyName(entry->d_name)) candidates.push_back(folder + "/" + entry->d_name);
  }
  closedir(dir);
  int removed = 0;
  for (const std::string& path : candidates) removed += RemoveIfStale(path) ? 1 : 0;
  return removed;
}

bool PrivateCopy::Make(const std::string& source, std::string* error) {
  Remove();
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = "cannot read plug-in file " + source + ": " + std::strerror(errno);
    return false;
  }
  std::string pattern = PrivateCopyFolder() + "/" + kPrefix + "XXXXXX" + kSuffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemps(name.data(), int(sizeof kSuffix - 1), O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot make a private copy of " + source + ": " + std::strerror(errno);
    close(in);
    return false;
  }
  path_ = name.data();
  fd_ = fd;
  flock(fd_, LOCK_EX);  // ours until removed: no other host takes it for stale
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    const ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    if (got < 0 || !WriteAll(fd_, buffer, size_t(got))) {
      ok = false;
      break;
    }
  }
  close(in);
  if (!ok) {
    Remove();
    path_.clear();
    *error = "cannot copy plug-in file " + source;
    return false;
  }
  return true;
}

void PrivateCopy::Remove() {
  if (fd_ < 0) return;
  // Unlinked while still locked, so a sweep cannot get the lock before the name is gone.
  unlink(path_.c_str());
  close(fd_);  // and with it the lock
  fd_ = -1;
}

}  // namespace host
