// The decoder and encoder called directly, for what no script can arrange: worlds that cannot
// be made, a picture kept in a QuickDraw world, and geometry that does not add up.
#include <gtest/gtest.h>

#include "IconServices.h"
#include "MemoryManager.h"
#include "host/legacypictures/QuickDrawWorldStore.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/MemberDecoding.h"
#include "plugin/iconfamily/MemberEncoding.h"
#include "plugin/picture/QuickDrawLoader.h"
#include "tests/support/MemberTesting.h"
#include "tests/support/PictureTest.h"

namespace {

using membertest::Bytes;

class MemberWorlds : public testsupport::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    family_ = NewHandle(0);
    data_ = IconFamilyClassData{false, family_, true, 0, true};
  }
  void TearDown() override {
    DisposeHandle(family_);
    PictureTest::TearDown();
  }

  // A handle too short to be a colour table: NewGWorld refuses it. The platform does not know
  // it as one of its tables, so disposing it as a table leaves it to the test.
  struct NotATable {
    Handle handle = NewHandleClear(2);
    ~NotATable() { DisposeHandle(handle); }
    CTabHandle table() const { return reinterpret_cast<CTabHandle>(handle); }
  };

  Handle family_ = nullptr;
  IconFamilyClassData data_{};
};

TEST_F(MemberWorlds, AWorldThatCannotBeMadeLeavesTheStatusOfNewGWorld) {
  ASSERT_TRUE(membertest::PutMember(family_, FourCC("icl8"), Bytes(1024, 5)));
  NotATable decodeTable;
  EXPECT_EQ(IconBild(&data_, FourCC("icl8"), 32, 32, 8, decodeTable.table(), false), nullptr);
  EXPECT_EQ(data_.LastError, paramErr);

  REALpicture picture = REALNewPicture(4, 4, 32);
  ASSERT_NE(picture, nullptr);
  NotATable encodeTable;
  data_.LastError = 0;
  SetIconBild(&data_, picture, FourCC("ics8"), 16, 16, 8, encodeTable.table(), false);
  EXPECT_EQ(data_.LastError, paramErr);
  Bytes member;
  EXPECT_FALSE(membertest::GetMember(family_, FourCC("ics8"), &member));
  REALUnlockObject(picture);
}

// A legacy picture keeps its pixels in a QuickDraw world and its description hands out the
// world's port, which the encoder copies from directly.
TEST_F(MemberWorlds, APictureKeptInAWorldIsCopiedFromItsPort) {
  std::unique_ptr<host::QuickDrawWorldStore> store = host::QuickDrawWorldStore::Create(8, 4, false);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Get(7, 3), membertest::kWhite) << "a new legacy picture is white";
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) store->Set(x, y, membertest::kBlack);
  EXPECT_EQ(store->Get(3, 3), membertest::kBlack);
  ASSERT_EQ(store->descriptionType(), kPictureDescriptionQuickDraw);
  ASSERT_EQ(store->storage(), static_cast<void*>(store->world()));
  const REALpictureDescription description{store->descriptionType(), store->storage(), 8, 4, {}};

  CTabHandle table = qd::GetCTable(72);
  EXPECT_EQ(SetIconBildInternal(&data_, store->world(), description, FourCC("ics8"), 16, 16, 8,
                                table, false),
            noErr);
  qd::DisposeCTable(table);
  Bytes member;
  ASSERT_TRUE(membertest::GetMember(family_, FourCC("ics8"), &member));
  ASSERT_EQ(member.size(), 256u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(member[y * 16 + x], x < 8 ? 0xFF : 0x00) << x << ", " << y;
}

// Sizes that would send a copy past its buffer are refused before anything is made; the colour
// table is disposed all the same.
TEST_F(MemberWorlds, GeometryThatDoesNotAddUpIsRefused) {
  ASSERT_TRUE(membertest::PutMember(family_, FourCC("icl8"), Bytes(1024, 5)));
  struct Case {
    const char* name;
    int32_t pixels, rowBytes, depth;
  } cases[] = {
      {"no pixels", 0, 32, 8},       {"negative pixels", -32, 32, 8},
      {"rows too short", 32, 31, 8}, {"unknown depth", 32, 32, 2},
      {"too wide", 40000, 40000, 8}, {"rows too long to count", 32, 0x40000000, 8},
  };
  const long tables = platform::LiveColorTableCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.LastError = 0;
    EXPECT_EQ(IconBild(&data_, FourCC("icl8"), c.pixels, c.rowBytes, c.depth, qd::GetCTable(72), false), nullptr);
    EXPECT_EQ(data_.LastError, -1);
    EXPECT_EQ(platform::LiveColorTableCount(), tables);
  }

  // Only the 1-bit members have a second half to write.
  testsupport::ScopedWorld world(32, Rect{0, 0, 4, 4});
  const REALpictureDescription description{kPictureDescriptionQuickDraw, world.get(), 4, 4, {}};
  EXPECT_EQ(SetIconBildInternal(&data_, world.get(), description, FourCC("icl8"), 32, 32, 8,
                                nullptr, true),
            -1);
  const REALpictureDescription empty{kPictureDescriptionQuickDraw, world.get(), 0, 4, {}};
  EXPECT_EQ(SetIconBildInternal(&data_, world.get(), empty, FourCC("icl8"), 32, 32, 8,
                                nullptr, false),
            -1);
  Bytes member;
  ASSERT_TRUE(membertest::GetMember(family_, FourCC("icl8"), &member));
  EXPECT_TRUE(member == Bytes(1024, 5)) << "nothing may have been stored";
}

}  // namespace
