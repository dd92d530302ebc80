// The standard colour tables against the repository's table data (itself held to the shared
// data when that is present), and colour table ownership.
#include <cstring>
#include <fstream>
#include <iterator>

#include "QuickDrawTesting.h"
#include "testkit/TestData.h"

namespace qdtest {
namespace {

using ColorTables = QuickDrawTest;

// Entries follow an 8-byte header and take 8 bytes each, so entry 3 starts at byte 32. The index
// is not checked, so it must not exceed ctSize. The result is a copy that stays valid after the
// table is disposed of.
ColorSpec EntryOf(CTabHandle table, int i) {
  ColorSpec spec;
  std::memcpy(&spec, reinterpret_cast<const char*>(*table) + 8 + 8 * i, sizeof spec);
  return spec;
}

// A file that cannot be opened gives an empty string and no error, so callers have to check for
// that. Binary mode keeps line endings as they are, which makes the comparison exact.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ColorTables, RepositoryCopyMatchesTheSharedData) {
  for (int id : {33, 40, 68, 72}) {
    const std::string name = "cluts/clut" + std::to_string(id) + ".csv";
    const std::string shared = testsupport::SharedDataFile(name);
    // GTEST_SKIP leaves the whole test, so the first missing file also ends the checks for the ids
    // after it.
    if (shared.empty()) GTEST_SKIP() << testsupport::SharedDataMissing(name);
    const std::string ours = FileText(testsupport::RepositoryDataDir() + "/" + name);
    // Without this, two unreadable files would both be empty and compare equal.
    EXPECT_FALSE(ours.empty()) << name;
    EXPECT_EQ(ours, FileText(shared)) << name;
  }
}

TEST_F(ColorTables, StandardTablesEqualTheTableDataEntryByEntry) {
  for (int id : {33, 40, 68, 72}) {
    SCOPED_TRACE("table " + std::to_string(id));
    const std::vector<TableEntry> expected = StandardTableFromData(id);
    CTabHandle table = QuickDraw().GetCTable(short(id));
    ASSERT_NE(table, nullptr);
    // ctSize holds the last index and not the count, so a table of 256 entries has 255 there and a
    // handle of 8 + 8 * 256 = 2056 bytes.
    ASSERT_EQ((*table)->ctSize + 1, int(expected.size()));
    EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(table)), Size(8 + 8 * expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      const ColorSpec spec = EntryOf(table, int(i));
      EXPECT_EQ(spec.value, int(i));
      EXPECT_EQ(spec.rgb.red, expected[i].r16) << "entry " << i;
      EXPECT_EQ(spec.rgb.green, expected[i].g16) << "entry " << i;
      EXPECT_EQ(spec.rgb.blue, expected[i].b16) << "entry " << i;
    }
    QuickDraw().DisposeCTable(table);
  }
}

TEST_F(ColorTables, EachCallGivesANewTableOwnedByTheCaller) {
  // Counts are taken relative to this value, so tables already live elsewhere do not matter.
  const long before = platform::LiveColorTableCount();
  CTabHandle a = QuickDraw().GetCTable(40);
  CTabHandle b = QuickDraw().GetCTable(40);
  EXPECT_NE(a, b);
  EXPECT_EQ(platform::LiveColorTableCount(), before + 2);
  (*a)->ctTable[0].rgb.red = 0;  // changing one leaves the other alone
  // Entry 0 has full red in a new table 40, so 0xFFFF here shows that the write to the other table
  // did not reach this one.
  EXPECT_EQ(EntryOf(b, 0).rgb.red, 0xFFFF);
  QuickDraw().DisposeCTable(a);
  EXPECT_EQ(platform::LiveColorTableCount(), before + 1);
  QuickDraw().DisposeCTable(a);  // already gone: ignored
  EXPECT_EQ(platform::LiveColorTableCount(), before + 1);
  QuickDraw().DisposeCTable(b);
}

TEST_F(ColorTables, UnknownIdsGiveNoTable) {
  // Several of these lie right beside a valid id, such as 32, 41 and 69, so a lookup that took
  // ranges or the nearest id would be caught.
  for (short id : {short(0), short(32), short(41), short(69), short(1000), short(-1)}) {
    EXPECT_EQ(QuickDraw().GetCTable(id), nullptr) << id;
    EXPECT_NE(QuickDraw().QDError(), noErr);
  }
}

TEST_F(ColorTables, OnlyTablesFromGetCTableAreDisposed) {
  // 16 bytes is just what a table with one entry takes, 8 + 8, so the size of the handle does not
  // give it away.
  Handle other = NewHandle(16);
  QuickDraw().DisposeCTable(reinterpret_cast<CTabHandle>(other));
  EXPECT_TRUE(platform::IsLiveHandle(other));
  DisposeHandle(other);
  // There is nothing to compare here: the call passes by returning.
  QuickDraw().DisposeCTable(nullptr);
}

TEST_F(ColorTables, NoMemoryGivesNoTable) {
  // The next handle allocation fails, and the setting is cleared at the end so that other tests
  // can allocate again.
  platform::FailHandleAllocationAfter(1);
  EXPECT_EQ(QuickDraw().GetCTable(72), nullptr);
  EXPECT_EQ(QuickDraw().QDError(), memFullErr);
  platform::FailHandleAllocationAfter(0);
}

}  // namespace
}  // namespace qdtest
