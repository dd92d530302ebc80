// The clipboard: flavours put by one process are read by another; a damaged or foreign clipboard
// file holds nothing; the folder must be the user's alone.
#include "tests/support/OpenDescriptors.h"
#include "tests/support/QuickDrawScratchFolder.h"

#include "MemoryManager.h"
#include "ScrapManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr ScrapFlavorType kIcns = FourCC("icns");

// SetUp points the scrap code at a new scratch folder through an environment variable, so tests
// neither see each other's clipboard nor touch the user's. TearDown compares the open descriptor
// count with the one SetUp took, so a scrap call that leaves a file open fails its test.
class Scrap : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(platform::kScrapDirVariable, folder_.c_str(), 1);
    descriptors_ = testsupport::OpenDescriptorCount();
  }
  void TearDown() override {
    // A write failure that a test armed but did not use up must not reach the next test.
    platform::FailScrapWriteAfter(0);
    EXPECT_EQ(testsupport::OpenDescriptorCount(), descriptors_);
    unsetenv(platform::kScrapDirVariable);
  }
  static ScrapRef Current() {
    ScrapRef scrap = nullptr;
    EXPECT_EQ(GetCurrentScrap(&scrap), noErr);
    return scrap;
  }
  // The flavour's bytes, or the status of asking for them.
  static OSStatus Flavor(ScrapFlavorType type, Bytes* bytes) {
    // Asks for the size first, then hands it over as the buffer's capacity. The data call writes
    // back how much it copied, and the buffer is cut to that. When the size cannot be had, the
    // caller's bytes stay as they were.
    Size size = 0;
    OSStatus status = GetScrapFlavorSize(Current(), type, &size);
    if (status != noErr) return status;
    bytes->assign(size_t(size), 0);
    status = GetScrapFlavorData(Current(), type, &size, bytes->data());
    bytes->resize(size_t(size));
    return status;
  }
  void PutFile(const Bytes& bytes) const {
    // The temporary stream replaces the whole file and closes at the end of the statement, so the
    // bytes are on disk before the next scrap call reads them.
    std::ofstream(folder_ + "/clipboard", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Must stay above folder_, which is initialised from it; members are initialised in the order
  // they are declared.
  testsupport::ScratchFolder scratch_;
  const std::string folder_ = scratch_.path().string();
  long descriptors_ = 0;
};

TEST_F(Scrap, APutFlavourIsReadBackAndClearingRemovesEveryFlavour) {
  const Bytes icns = {'i', 'c', 'n', 's', 0, 0, 0, 8}, text = {'h', 'i'};
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ASSERT_EQ(PutScrapFlavor(Current(), kIcns, 0, Size(icns.size()), icns.data()), noErr);
  ASSERT_EQ(PutScrapFlavor(Current(), FourCC("TEXT"), 0, Size(text.size()), text.data()), noErr);
  // The refused put carries other bytes than the first one, so the read below would also show a
  // duplicate that had overwritten the flavour.
  EXPECT_EQ(PutScrapFlavor(Current(), kIcns, 0, 2, text.data()), duplicateScrapFlavorErr);
  Bytes read;
  ASSERT_EQ(Flavor(kIcns, &read), noErr);
  EXPECT_EQ(read, icns);
  ASSERT_EQ(Flavor(FourCC("TEXT"), &read), noErr);
  EXPECT_EQ(read, text);
  // Asking for fewer bytes gives fewer.
  Size two = 2;
  Bytes first(2);
  ASSERT_EQ(GetScrapFlavorData(Current(), kIcns, &two, first.data()), noErr);
  EXPECT_EQ(first, (Bytes{'i', 'c'}));
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  EXPECT_EQ(Flavor(kIcns, &read), noTypeErr);
  EXPECT_EQ(Flavor(FourCC("TEXT"), &read), noTypeErr);
  // The file is the user's alone.
  struct stat info;
  ASSERT_EQ(stat((folder_ + "/clipboard").c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Scrap, WhatOneProcessPutsAnotherReads) {
  const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The child inherits the environment and so uses the same folder, but its memory is a copy. What
  // it puts can reach the parent through the file alone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool ok = ClearCurrentScrap() == noErr &&
                    PutScrapFlavor(Current(), kIcns, 0, Size(bytes.size()), bytes.data()) == noErr;
    // Leaves at once, so the child neither runs the remaining tests nor flushes output buffers
    // copied from the parent.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Bytes read;
  ASSERT_EQ(Flavor(kIcns, &read), noErr);
  EXPECT_EQ(read, bytes);
}

TEST_F(Scrap, ADamagedOrForeignClipboardFileHoldsNothing) {
  const Bytes icns = {'i', 'c', 'n', 's', 0, 0, 0, 8};
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ASSERT_EQ(PutScrapFlavor(Current(), kIcns, 0, Size(icns.size()), icns.data()), noErr);
  std::ifstream in(folder_ + "/clipboard", std::ios::binary);
  const Bytes good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A 12-byte file header, a 12-byte flavour header and 8 bytes of data. The offsets patched below
  // rest on this layout.
  ASSERT_EQ(good.size(), 12u + 12u + 8u);
  Bytes longer = good;
  longer[12 + 8 + 3] = 9;  // the flavour claims a byte more than the file holds
  Bytes manyFlavors = good;
  // The flavour count is big-endian at offsets 8 to 11, so this turns 1 into 0x7F000001.
  manyFlavors[8] = 0x7F;
  Bytes trailing = good;
  trailing.push_back(0);
  // Two flavours, the second cut short: the first, whole, is not taken either.
  Bytes secondCut = good;
  secondCut[11] = 2;
  // The second flavour's header claims 9 bytes, but one follows.
  secondCut.insert(secondCut.end(), {'T', 'E', 'X', 'T', 0, 0, 0, 0, 0, 0, 0, 9, 'a'});
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"truncated", Bytes(good.begin(), good.end() - 3)},
      {"a second flavour cut short", secondCut},
      {"a flavour longer than the file", longer},
      {"a count beyond the flavours", manyFlavors},
      {"bytes after the last flavour", trailing},
      {"not ours", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"empty", Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(c.bytes);
    Bytes read;
    EXPECT_EQ(Flavor(kIcns, &read), noTypeErr);
    // Putting onto it starts a clipboard of its own.
    ASSERT_EQ(PutScrapFlavor(Current(), kIcns, 0, Size(icns.size()), icns.data()), noErr);
    ASSERT_EQ(Flavor(kIcns, &read), noErr);
    EXPECT_EQ(read, icns);
  }
}

TEST_F(Scrap, AFolderOthersCanReachOrAWriteThatFailsIsRefused) {
  const Bytes icns = {'i', 'c', 'n', 's', 0, 0, 0, 8};
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ASSERT_EQ(PutScrapFlavor(Current(), kIcns, 0, Size(icns.size()), icns.data()), noErr);
  // Arms the very next write to fail, which is the one the clear makes.
  platform::FailScrapWriteAfter(1);
  EXPECT_EQ(ClearCurrentScrap(), internalScrapErr);
  Bytes read;
  ASSERT_EQ(Flavor(kIcns, &read), noErr) << "the failed clear left the clipboard as it was";
  chmod(folder_.c_str(), 0755);
  // With the folder open to others there is no path at all. Reading then looks like an empty
  // clipboard, while putting reports an error.
  EXPECT_EQ(platform::ScrapFilePath(), "");
  EXPECT_EQ(Flavor(kIcns, &read), noTypeErr);
  EXPECT_EQ(PutScrapFlavor(Current(), FourCC("TEXT"), 0, 1, icns.data()), internalScrapErr);
  chmod(folder_.c_str(), 0700);
  EXPECT_EQ(GetCurrentScrap(nullptr), paramErr);
  Size size = 0;
  // The address of a local stands for a scrap reference that GetCurrentScrap did not give out.
  EXPECT_EQ(GetScrapFlavorSize(reinterpret_cast<ScrapRef>(&size), kIcns, &size), noScrapErr);
  EXPECT_EQ(PutScrapFlavor(Current(), kIcns, 0, -1, icns.data()), paramErr);
}

}  // namespace
