// Host objects: exceptions, memoryblocks, the live registry and its accounting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <new>

#include "FileManager.h"
#include "host/Object.h"
#include "tests/support/HostApi.h"
#include "tests/support/HostTest.h"

namespace {

using testing::HasSubstr;
using testsupport::HostApi;

class ObjectsTest : public testsupport::HostTest {
 protected:
  std::string PluginPath() const override { return ""; }
  // Gives back the test's reference through the same entry point a plug-in would call.
  // Memoryblocks are released this way too.
  void Unlock(REALobject object) { HostApi<hostapi::REALUnlockObject>("REALUnlockObject")(object); }
};

TEST_F(ObjectsTest, RaisedExceptionsCarryClassMessageAndNumber) {
  auto newInstance = HostApi<hostapi::PluginNewInstance>("PluginNewInstance");
  auto setString = HostApi<hostapi::REALSetPropValueString>("REALSetPropValueString");
  auto setInt = HostApi<hostapi::REALSetPropValueInt>("REALSetPropValueInt");
  auto getInt = HostApi<hostapi::REALGetPropValueInt>("REALGetPropValueInt");
  auto raise = HostApi<hostapi::RuntimeRaiseException>("RuntimeRaiseException");
  // An unknown class name gives null, with no object to unlock.
  EXPECT_EQ(newInstance("NoSuchException"), nullptr);

  REALobject e = newInstance("OutOfMemoryException");
  ASSERT_NE(e, nullptr);
  // The length is given in bytes, 4 for "full".
  REALstring message = HostApi<hostapi::REALBuildString>("REALBuildString")("full", 4);
  EXPECT_TRUE(setString(e, "Message", message));
  HostApi<hostapi::REALUnlockString>("REALUnlockString")(message);  // the exception keeps its own
  EXPECT_TRUE(setInt(e, "ErrorNumber", 12));
  int32_t number = 0;
  EXPECT_TRUE(getInt(e, "ErrorNumber", &number));
  EXPECT_EQ(number, 12);
  // A setter answers false for a property the class does not have, so the caller can tell that
  // nothing was stored.
  EXPECT_FALSE(setInt(e, "NoSuchProperty", 1));
  raise(e);
  // Raising does not use up the caller's reference, so it is still released here.
  Unlock(e);

  REALobject bare = newInstance("RuntimeException");
  // A null string is accepted as a message and counts as having none, which the record shows below
  // through hasMessage instead of an empty text.
  EXPECT_TRUE(setString(bare, "Message", nullptr));
  raise(bare);
  Unlock(bare);

  // Both objects have been unlocked by now, so the records must hold their own class name, message
  // and number.
  ASSERT_EQ(host().raisedExceptions().size(), 2u);
  const host::RaisedException& first = host().raisedExceptions()[0];
  EXPECT_EQ(first.className, "OutOfMemoryException");
  EXPECT_TRUE(first.hasMessage);
  EXPECT_EQ(first.message, "full");
  EXPECT_EQ(first.errorNumber, 12);
  EXPECT_FALSE(host().raisedExceptions()[1].hasMessage);

  raise(nullptr);
  EXPECT_TRUE(ViolationReported("RuntimeRaiseException", "no exception object"));
}

TEST_F(ObjectsTest, MemoryBlocksAreZeroFilledAndSized) {
  auto newBlock = HostApi<hostapi::newMemoryBlock>("newMemoryBlock");
  auto ptr = HostApi<hostapi::memoryBlockGetPtr>("memoryBlockGetPtr");
  auto size = HostApi<hostapi::memoryBlockGetSize>("memoryBlockGetSize");
  REALmemoryBlock block = newBlock(16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size(block), 16);
  const unsigned char* bytes = static_cast<const unsigned char*>(ptr(block));
  ASSERT_NE(bytes, nullptr);
  // Counts the zero bytes: all 16 have to be zero, so one stray byte gives 15 and fails.
  EXPECT_EQ(std::count(bytes, bytes + 16, 0), 16);
  // Zero bytes is a valid size that gives a real object to unlock, while a negative size gives
  // null and a report.
  REALmemoryBlock empty = newBlock(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(size(empty), 0);
  EXPECT_EQ(newBlock(-1), nullptr);
  EXPECT_TRUE(ViolationReported("newMemoryBlock", "-1 bytes"));
  Unlock(block);
  Unlock(empty);
}

TEST_F(ObjectsTest, TestSettingsMakeBlocksMisreportTheirSizeOrFail) {
  auto newBlock = HostApi<hostapi::newMemoryBlock>("newMemoryBlock");
  auto size = HostApi<hostapi::memoryBlockGetSize>("memoryBlockGetSize");
  // Settings are text. This one replaces the size that is reported, so a block made with 4 bytes
  // answers -8, and code that trusts the size can be run against a nonsensical one.
  host().SetSetting("memoryBlockReportedSize", "-8");
  REALmemoryBlock block = newBlock(4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size(block), -8);
  // The number counts calls from here on, so 1 means the very next one. It is used up by that
  // call, which is why the failure is injected again below.
  host().InjectFailure("newMemoryBlock", 1);
  EXPECT_EQ(newBlock(4), nullptr);
  // The same failure, arriving as an exception instead of a null result. Neither failed call makes
  // a block, so one unlock at the end is enough.
  host().InjectFailure("newMemoryBlock", 1, /*throwsOutOfMemory=*/true);
  EXPECT_THROW(newBlock(4), std::bad_alloc);
  Unlock(block);
}

TEST_F(ObjectsTest, StaleAndForeignHandlesAreReportedNotUsed) {
  REALmemoryBlock block = HostApi<hostapi::newMemoryBlock>("newMemoryBlock")(4);
  // This gives up the only reference, so from here on the handle is stale.
  Unlock(block);
  // The host recognises the freed handle and answers 0 with a report.
  EXPECT_EQ(HostApi<hostapi::memoryBlockGetSize>("memoryBlockGetSize")(block), 0);
  EXPECT_TRUE(ViolationReported("memoryBlockGetSize", "freed object"));
  // Memory the host did not hand out, passed off as an object. It is reported in other words than
  // a freed object is.
  int notAnObject[8] = {};
  HostApi<hostapi::REALLockObject>("REALLockObject")(reinterpret_cast<REALobject>(notAnObject));
  EXPECT_TRUE(ViolationReported("REALLockObject", "no host object"));
  host::Value item = host().NewFolderItem("/tmp");
  // A live object of the wrong class is a third case: the handle is good, but a folderitem has no
  // bytes to point to, so the answer is null.
  EXPECT_EQ(HostApi<hostapi::memoryBlockGetPtr>("memoryBlockGetPtr")(item.as<host::Object>()->handleAs<REALmemoryBlock>()), nullptr);
  EXPECT_TRUE(ViolationReported("memoryBlockGetPtr", "no memoryblock"));
}

TEST_F(ObjectsTest, FolderitemsGiveFileReferences) {
  auto fsRef = HostApi<hostapi::REALFSRefFromFolderItem>("REALFSRefFromFolderItem");
  auto fsSpec = HostApi<hostapi::REALFSSpecFromFolderItem>("REALFSSpecFromFolderItem");
  // The accented letters are written as UTF-8 bytes, so the paths below have to survive the way
  // into a file reference and back unchanged.
  std::string folder = testing::TempDir() + "folderitems-\xC3\xA9";
  mkdir(folder.c_str(), 0700);
  std::string file = folder + "/caf\xC3\xA9.icns";
  std::ofstream(file) << "x";
  std::string missing = folder + "/not there";
  host::Value item = host().NewFolderItem(file);
  host::Value absent = host().NewFolderItem(missing);
  auto handle = [](const host::Value& v) { return v.object()->handleAs<REALfolderItem>(); };

  FSRef ref;
  UInt8 path[1024];
  // With no place for a name, the reference stands for the item itself.
  ASSERT_TRUE(fsRef(handle(item), &ref, nullptr));
  ASSERT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), file);
  EXPECT_FALSE(fsRef(handle(absent), &ref, nullptr));  // the item itself must exist

