// Data and DataMemory: the whole family as bytes, read and assigned through the host the way a
// script does, on every host version; real icon files round-trip byte for byte.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "IconServices.h"
#include "MemoryManager.h"
#include "host/Host.h"
#include "host/objects/Builtins.h"
#include "testkit/FamilyBuilding.h"
#include "testkit/TestData.h"
#include "tests/support/HostTest.h"

namespace {

using host::Value;
using testsupport::FamilyHandle;

// Each test stands in for a script: it assigns and reads a family object's properties through the
// host, then looks behind them with HandleOf for the stored handle and Release for whether the
// object owns it. Bytes go in through Data or DataMemory and are compared with the raw contents of
// the handle, so an error in assigning can't be hidden by a matching error in reading. Failures
// are injected through the host or the platform just before the call they concern. Every test body
// runs once for each version listed here.
constexpr double kHostVersions[] = {2011.04, 2012.0, 2015.0};

// A hand-made family of one 16-pixel 8-bit member: 8 + 8 + 256 bytes.
std::string SmallFamilyBytes(uint8_t fill) {
  // The length is given because the text holds zero bytes; without it the string would stop after
  // "icns". Both sizes count their own 8-byte header: 0x110 is 272 = 8 + 8 + 256 for the family,
  // and 0x108 is 264 = 8 + 256 for the member.
  std::string bytes = std::string("icns\0\0\x01\x10" "ics8\0\0\x01\x08", 16);
  return bytes + std::string(256, char(fill));
}

class RawDataTest : public testsupport::HostVersionTest {
 protected:
  Value NewFamily() { return testsupport::NewFamily(host()); }
  Handle HandleOf(const Value& family) { return FamilyHandle(host(), family); }
  bool Release(const Value& family) { return host().Get(family, "Release").value.boolean(); }
  Value Read(const Value& family, const char* name) {
    host::CallResult got = host().Call(family, name);
    EXPECT_TRUE(got.ok) << got.error;
    // The message is only evaluated when the check fails, so a missing exception is not
    // dereferenced here.
    EXPECT_FALSE(got.exception) << got.exception->message;
    return got.value;
  }
  void Assign(const Value& family, const char* name, const Value& value) {
    host::CallResult set = host().Assign(family, name, value);
    EXPECT_TRUE(set.ok) << set.error;
  }
  // Gives "" for a value that is no memoryblock as well as for an empty one, so a test that must
  // tell them apart checks isNil itself. The size is passed along, which keeps zero bytes.
  static std::string MemoryBytes(const Value& block) {
    auto* memory = block.as<host::MemoryBlock>();
    if (memory == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(memory->data()), memory->size());
  }
  // No handle and a handle of size 0 both read as "". Tests that care which one they have compare
  // HandleOf with nullptr.
  static std::string HandleBytes(Handle h) {
    if (h == nullptr) return "";
    return std::string(*h, size_t(GetHandleSize(h)));
  }
};

TEST_P(RawDataTest, ANewFamilyReadsAsNothing) {
  Value family = NewFamily();
  EXPECT_TRUE(Read(family, "Data").isNil()) << "the empty string";
  EXPECT_TRUE(Read(family, "DataMemory").isNil());
}

TEST_P(RawDataTest, BytesRoundTripThroughStringsAndMemoryblocks) {
  std::string high;
  for (int b = 0; b < 256; ++b) high += char(b);
  // Cut to 40 bytes, the data no longer matches the 272 its header claims, and it must be kept all
  // the same. Its bytes are all below 0x80, while the other two inputs have bytes above, so both
  // encodings are met in the loop.
  const std::string low = SmallFamilyBytes(0x41).substr(0, 40);
  for (const std::string& bytes : {high, low, SmallFamilyBytes(0xC8)}) {
    Value family = NewFamily();
    Assign(family, "Data", Value::String(bytes, host::kEncodingRaw));
    EXPECT_EQ(HandleBytes(HandleOf(family)), bytes);
    EXPECT_TRUE(Release(family));
    Value asString = Read(family, "Data");
    EXPECT_EQ(asString.bytes(), bytes);
    // The encoding read back depends on the content, not on the one assigned: all three strings go
    // in as raw, and the one without a high bit comes back as ASCII. Masking with 0x80 works
    // whether char is signed or not.
    bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    EXPECT_EQ(asString.encoding(), ascii ? host::kEncodingASCII : host::kEncodingRaw);
    Value asMemory = Read(family, "DataMemory");
    EXPECT_EQ(MemoryBytes(asMemory), bytes);

    // The block just read from one family is assigned to another, so what DataMemory gives must
    // also be something it accepts.
    Value other = NewFamily();
    Assign(other, "DataMemory", asMemory);
    EXPECT_EQ(HandleBytes(HandleOf(other)), bytes);
    EXPECT_TRUE(Release(other));
  }
  // A string in a text encoding gives its bytes as they are, unconverted.
  Value family = NewFamily();
  Assign(family, "Data", Value::String("caf\xC3\xA9", host::kEncodingUTF8));
  EXPECT_EQ(HandleBytes(HandleOf(family)), "caf\xC3\xA9");
}

TEST_P(RawDataTest, TwoFamiliesFromTheSameBytesAreIndependent) {
  Value first = NewFamily();
  Assign(first, "Data", Value::String(SmallFamilyBytes(0x10), host::kEncodingRaw));
  Value second = NewFamily();
  Assign(second, "Data", Read(first, "Data"));
  ASSERT_NE(HandleOf(first), HandleOf(second));
  EXPECT_EQ(HandleBytes(HandleOf(first)), HandleBytes(HandleOf(second)));
  // Changes the first family through its handle. This has to succeed, since otherwise the second
  // family would look untouched for no reason.
  ASSERT_EQ(testsupport::PutMember(HandleOf(first), FourCC("ics8"), testsupport::Filled(256, 0x99)), noErr);
  EXPECT_EQ(HandleBytes(HandleOf(second)), SmallFamilyBytes(0x10));
}

TEST_P(RawDataTest, EmptyAndNilAssignments) {
  Value family = NewFamily();
  // Taken before the assignment, because afterwards the object no longer gives this handle and its
  // disposal could not be checked.
  Handle made = HandleOf(family);
  Assign(family, "Data", Value::String("", host::kEncodingRaw));
  EXPECT_EQ(HandleOf(family), nullptr);
  EXPECT_FALSE(platform::IsLiveHandle(made)) << "owned, so disposed";
  EXPECT_TRUE(Release(family));
  EXPECT_TRUE(Read(family, "Data").isNil());

  // Gives the family a handle again, so that the empty memoryblock has something to remove.
  Assign(family, "Data", Value::String(SmallFamilyBytes(1), host::kEncodingRaw));
  Assign(family, "DataMemory", host().NewMemoryBlock(""));
  EXPECT_EQ(HandleOf(family), nullptr);
  EXPECT_TRUE(Release(family));

  // Nil forgets the handle and leaves Release as it was.
  Assign(family, "Data", Value::String(SmallFamilyBytes(2), host::kEncodingRaw));
  // From here the object does not own its handle, so the assignment of Nil below must leave the
  // handle alive for the test to dispose.
  ASSERT_TRUE(host().Set(family, "Release", Value::Boolean(false)).ok);
  Handle kept = HandleOf(family);
  Assign(family, "Data", Value());
  EXPECT_EQ(HandleOf(family), nullptr);
  EXPECT_FALSE(Release(family));
  EXPECT_TRUE(platform::IsLiveHandle(kept)) << "not owned, so not disposed";

  // Assigning over a handle the object does not own forgets it, and the object owns the new one.
  ASSERT_TRUE(host().Set(family, "Handle", Value::Integer(int32_t(reinterpret_cast<intptr_t>(kept)))).ok);
  Assign(family, "DataMemory", host().NewMemoryBlock("abc"));
  EXPECT_TRUE(platform::IsLiveHandle(kept));
  EXPECT_EQ(HandleBytes(HandleOf(family)), "abc");
  EXPECT_TRUE(Release(family));
  DisposeHandle(kept);
  // The same Nil assignment as above, but with Release true beforehand. It stays true, as it
  // stayed false there: Nil does not touch the flag in either state.
  Assign(family, "DataMemory", Value());
  EXPECT_TRUE(Release(family));
}

TEST_P(RawDataTest, OtherPropertiesAreLeftAlone) {
  Value family = NewFamily();
  // The three values are set first so that any write to them by the four accesses below would
  // show. The bytes are no icon family, and even that may not be recorded in LastError.
  ASSERT_TRUE(host().Set(family, "LastError", Value::Integer(-42)).ok);
  ASSERT_TRUE(host().Set(family, "Dither", Value::Boolean(true)).ok);
  ASSERT_TRUE(host().Set(family, "Valid", Value::Boolean(false)).ok);
  Assign(family, "Data", Value::String("garbage", host::kEncodingRaw));
  Read(family, "Data");
  Assign(family, "DataMemory", host().NewMemoryBlock("more garbage"));
  Read(family, "DataMemory");
  EXPECT_EQ(host().Get(family, "LastError").value.integer(), -42);
  EXPECT_TRUE(host().Get(family, "Dither").value.boolean());
  EXPECT_FALSE(host().Get(family, "Valid").value.boolean());
}

TEST_P(RawDataTest, AMemoryblockReportingANegativeSizeIsEmpty) {
  Value family = NewFamily();
  Value block = host().NewMemoryBlock("abcd");
  // The block really holds four bytes, but the host now reports -4. The size must be tested before
  // it is used for a copy or an allocation.
  host().SetSetting("memoryBlockReportedSize", "-4");
  Assign(family, "DataMemory", block);
  EXPECT_EQ(HandleOf(family), nullptr);
  EXPECT_TRUE(Release(family));
  EXPECT_EQ(block.object()->pluginRefs(), 0) << "the reference taken is dropped";
}

// The host can give no block, raise an exception of its own, or make the block and then give no
// pointer to it. A script sees the same exception in all three cases, with the size of the family,
// 8 + 8 + 256 = 272, in its message.
TEST_P(RawDataTest, AMemoryblockTheHostCannotMakeRaisesOutOfMemory) {
  struct Case {
    const char* failing;
    bool throwsOutOfMemory;
  } cases[] = {{"newMemoryBlock", false}, {"newMemoryBlock", true}, {"memoryBlockGetPtr", false}};
  Value family = NewFamily();
  const std::string bytes = SmallFamilyBytes(7);
  Assign(family, "Data", Value::String(bytes, host::kEncodingRaw));
  for (const Case& c : cases) {
    host().InjectFailure(c.failing, 1, c.throwsOutOfMemory);
    // Called directly because Read treats an exception as a failure, and here one is expected.
    host::CallResult got = host().Call(family, "DataMemory");
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_TRUE(got.value.isNil()) << c.failing;
    ASSERT_TRUE(got.exception.has_value()) << c.failing;
    EXPECT_EQ(got.exception->className, "OutOfMemoryException");
    EXPECT_EQ(got.exception->message, "Failed to allocate a memoryblock with 272 bytes in size.");
    EXPECT_EQ(got.exception->errorNumber, 0);
    // The handle must not stay locked when reading its bytes is broken off.
    SInt8 state = HGetState(HandleOf(family));
    EXPECT_EQ(state & kHandleLockedBit, 0) << "unlocked again";
  }
  EXPECT_EQ(HandleBytes(HandleOf(family)), bytes);
}

TEST_P(RawDataTest, AHandleThatCannotBeMadeLeavesNone) {
  Value family = NewFamily();
  // Set only after the family exists, so that the failure hits the handle for the new data.
  platform::FailHandleAllocationAfter(1);
  Assign(family, "Data", Value::String(SmallFamilyBytes(3), host::kEncodingRaw));
  platform::FailHandleAllocationAfter(0);
  EXPECT_EQ(HandleOf(family), nullptr);
  EXPECT_TRUE(Release(family));
}

// Every real icon file, through Data and through DataMemory.
TEST_P(RawDataTest, RealFilesRoundTripByteForByte) {
  std::string folder = testsupport::SharedDataDir() + "/icns";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) GTEST_SKIP() << testsupport::SharedDataMissing("icns");
  std::vector<std::string> files;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The length test keeps the subtraction from wrapping round for short names, and leaves out a
    // file called just ".icns".
    if (name.size() > 5 && name.substr(name.size() - 5) == ".icns") files.push_back(name);
  }
  closedir(dir);
  // A missing folder skips the test, but a folder without icon files fails it, since the loop
  // below would otherwise pass without checking anything.
  ASSERT_FALSE(files.empty());
  for (const std::string& name : files) {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    // The extra parentheses round the first argument keep this from being read as the declaration
    // of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << name;
    Value family = NewFamily();
    Assign(family, "Data", Value::String(bytes, host::kEncodingRaw));
    EXPECT_EQ(Read(family, "Data").bytes(), bytes) << name;
    Value other = NewFamily();
    Assign(other, "DataMemory", host().NewMemoryBlock(bytes));
    EXPECT_EQ(MemoryBytes(Read(other, "DataMemory")), bytes) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, RawDataTest, testing::ValuesIn(kHostVersions),
                         [](const testing::TestParamInfo<double>& info) {
                           // Test names may not contain a dot, so the version is multiplied by 100
                           // and cut to an integer: 2015.0 gives Host201500.
                           return "Host" + std::to_string(int(info.param * 100));
                         });

}  // namespace
