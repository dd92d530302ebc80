// What the commands that work over many files share: a progress line on a terminal, folders
// for output, and whole files read for reporting.
#pragma once

#include <string>

namespace iconqox {

// "iconqox CMD: n/total FILE" on standard error, rewritten in place, when standard error is a
// terminal; nothing otherwise. Errors printed while it shows go through Clear first.
class Progress {
 public:
  Progress(const char* command, size_t total);
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Show(size_t index, const std::string& file);
  void Clear();

 private:
  const char* command_;
  size_t total_;
  bool shown_ = false;
  bool terminal_;
};

// Makes the folder unless it is there; false with a one-line reason.
bool MakeFolder(const std::string& path, std::string* error);
// False with a one-line reason naming the path when it is not there or no regular file (a
// folder, a pipe that would keep the tool waiting, a device).
bool IsRegularFile(const std::string& path, std::string* error);
// The whole of a regular file; false with a one-line reason naming it.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error);
// The file name without folder and last extension: "a/b/sample.icns" gives "sample".
std::string FileStem(const std::string& path);

}  // namespace iconqox
