// The accessors in a process whose frameworks folder is empty (started by QuickDrawAbsent):
// getters give nil, setters store nothing, and LastError tells where each stopped.
#include <gtest/gtest.h>

#include "MemoryManager.h"
#include "tests/support/MemberTesting.h"

namespace {

using membertest::Bytes;
using membertest::kAccessors;

class WithoutQuickDrawAccessors : public membertest::MemberTest {
 protected:
  // The skip returns before the base set-up runs, so in an ordinary process nothing of the fixture
  // is prepared and the test body is not entered.
  void SetUp() override {
    if (!membertest::InProcessWithoutQuickDraw()) GTEST_SKIP() << "runs in a process of its own";
    MemberTest::SetUp();
  }
};

TEST_F(WithoutQuickDrawAccessors, GettersGiveNilAndSettersStoreNothing) {
  host::Value family = NewFamily();
  Handle handle = HandleOf(family);
  // Each type is filled at its whole member size. The two accessors of a 1-bit type put the same
  // bytes twice, so their order does not matter.
  for (const auto& a : kAccessors)
    ASSERT_TRUE(membertest::PutMember(handle, a.type, Bytes(size_t(a.memberBytes()), 0x11)));
  const Bytes before(*handle, *handle + GetHandleSize(handle));

  for (const auto& a : kAccessors) {
    SCOPED_TRACE(a.name);
    EXPECT_TRUE(Read(family, a.name).isNil());
    EXPECT_EQ(LastError(family), -1) << "the member was read, the world could not be made";
    Write(family, a.name, membertest::FilledPicture(a.pixels, a.pixels, membertest::kBlack));
    EXPECT_EQ(LastError(family), -1);
  }
  // Comparing the whole family, not single members, also catches a setter that adds, drops or
  // resizes an entry.
  EXPECT_TRUE(Bytes(*handle, *handle + GetHandleSize(handle)) == before);

  // With no member to find, the getter stops at the look-up, before any world is needed, so the
  // status is the look-up's own and not the -1 seen above.
  host::Value empty = NewFamily();
  for (const auto& a : kAccessors) {
    SCOPED_TRACE(a.name);
    EXPECT_TRUE(Read(empty, a.name).isNil());
    EXPECT_EQ(LastError(empty), noIconDataAvailableErr);
  }
}

}  // namespace
