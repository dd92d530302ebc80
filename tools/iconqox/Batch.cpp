#include "Batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "TextOut.h"

namespace iconqox {

Progress::Progress(const char* command, size_t total)
    : command_(command), total_(total), terminal_(isatty(STDERR_FILENO) == 1) {}

void Progress::Show(size_t index, const std::string& file) {
  if (!terminal_ || total_ < 2) return;
  TextOut err(stderr);
  err << "\r\033[Kiconqox " << command_ << ": " << index + 1 << "/" << total_ << " " << file;
  shown_ = true;
}

void Progress::Clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  shown_ = false;
}

bool MakeFolder(const std::string& path, std::string* error) {
  // EEXIST is also what mkdir gives when a plain file has the name, so stat decides. Parent
  // folders are not made.
  if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    *error = "cannot make folder " + path + ": a file of that name is in the way";
    return false;
  }
  *error = "cannot make folder " + path + ": " + std::strerror(errno);
  return false;
}

bool IsRegularFile(const std::string& path, std::string* error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = "cannot read " + path + ": " +
             (S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file");
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
  // Icon files are far smaller; this keeps a stray large file out of a 32-bit process.
  constexpr long long kMaxBytes = 64LL << 20;
  // Checked before fopen, because opening a pipe for reading can block until something writes to
  // it.
  if (!IsRegularFile(path, error)) return false;
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (info.st_size > kMaxBytes) {
    *error = path + " is too large for an icon file (" + std::to_string(info.st_size) + " bytes)";
    return false;
  }
  FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  bytes->assign(size_t(info.st_size), '\0');
  // An empty file skips the read and succeeds with no bytes.
  const size_t got = bytes->empty() ? 0 : std::fread(&(*bytes)[0], 1, bytes->size(), in);
  std::fclose(in);
  if (got != bytes->size()) {
    *error = "cannot read " + path + ": the file changed while it was read";
    return false;
  }
  return true;
}

std::string FileStem(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // A leading dot does not start an extension: ".icns" stays whole, "a.tar.gz" gives "a.tar", and
  // a path ending in a slash falls back to "icon".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? "icon" : name;
}

}  // namespace iconqox