  HFSUniStr255 name = {};
  // With a place for the name, the reference stands for the parent folder and the leaf name is
  // returned beside it, so an item that does not exist yet can be described.
  ASSERT_TRUE(fsRef(handle(absent), &ref, &name));  // its folder and leaf name will do
  ASSERT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), folder);
  // The name is not terminated. Its length counts UTF-16 units and bounds the text.
  EXPECT_TRUE(std::u16string(reinterpret_cast<char16_t*>(name.unicode), name.length) == u"not there");
  ASSERT_TRUE(fsRef(handle(item), &ref, &name));
  // The accented letter takes two bytes in the path but one UTF-16 unit here, so the 10 bytes of
  // the leaf name become 9 units.
  EXPECT_TRUE(std::u16string(reinterpret_cast<char16_t*>(name.unicode), name.length) == u"caf\u00E9.icns");

  FSSpec spec;
  // This entry point takes the record first and the item second, the other way round from fsRef. A
  // missing item will do here as well.
  EXPECT_TRUE(fsSpec(&spec, handle(absent)));
  std::string specPath;
  ASSERT_TRUE(platform::PathFromFSSpec(&spec, specPath));
  EXPECT_EQ(specPath, missing);
  // Here the folder is missing too, so there is nothing to refer to and both calls refuse, even
  // with a place for the name.
  host::Value nowhere = host().NewFolderItem("/nonexistent-folder/file");
  EXPECT_FALSE(fsSpec(&spec, handle(nowhere)));
  EXPECT_FALSE(fsRef(handle(nowhere), &ref, &name));

  host::Value block = host().NewMemoryBlock("x");
  EXPECT_FALSE(fsRef(block.object()->handleAs<REALfolderItem>(), &ref, nullptr));
  EXPECT_TRUE(ViolationReported("REALFSRefFromFolderItem", "MemoryBlock for a folderitem"));
  // The file goes first, because rmdir removes only empty folders.
  unlink(file.c_str());
  rmdir(folder.c_str());
}

TEST_F(ObjectsTest, LiveObjectsAreCountedByClass) {
  auto newBlock = HostApi<hostapi::newMemoryBlock>("newMemoryBlock");
  REALmemoryBlock a = newBlock(1), b = newBlock(2);
  host::Value item = host().NewFolderItem("/tmp/x");
  // The counts come ordered by class name: FolderItem stands before MemoryBlock although the
  // blocks were made first.
  EXPECT_THAT(host::LiveObjectsByClass(),
              testing::ElementsAre(testing::Pair("FolderItem", 1), testing::Pair("MemoryBlock", 2)));
  // A reference the plug-in takes keeps the object past the script's.
  HostApi<hostapi::REALLockObject>("REALLockObject")(item.objectHandle());
  // The raw handle is taken before the value is cleared, since the cleared value can no longer
  // give it.
  REALobject kept = item.objectHandle();
  item = host::Value();
  EXPECT_TRUE(host::IsLiveObject(kept));
  // The plug-in's reference is now the last one, so this release ends the object.
  Unlock(kept);
  EXPECT_FALSE(host::IsLiveObject(kept));
  Unlock(a);
  Unlock(b);
  EXPECT_EQ(host::LiveObjectCount(), 0);
}

}  // namespace
