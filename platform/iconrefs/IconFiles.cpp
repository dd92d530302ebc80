// Icon files: a file holding one icon family in the published form, nothing before it. Kept
// with the icon references, apart from the family reader, which the fuzz target builds alone.
#include "IconReferences.h"

#include "../fileio/FileIO.h"
#include "FamilyFormat.h"
#include "MemoryManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

using namespace iconservices;
namespace fileio = platform::fileio;

namespace {

int failWriteAfter = 0;

bool WriteFails() {
  if (failWriteAfter <= 0) return false;
  return --failWriteAfter == 0;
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
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  fileio::Replacement how;
  how.temporaryPattern = fileio::FolderOf(path) + "/." + leaf + ".XXXXXX";
  // A file replaced keeps its permissions; a new one gets the usual ones.
  how.mode = fileio::ModeOr(path, 0644);
  // A new icon file is the program's output, written as any program writes one.
  how.syncNewFile = false;
  how.cutShort = WriteFails();
  return fileio::ReplaceFile(path, bytes, length, how) == 0 ? OSErr(noErr) : OSErr(ioErr);
}

}  // namespace

extern "C" {

OSErr ReadIconFromFSRef(const FSRef* ref, IconFamilyHandle* iconFamily) {
  if (ref == nullptr || iconFamily == nullptr) return paramErr;
  std::string path;
  if (!platform::PathFromFSRef(ref, path)) return fnfErr;
  fileio::Descriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return errno == ENOENT ? OSErr(fnfErr) : OSErr(ioErr);
  struct stat info;
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return ioErr;
  if (info.st_size < off_t(kElementHeaderSize)) return paramErr;
  if (uint64_t(info.st_size) > uint64_t(std::numeric_limits<Size>::max())) return memFullErr;
  // The header tells how much to read; a header that claims more than the file holds is
  // refused before anything is allocated.
  uint8_t header[kElementHeaderSize];
  if (!fileio::ReadAll(file.get(), header, sizeof header)) return ioErr;
  const uint32_t total = ReadBigEndian32(header + 4);
  if (ReadBigEndian32(header) != kIconFamilyType || total < kElementHeaderSize ||
      uint64_t(total) > uint64_t(info.st_size)) {
    return paramErr;
  }
  Handle family = NewHandle(Size(total));
  if (family == nullptr) return memFullErr;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(*family);
  std::memcpy(bytes, header, sizeof header);
  if (!fileio::ReadAll(file.get(), bytes + sizeof header, total - sizeof header)) {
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
