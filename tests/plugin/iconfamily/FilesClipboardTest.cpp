// Icon families to and from icon files and the clipboard, through the host.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "IconReferences.h"
#include "MemoryManager.h"
#include "ScrapManager.h"
#include "host/Host.h"
#include "testkit/IconFamilyBuilder.h"
#include "tests/support/HostTest.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace {

using host::Value;
using icnstest::Bytes;

// The tests call this again to get the bytes they expect, so it must give the same result on each
// call.
Bytes FullFamily() {
  return icnstest::Family({{kIcon16PixelARGBData, icnstest::TestImage(16, 1)},
                           {kLarge8BitData, Bytes(1024, 7)},
                           {kIcon128PixelARGBData, icnstest::TestImage(128, 2)}});
}

// Gives each test a scratch folder of its own. Icon files go directly into it, and the clipboard
// is kept in its scrap subfolder, so what one test stores there is not seen by the next.
class FilesClipboard : public testsupport::HostTest {
 protected:
  void SetUp() override {
    testsupport::HostTest::SetUp();
    mkdir((folder_ + "/scrap").c_str(), 0700);
    // An environment variable is inherited across fork, which is how the child process in the
    // clipboard test finds the same folder.
    setenv(platform::kScrapDirVariable, (folder_ + "/scrap").c_str(), 1);
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT, so an armed write failure cannot carry over into
    // the next test.
    platform::FailIconFileWriteAfter(0);
    unsetenv(platform::kScrapDirVariable);
    testsupport::HostTest::TearDown();
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  Value Item(const std::string& name) { return host().NewFolderItem(Path(name)); }
  // Writes straight into the handle the object already holds, past the plugin's own methods.
  // Nothing checks the bytes, which lets tests plant garbage as easily as a sound family.
  Value Family(const Bytes& bytes) {
    Value family = host().CallGlobal("NewIconFamilyQOX").value;
    Handle h = HandleOf(family);
    SetHandleSize(h, Size(bytes.size()));
    // The handle is dereferenced only after SetHandleSize, because resizing may move the block.
    std::copy(bytes.begin(), bytes.end(), *h);
    return family;
  }
  // The property is a signed 32-bit integer. Passing through uint32_t keeps an address with its
  // top bit set from being sign-extended into a wrong 64-bit pointer.
  Handle HandleOf(const Value& family) {
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(uint32_t(host().Get(family, "Handle").value.integer())));
  }
  // A nil handle and a handle of size zero both give empty bytes. Tests that must tell them apart
  // look at HandleOf.
  Bytes BytesOf(const Value& family) {
    Handle h = HandleOf(family);
    return h == nullptr ? Bytes() : Bytes(*h, *h + GetHandleSize(h));
  }
  int32_t LastError(const Value& object) { return host().Get(object, "LastError").value.integer(); }
  // Checks just that the call itself went through. Whether the answer is nil is left to the
  // caller, since for many files nil is the right answer.
  Value Open(const char* method, const std::string& name) {
    host::CallResult opened = host().Call(Item(name), method);
    EXPECT_TRUE(opened.ok) << opened.error;
    return opened.value;
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next line of the test opens it.
  void Put(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      std::streamsize(bytes.size()));
  }
  Bytes FileBytes(const std::string& name) const { return icnstest::ReadFileBytes(Path(name)); }

  testsupport::ScratchFolder scratch_;
  // Initialised from scratch_, so it has to stay declared after it.
  const std::string folder_ = scratch_.path().string();
};

TEST_F(FilesClipboard, AWrittenFileOpensAsAnEqualFamilyByBothMethods) {
  Value family = Family(FullFamily());
  // ok means that the host could make the call. Whether the file was written shows in LastError,
  // so both are checked.
  ASSERT_TRUE(host().Call(family, "WriteFile", {Item("out.icns")}).ok);
  EXPECT_EQ(LastError(family), 0);
  EXPECT_EQ(FileBytes("out.icns"), FullFamily());
  for (const char* method : {"OpenAsIconFamilyQOX", "OpenAsIconsFamilyQOX"}) {
    SCOPED_TRACE(method);
    Value opened = Open(method, "out.icns");
    ASSERT_FALSE(opened.isNil());
    EXPECT_EQ(BytesOf(opened), FullFamily());
    // Equal bytes in a different handle: the opened family is a copy, and closing one does not
    // pull the bytes from under the other.
    EXPECT_NE(HandleOf(opened), HandleOf(family));
    EXPECT_TRUE(host().Get(opened, "Valid").value.boolean());
    EXPECT_TRUE(host().Get(opened, "Release").value.boolean());
  }
  // An empty family is written as one, and opens as one.
  Value empty = host().CallGlobal("NewIconFamilyQOX").value;
  ASSERT_TRUE(host().Call(empty, "WriteFile", {Item("empty.icns")}).ok);
  EXPECT_EQ(LastError(empty), 0);
  // The new object's handle holds no bytes, yet the file has the 8-byte family header, whose
  // length counts the header itself.
  EXPECT_EQ(BytesOf(Open("OpenAsIconFamilyQOX", "empty.icns")), (Bytes{'i', 'c', 'n', 's', 0, 0, 0, 8}));
}

