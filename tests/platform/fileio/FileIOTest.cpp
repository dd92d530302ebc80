// Replacing a file through a temporary one beside it: the errors its callers turn into their
// own statuses, the mode given, the old file left whole on every failure, and no temporary
// file or descriptor left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fileio/FileIO.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace {

namespace fileio = platform::fileio;

// Each test works in its own scratch folder, and the fixture compares the count of open
// descriptors before and after it, so a leak in a helper or a tested call fails at teardown.
// Replace writes a file through ReplaceFile, Read gets its content back, and Names lists the
// folder so that a leftover temporary file shows up as an extra name. A descriptor opened in a
// test must be closed before TearDown runs, which the scoped Descriptor does on leaving its block.
class FileIO : public ::testing::Test {
 protected:
  void SetUp() override { descriptors_ = testsupport::OpenDescriptorCount(); }
  void TearDown() override { EXPECT_EQ(testsupport::OpenDescriptorCount(), descriptors_); }

  std::string Read(const std::string& path) {
    fileio::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // The buffer is cut to the count read, so content over 64 bytes would come back truncated; the
    // tests keep theirs shorter.
    std::string bytes(64, '\0');
    bytes.resize(fileio::ReadUpTo(file.get(), reinterpret_cast<uint8_t*>(&bytes[0]), 64));
    return bytes;
  }
  int Replace(const std::string& path, const std::string& bytes, mode_t mode,
              bool cutShort = false) {
    fileio::Replacement how;
    // The temporary file sits in the same folder as the target, so the rename stays on one file
    // system and Names sees what is left over.
    how.temporaryPattern = scratch_.Path(".replacing-XXXXXX");
    how.mode = mode;
    how.cutShort = cutShort;
    return fileio::ReplaceFile(path, reinterpret_cast<const uint8_t*>(bytes.data()),
                               bytes.size(), how);
  }
  // Dot files are listed too, and the order is unspecified, so compare whole lists only when one
  // name is expected.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
      names.push_back(entry.path().filename().string());
    return names;
  }

  testsupport::ScratchFolder scratch_;
  long descriptors_ = 0;
};

TEST_F(FileIO, ReplacesTheFileWithTheModeGiven) {
  const std::string path = scratch_.Path("file");
  ASSERT_EQ(Replace(path, "first", 0640), 0);
  EXPECT_EQ(Read(path), "first");
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The fallback 0644 differs from the file's 0640, so the check below can tell which one ModeOr
  // gave.
  ASSERT_EQ(Replace(path, "second, longer", fileio::ModeOr(path, 0644)), 0);
  EXPECT_EQ(Read(path), "second, longer");
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "ModeOr keeps the old file's permissions";
  EXPECT_EQ(fileio::ModeOr(scratch_.Path("none"), 0600), 0600u);
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});
}

// A file that replaces another is always synced with its folder; a new one only when the
// replacement asks for it.
TEST_F(FileIO, SyncsWhereAFileIsReplacedOrWhenAsked) {
  int syncs = 0;
  fileio::Replacement how;
  how.temporaryPattern = scratch_.Path(".replacing-XXXXXX");
  how.syncs = &syncs;
  auto replace = [&](const std::string& name, const char* bytes) {
    return fileio::ReplaceFile(scratch_.Path(name), reinterpret_cast<const uint8_t*>(bytes),
                               std::strlen(bytes), how);
  };
  ASSERT_EQ(replace("synced", "new"), 0);
  EXPECT_EQ(syncs, 2) << "a new file, by default: the file and its folder";
  how.syncNewFile = false;
  syncs = 0;
  ASSERT_EQ(replace("file", "new"), 0);
  EXPECT_EQ(syncs, 0) << "a new file left to the system";
  ASSERT_EQ(replace("file", "newer"), 0);
  EXPECT_EQ(syncs, 2) << "a replaced file";
  EXPECT_EQ(Read(scratch_.Path("file")), "newer");
  ASSERT_EQ(::symlink("file", scratch_.Path("link").c_str()), 0);
  syncs = 0;
  ASSERT_EQ(replace("link", "x"), 0);
  EXPECT_EQ(syncs, 2) << "a link replaced is something old at the path too";
}

TEST_F(FileIO, AFailureLeavesTheOldFileAndNoTemporaryOne) {
  const std::string path = scratch_.Path("file");
  ASSERT_EQ(Replace(path, "old", 0644), 0);
  EXPECT_EQ(Replace(path, "new bytes", 0644, true), ENOSPC) << "cut short as on a full disk";
  EXPECT_EQ(Read(path), "old");
  // A folder in the way of the rename.
  ASSERT_EQ(::mkdir(scratch_.Path("folder").c_str(), 0755), 0);
  EXPECT_EQ(Replace(scratch_.Path("folder"), "bytes", 0644), EISDIR);
  // Just "file" and "folder": this covers the leftovers of both failures above.
  EXPECT_EQ(Names().size(), 2u);
  // No temporary file can be made where the folder is missing.
  fileio::Replacement how;
  how.temporaryPattern = scratch_.Path("missing/.x-XXXXXX");
  EXPECT_EQ(fileio::ReplaceFile(scratch_.Path("missing/file"), nullptr, 0, how), ENOENT);
}

// A bare name gives "." rather than an empty string, and a file in the root keeps the slash as its
// folder.
TEST(FileIOPaths, FolderOf) {
  EXPECT_EQ(fileio::FolderOf("name"), ".");
  EXPECT_EQ(fileio::FolderOf("/name"), "/");
  EXPECT_EQ(fileio::FolderOf("/a/b/name"), "/a/b");
  EXPECT_EQ(fileio::FolderOf("a/name"), "a");
}

TEST_F(FileIO, ReadsStopAtTheEndOfTheFile) {
  const std::string path = scratch_.Path("short");
  ASSERT_EQ(Replace(path, "abc", 0644), 0);
  fileio::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(file.valid());
  uint8_t bytes[8] = {};
  EXPECT_EQ(fileio::ReadUpTo(file.get(), bytes, sizeof bytes), 3u);
  // Reading moved the offset to the end; without the rewind ReadAll would find no bytes at all.
  ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
  // Four bytes are asked for and three exist: ReadAll fails where ReadUpTo gives a short count.
  EXPECT_FALSE(fileio::ReadAll(file.get(), bytes, 4));
  ASSERT_EQ(::lseek(file.get(), 0, SEEK_SET), 0);
  EXPECT_TRUE(fileio::ReadAll(file.get(), bytes, 3));
  EXPECT_EQ(file.Close(), 0);
  EXPECT_FALSE(file.valid());
}

}  // namespace
