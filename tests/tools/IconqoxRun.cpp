/*
 * Helpers that carry icon data between files, the host and plain pixel arrays. A family made in
 * the host goes to disk through its Handle; a file comes back as raw bytes, as a Handle, or as a
 * PNG unpacked row by row. Failures are reported through gtest, and an ASSERT in one of these
 * helpers ends only that helper, so the calling test carries on.
 */
#include "tests/tools/IconqoxRun.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "MemoryManager.h"
#include "host/pictures/Picture.h"
#include "host/pictures/PicturePng.h"

namespace tooltest {

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  std::error_code ignored;
  // With an error code passed in, a folder that cannot be opened gives the end iterator, so the
  // loop is skipped and the count stays 0.
  for (auto it = std::filesystem::directory_iterator(folder, ignored);
       it != std::filesystem::directory_iterator(); ++it) {
    ++count;
  }
  return count;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

void WriteFamilyFile(host::Host& host, const host::Value& family, const std::string& path) {
  host::CallResult got = host.Get(family, "Handle");
  ASSERT_TRUE(got.ok) << got.error;
  Handle handle = reinterpret_cast<Handle>(uintptr_t(got.value.word()));
  ASSERT_TRUE(platform::IsLiveHandle(handle));
  // A Handle points to a pointer to its block, so one dereference gives the first byte; the length
  // comes from the handle because the block has no terminator.
  WriteFileBytes(path, std::string(*handle, size_t(GetHandleSize(handle))));
}

FileFamily::FileFamily(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  EXPECT_FALSE(bytes.empty()) << "no bytes in " << path;
  // PtrToHand copies the bytes into a new block, so the local string may go away afterwards. On
  // failure the handle is null, which the destructor skips.
  if (PtrToHand(bytes.data(), &handle_, Size(bytes.size())) != noErr) handle_ = nullptr;
}

FileFamily::~FileFamily() {
  if (handle_ != nullptr) DisposeHandle(handle_);
}

PngPixels ReadPng(const std::string& path) {
  // Loaded with the alpha as a mask, so that no premultiplied store rounds the colours.
  std::string error;
  host::Picture* picture = host::LoadPicturePng(path, host::PngAlpha::Mask, &error);
  PngPixels png;
  if (picture == nullptr) {
    ADD_FAILURE() << error;
    return png;
  }
  png.width = picture->width();
  png.height = picture->height();
  // Without a mask every level is 0: opaque.
  std::vector<host::Rgba> row(static_cast<size_t>(png.width)), levels(row.size(), host::Rgba{0, 0, 0, 255});
  for (int32_t y = 0; y < png.height; ++y) {
    picture->ReadRow(0, y, png.width, row.data());
    if (picture->mask() != nullptr) picture->mask()->ReadRow(0, y, png.width, levels.data());
    for (size_t x = 0; x < row.size(); ++x) {
      // Mask levels run opposite to alpha: black (0) becomes alpha 255 and white (255) becomes
      // alpha 0.
      row[x].a = uint8_t(255 - levels[x].r);
      png.pixels.push_back(row[x]);
    }
  }
  picture->HostRelease();
  return png;
}

void SavePng(const host::Value& picture, const std::string& path) {
  const host::Picture* held = picture.as<host::Picture>();
  ASSERT_NE(held, nullptr) << "no picture for " << path;
  std::string error;
  ASSERT_TRUE(host::SavePicturePng(*held, path, &error)) << error;
}

std::string SharedIcns(const std::string& name) {
  return testsupport::SharedDataFile("icns/" + name);
}

}  // namespace tooltest
