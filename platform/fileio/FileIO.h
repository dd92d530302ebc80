// File descriptors for the stand-in's own files (icon files, the clipboard, sidecars): a scoped
// descriptor, whole reads and writes that ride out interrupted calls, and replacing a file so
// that the old or the new one is there at every moment.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::fileio {

// Closes the descriptor it holds whatever way the function leaves.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes it now, so that a failed close can be told apart; close's result.
  int Close();

 private:
  int fd_;
};

// Reads until length bytes are in or the file ends or fails; how many were read.
size_t ReadUpTo(int fd, uint8_t* into, size_t length);
// True when all length bytes were read.
bool ReadAll(int fd, uint8_t* into, size_t length);
// True when all length bytes were written; a write that takes nothing leaves errno ENOSPC.
bool WriteAll(int fd, const uint8_t* bytes, size_t length);

// The folder of a path: "." for a bare name, "/" for one at the root.
std::string FolderOf(const std::string& path);
// The permissions of the file at path, or fallback when there is none.
mode_t ModeOr(const std::string& path, mode_t fallback);

struct Replacement {
  // The temporary file's name, ending in XXXXXX; it must be in the same folder as the file.
  std::string temporaryPattern;
  mode_t mode = 0644;
  // An injected failure: half the bytes are written, then it fails as a full disk would.
  bool cutShort = false;
  // False leaves a file made where nothing was to the system's write-back, as any program's new
  // file is: a crash may then leave it empty, but there was nothing old to keep. For files that
  // are a program's own output (icon files), where the two syncs cost about 0.7 ms, most of
  // writing a small one. True for what another file depends on (its sidecar).
  bool syncNewFile = true;
  // When set, counts the syncs made (for tests).
  int* syncs = nullptr;
};

// Replaces the file at path with the bytes: they go to a temporary file, which gets the mode, is
// synced and renamed over path; then the folder is synced, for the rename to survive a crash, so
// that a crash leaves the old file or the new one whole. A new file skips both syncs when the
// replacement says so. 0, or the errno of the step that failed, the temporary file removed and
// the old file untouched.
int ReplaceFile(const std::string& path, const uint8_t* bytes, size_t length,
                const Replacement& how);

}  // namespace platform::fileio