TEST_F(FilesClipboard, WriteFileFailuresShowInLastErrorAndKeepTheOldFile) {
  Put("kept.icns", FullFamily());
  // Differs from the contents of kept.icns, so a write that reached the old file would show in the
  // comparison below.
  Value family = Family(icnstest::Family({{kLarge8BitData, Bytes(1024, 1)}}));
  platform::FailIconFileWriteAfter(1);
  ASSERT_TRUE(host().Call(family, "WriteFile", {Item("kept.icns")}).ok);
  EXPECT_EQ(LastError(family), ioErr);
  EXPECT_EQ(FileBytes("kept.icns"), FullFamily());
  // Bytes that are no family are not written.
  Value garbage = Family(Bytes{'n', 'o', 'p', 'e', 0, 0, 0, 8});
  ASSERT_TRUE(host().Call(garbage, "WriteFile", {Item("kept.icns")}).ok);
  // Not ioErr as above: the bytes are refused for what they are, not because a write went wrong.
  EXPECT_EQ(LastError(garbage), paramErr);
  EXPECT_EQ(FileBytes("kept.icns"), FullFamily());
  // No handle, or no file reference from the host: -1 and nothing written.
  host().Call(family, "Close");
  ASSERT_TRUE(host().Call(family, "WriteFile", {Item("new.icns")}).ok);
  EXPECT_EQ(LastError(family), -1);
  struct stat info;
  // stat must fail, which also rules out an empty file left behind by a write given up early.
  EXPECT_NE(stat(Path("new.icns").c_str(), &info), 0);
}

TEST_F(FilesClipboard, WithoutFileReferencesFromTheHostNothingIsWrittenOrOpened) {
  // A sound file, so the nil answers below can come only from the missing file references.
  Put("good.icns", FullFamily());
  host::Config config;
  // Both host functions are withheld, which leaves the plugin neither kind of file reference to
  // fall back on.
  config.withheld.insert("REALFSSpecFromFolderItem");
  config.withheld.insert("REALFSRefFromFolderItem");
  RestartHost(config, PluginPath());
  Value family = Family(FullFamily());
  ASSERT_TRUE(host().Call(family, "WriteFile", {Item("new.icns")}).ok);
  EXPECT_EQ(LastError(family), -1);
  struct stat info;
  EXPECT_NE(stat(Path("new.icns").c_str(), &info), 0);
  EXPECT_TRUE(Open("OpenAsIconFamilyQOX", "good.icns").isNil());
  EXPECT_TRUE(Open("OpenAsIconsFamilyQOX", "good.icns").isNil());
}

