// Reading a sidecar, and replacing it atomically: temporary file, sync, rename, sync the folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

#include "../fileio/FileIO.h"
#include "FileForks.h"
#include "Sidecar.h"

namespace platform::appledouble {
namespace {

using fileio::FolderOf;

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
  fileio::Descriptor fd(::open(sidecar.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) return errno == ENOENT ? OSErr(noErr) : StatusOfErrno(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestSidecar)
    return ioErr;
  Bytes bytes(size_t(st.st_size));
  const size_t got = fileio::ReadUpTo(fd.get(), bytes.data(), bytes.size());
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

  fileio::Replacement how;
  how.temporaryPattern = folder + "/.sidecar-XXXXXX";
  how.mode = fileio::ModeOr(target, 0644);
  if (const int error = fileio::ReplaceFile(target, bytes.data(), bytes.size(), how); error != 0)
    return StatusOfErrno(error);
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
