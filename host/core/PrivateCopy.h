// The plug-in file copied to a path of its own in the temporary folder ($TMPDIR or /tmp), so
// that every host gets its own copy of the plug-in's statics (dlopen of a path already loaded
// returns the loaded library).
//
// The host removes the copy as soon as the loader has mapped it, so whatever ends the process
// afterwards leaves nothing behind. Until then the copy is held locked; a copy an earlier run
// left (killed between copying and loading) is removed by the next host that starts, once it
// is the user's own, a minute old and locked by nobody.
#pragma once

#include <string>

namespace host {

class PrivateCopy {
 public:
  PrivateCopy() = default;
  ~PrivateCopy() { Remove(); }
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  // Copies source; false with a one-line reason, leaving no file.
  bool Make(const std::string& source, std::string* error);
  const std::string& path() const { return path_; }
  // Deletes the file and gives up the lock; the path stays readable for messages.
  void Remove();

 private:
  std::string path_;
  int fd_ = -1;
};

// The folder copies are made in.
std::string PrivateCopyFolder();
// Removes the stale copies in folder (see above); the number removed.
int RemoveStalePrivateCopies(const std::string& folder);

}  // namespace host