TEST_F(FilesClipboard, FilesThatAreNoIconFileOpenAsNil) {
  Bytes claimsMore = FullFamily();
  // Bytes 4 to 7 hold the family length, high byte first. One more in byte 6 claims 256 bytes
  // beyond the real end while the contents stay sound.
  claimsMore[6] = uint8_t(claimsMore[6] + 1);
  Put("zero", {});
  Put("text.icns", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n', '\n'});
  Put("claims-more.icns", claimsMore);
  const Bytes full = FullFamily();
  // The header still states the full length, so this is the opposite case: an honest header with
  // most of the data gone.
  Put("cut.icns", Bytes(full.begin(), full.begin() + 100));
  mkdir(Path("folder.icns").c_str(), 0755);
  // folder.icns is a directory, and missing.icns is not created at all.
  for (const char* name : {"zero", "text.icns", "claims-more.icns", "cut.icns", "folder.icns",
                           "missing.icns"}) {
    for (const char* method : {"OpenAsIconFamilyQOX", "OpenAsIconsFamilyQOX"}) {
      SCOPED_TRACE(std::string(method) + " " + name);
      EXPECT_TRUE(Open(method, name).isNil());
    }
  }
  // Without an object to hold the family: nil, and the family read is not kept.
  Put("good.icns", FullFamily());
  // The file itself is sound and would open, so the nil answer comes from the failed instance
  // alone.
  host().InjectFailure("PluginNewInstance");
  EXPECT_TRUE(Open("OpenAsIconFamilyQOX", "good.icns").isNil());
}

TEST_F(FilesClipboard, WhatOneProcessPutsOnTheClipboardAnotherTakesOff) {
  Value family = Family(FullFamily());
  ASSERT_TRUE(host().Call(family, "PutOnScrap").ok);
  EXPECT_EQ(LastError(family), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another process: it reads the clipboard file and makes a family of its own from it.
    Value pasted = host().CallGlobal("NewIconFamilyQOXFromScrap").value;
    const bool same = !pasted.isNil() && BytesOf(pasted) == FullFamily() &&
                      HandleOf(pasted) != HandleOf(family);
    // The child cannot report through gtest, so its result travels in the exit code. _exit skips
    // exit handlers and static destructors, which belong to the parent and would otherwise run in
    // both processes.
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a child killed by a signal from one that exited with 1 because the family differed.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other process did not get the same family";
  // And in this process too, independent of the first.
  Value pasted = host().CallGlobal("NewIconFamilyQOXFromScrap").value;
  ASSERT_FALSE(pasted.isNil());
  EXPECT_EQ(BytesOf(pasted), FullFamily());
  EXPECT_NE(HandleOf(pasted), HandleOf(family));
}

TEST_F(FilesClipboard, PutOnScrapWithoutAFamilyLeavesTheClipboardAlone) {
  Value family = Family(FullFamily());
  ASSERT_TRUE(host().Call(family, "PutOnScrap").ok);
  Value other = Family(icnstest::Family({{kLarge8BitData, Bytes(1024, 3)}}));
  host().Call(other, "Close");
  ASSERT_TRUE(host().Call(other, "PutOnScrap").ok);
  EXPECT_EQ(LastError(other), -1);
  Value notValid = Family(icnstest::Family({{kLarge8BitData, Bytes(1024, 3)}}));
  // The handle is still there and full. Clearing the flag alone is enough for PutOnScrap to refuse
  // with -1.
  ASSERT_TRUE(host().Set(notValid, "Valid", Value::Boolean(false)).ok);
  ASSERT_TRUE(host().Call(notValid, "PutOnScrap").ok);
  EXPECT_EQ(LastError(notValid), -1);
  // A Handle a script set to something that is no handle is not followed.
  Value stale = Family(FullFamily());
  const int32_t real = host().Get(stale, "Handle").value.integer();
  ASSERT_TRUE(host().Set(stale, "Handle", Value::Integer(64)).ok);
  ASSERT_TRUE(host().Call(stale, "PutOnScrap").ok);
  EXPECT_NE(LastError(stale), 0);
  // -1 is the method's own refusal, as in the two cases above. Any other status shows that it got
  // as far as a call that failed on the handle.
  EXPECT_NE(LastError(stale), -1);
  // Puts the real handle back so that the object disposes it when released; otherwise it would
  // stay live after the test.
  ASSERT_TRUE(host().Set(stale, "Handle", Value::Integer(real)).ok);
  EXPECT_TRUE(host().CallGlobal("NewIconFamilyQOXFromScrap").value.isNil())
      << "the clipboard was cleared before the handle was found to be none";
}

TEST_F(FilesClipboard, AClipboardWithoutAFamilyGivesNil) {
  const std::string file = folder_ + "/scrap/clipboard";
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  EXPECT_TRUE(host().CallGlobal("NewIconFamilyQOXFromScrap").value.isNil());
  ScrapRef scrap = nullptr;
  GetCurrentScrap(&scrap);
  // The clipboard is not empty now, but holds text alone, so the icon family has to be looked for
  // by its flavor.
  ASSERT_EQ(PutScrapFlavor(scrap, FourCC("TEXT"), 0, 2, "hi"), noErr);
  EXPECT_TRUE(host().CallGlobal("NewIconFamilyQOXFromScrap").value.isNil());
  // Truncated, or not ours.
  Value family = Family(FullFamily());
  ASSERT_TRUE(host().Call(family, "PutOnScrap").ok);
  // Taken from a real put, so the shortened copy differs from a good file by its last byte only,
  // and the good file can be restored afterwards.
  const Bytes whole = icnstest::ReadFileBytes(file);
  for (const Bytes& bytes : {Bytes(whole.begin(), whole.end() - 1), Bytes{'P', 'K', 3, 4}}) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
    EXPECT_TRUE(host().CallGlobal("NewIconFamilyQOXFromScrap").value.isNil());
  }
  // A handle the Memory Manager cannot give.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()),
                                              std::streamsize(whole.size()));
  // Armed after the whole file is back in place, so the nil below is due to the failed allocation
  // and not to the file.
  platform::FailHandleAllocationAfter(1);
  EXPECT_TRUE(host().CallGlobal("NewIconFamilyQOXFromScrap").value.isNil());
  platform::FailHandleAllocationAfter(0);
}

}  // namespace
