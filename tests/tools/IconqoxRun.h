// What the iconqox tests share besides the tool run (tests/support/ToolRun.h): a scratch
// folder of the test's own, icon files written from families made in the test, PNG files in and
// out of the test's host, and the fixture of the tests that have both a host and a folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformTypes.h"
#include "host/Host.h"
#include "host/pictures/PixelStore.h"
#include "host/Value.h"
#include "testkit/TestData.h"
#include "tests/support/HostTest.h"
#include "tests/support/QuickDrawScratchFolder.h"
#include "tests/support/ToolRun.h"

namespace tooltest {

// A new empty folder, removed with what is in it when the test ends.
using ScratchFolder = testsupport::ScratchFolder;

bool FileExists(const std::string& path);
// How many entries the folder holds; 0 when it cannot be read.
size_t FilesIn(const std::string& folder);
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// The bytes of the family's Handle, written as an icon file.
void WriteFamilyFile(host::Host& host, const host::Value& family, const std::string& path);

// A handle holding an icon file's bytes, for reading its members with Icon Services.
class FileFamily {
 public:
  explicit FileFamily(const std::string& path);
  ~FileFamily();
  FileFamily(const FileFamily&) = delete;
  FileFamily& operator=(const FileFamily&) = delete;
  Handle handle() const { return handle_; }

 private:
  Handle handle_ = nullptr;
};

// A PNG's pixels, colour and alpha exactly as stored; empty (and a test failure) when the file
// cannot be read.
struct PngPixels {
  int32_t width = 0, height = 0;
  std::vector<host::Rgba> pixels;
  bool empty() const { return pixels.empty(); }
  host::Rgba At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
PngPixels ReadPng(const std::string& path);
void SavePng(const host::Value& picture, const std::string& path);

// An iconqox run that must be refused: its arguments, its exit status and part of its one-line
// reason.
struct Refusal {
  std::vector<std::string> args;
  int status;
  std::string reason;
};

// A file of the shared test data, or "" when the folder is absent.
std::string SharedIcns(const std::string& name);

// A test through the host stand-in with a scratch folder of its own.
class HostScratchTest : public testsupport::HostTest {
 protected:
  ScratchFolder scratch_;
};

}  // namespace tooltest
