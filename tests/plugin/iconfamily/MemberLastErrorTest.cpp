// LastError after reading and after assigning a member, row by row: where each operation stops
// and which status it keeps. Every row starts from another value, so that a row which leaves
// LastError alone shows.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "CoreGraphics.h"
#include "MemoryManager.h"
#include "QuickDraw.h"
#include "tests/support/MemberTesting.h"

namespace {

using host::Value;
using membertest::Bytes;

// No row expects this value, so finding it afterwards means the operation never set LastError.
constexpr int32_t kUntouched = 12345;
// A status that only an armed NewGWorld gives, so that a row showing it shows where it came from.
constexpr QDErr kRefusedWorld = -143;

// A full icl8 member: 32 rows of 32 bytes.
const Bytes kIcl8(1024, 0x23);

// Replaces the family's bytes with an 'icns' header claiming more than there is.
void MakeMalformed(Handle family) {
  // The header claims 0x7FFFFFFF bytes where the handle has 16. The entry after it claims 0x408 =
  // 1032 bytes, its own 8 and 1024 of data, none of which follow.
  const uint8_t bytes[16] = {'i', 'c', 'n', 's', 0x7F, 0xFF, 0xFF, 0xFF,
                             'i', 'c', 'l', '8', 0x00, 0x00, 0x04, 0x08};
  SetHandleSize(family, sizeof bytes);
  ASSERT_EQ(MemError(), noErr);
  // The handle is dereferenced only after the resize, which may move its block.
  std::memcpy(*family, bytes, sizeof bytes);
}

// Zero disarms a failure. The counters belong to the platform and not to a family, so one left
// armed would strike in a later row.
void DisarmPlatformFailures() {
  platform::FailHandleAllocationAfter(0);
  platform::FailNewGWorldAfter(0);
  platform::FailLockPixelsAfter(0);
  platform::FailQDBeginCGContextAfter(0);
  platform::FailBitmapContextImageAfter(0);
}

// A family without a handle gives no bytes, so it can be compared before and after like the
// others.
Bytes HandleBytes(Handle h) {
  return h == nullptr ? Bytes() : Bytes(*h, *h + GetHandleSize(h));
}

class MemberLastError : public membertest::MemberTest {
 public:
  // For the rows' arrangements.
  using MemberTest::HandleOf;
  using MemberTest::SetProperty;
  using MemberTest::host;

 protected:
  // An assertion can leave a test while a failure is still armed; it is cleared before the base
  // class tears down, which might otherwise run into it.
  void TearDown() override {
    DisarmPlatformFailures();
    MemberTest::TearDown();
  }
};

// One situation: arrange prepares a fresh family or arms a failure, and lastError is the status
// expected afterwards. The flag picture means that a picture came back when decoding, and that the
// family's bytes changed when encoding.
struct Row {
  const char* situation;
  const char* accessor;
  std::function<void(MemberLastError&, const Value& family)> arrange;
  int32_t lastError;
  bool picture;
};

// A nil result does not imply an error status: an empty member, unlockable pixels and a host that
// makes no picture all leave LastError at 0. Both columns are therefore checked in each row.
TEST_F(MemberLastError, Decoding) {
  const Row rows[] = {
      {"no handle", "Large8BitData",
       [](MemberLastError& t, const Value& f) { ASSERT_TRUE(t.host().Call(f, "Close").ok); }, -1, false},
      {"Valid false", "Large8BitData",
       [](MemberLastError& t, const Value& f) {
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("icl8"), kIcl8));
         t.SetProperty(f, "Valid", Value::Boolean(false));
       }, -1, false},
      {"no memory for the member's handle", "Large32BitData",
       [](MemberLastError&, const Value&) { platform::FailHandleAllocationAfter(1); }, -1, false},
      {"member missing", "Large8BitData", [](MemberLastError&, const Value&) {},
       noIconDataAvailableErr, false},
      {"malformed family", "Large8BitData",
       [](MemberLastError& t, const Value& f) { MakeMalformed(t.HandleOf(f)); }, paramErr, false},
      {"member present but empty", "Large8BitData",
       [](MemberLastError& t, const Value& f) {
         // Present with no bytes differs from missing: the result is nil too, but LastError is 0
         // and not noIconDataAvailableErr.
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("icl8"), Bytes()));
       }, 0, false},
      {"member shorter than its rows", "Large8BitData",
       [](MemberLastError& t, const Value& f) {
         // 1000 bytes are fewer than the 32 * 32 = 1024 that the rows need.
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("icl8"), Bytes(1000, 7)));
       }, paramErr, false},
      {"1-bit member without its mask half, mask", "Large1BitMask",
       [](MemberLastError& t, const Value& f) {
         // The mask half starts at byte 128, just where this member ends.
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("ICN#"), Bytes(128, 0xFF)));
       }, paramErr, false},
      {"1-bit member without its mask half, data", "Large1BitData",
       [](MemberLastError& t, const Value& f) {
         // The data half needs only bytes 0 to 127, so the same short member still decodes.
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("ICN#"), Bytes(128, 0xFF)));
       }, 0, true},
      {"the world's pixels cannot be locked", "Large8BitData",
       [](MemberLastError& t, const Value& f) {
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("icl8"), kIcl8));
         platform::FailLockPixelsAfter(1);
       }, 0, false},
      {"the 24-bit world cannot be made", "Large8BitData",
       [](MemberLastError& t, const Value& f) {
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("icl8"), kIcl8));
         platform::FailNewGWorldAfter(2, kRefusedWorld);  // the member's own world is the first
       }, kRefusedWorld, false},
      {"the host makes no picture", "Large8BitData",
       [](MemberLastError& t, const Value& f) {
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("icl8"), kIcl8));
         t.host().InjectFailure("newPicture");
       }, 0, false},
      {"8 bits", "Large8BitData",
       [](MemberLastError& t, const Value& f) {
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("icl8"), kIcl8));
       }, 0, true},
      {"32 bits", "Small32BitData",
       [](MemberLastError& t, const Value& f) {
         // 16 * 16 pixels of 4 bytes are 1024.
         ASSERT_TRUE(membertest::PutMember(t.HandleOf(f), FourCC("is32"), Bytes(1024, 0x40)));
       }, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.situation);
    Value family = NewFamily();
    SetProperty(family, "LastError", Value::Integer(kUntouched));
    // Runs after LastError is preset and last before the read, so that an armed count starts with
    // the allocations of the read itself.
    row.arrange(*this, family);
    const Value picture = Read(family, row.accessor);
    DisarmPlatformFailures();
    EXPECT_EQ(LastError(family), row.lastError);
    EXPECT_EQ(!picture.isNil(), row.picture);
  }
}

// Statuses differ by step: failures before the member's own world is made mostly give -1, while
// the refusal of that world keeps the platform's status. The rows also require the family to stay
// as it was unless the member is stored.
TEST_F(MemberLastError, Encoding) {
  const Row rows[] = {
      {"no handle", "Large8BitData",
       [](MemberLastError& t, const Value& f) { ASSERT_TRUE(t.host().Call(f, "Close").ok); }, -1, false},
      {"Valid false", "Large8BitData",
       [](MemberLastError& t, const Value& f) { t.SetProperty(f, "Valid", Value::Boolean(false)); },
       -1, false},
      {"a picture the reader cannot open", "Large8BitData",
       [](MemberLastError& t, const Value&) { t.host().SetSetting("pictureAlphaInfoWithAlpha", "3"); },
       -1, false},
      {"no untyped description lock", "Large8BitData",
       [](MemberLastError& t, const Value&) { t.host().Withhold("lockPictureDescription"); }, -1, false},
      {"the family cannot take the member", "Large8BitData",
       [](MemberLastError& t, const Value& f) { MakeMalformed(t.HandleOf(f)); }, paramErr, false},
      {"no memory for the member buffer", "Large32BitData",
       [](MemberLastError&, const Value&) { platform::FailHandleAllocationAfter(1); }, memFullErr, false},
      {"no memory for a 1-bit member buffer", "Large1BitMask",
       [](MemberLastError&, const Value&) { platform::FailHandleAllocationAfter(2); }, memFullErr, false},
      // The desktop store keeps the picture in a bitmap context, copied to a 24-bit world first;
      // any failure there is -1, whatever status the platform gave.
      {"no 24-bit world for the bitmap context", "Large8BitData",
       [](MemberLastError&, const Value&) { platform::FailNewGWorldAfter(1, kRefusedWorld); },
       -1, false},
      {"no image of the bitmap context", "Large8BitData",
       [](MemberLastError&, const Value&) { platform::FailBitmapContextImageAfter(1); }, -1, false},
      {"no drawing context on the 24-bit world", "Large8BitData",
       [](MemberLastError&, const Value&) { platform::FailQDBeginCGContextAfter(1); }, -1, false},
      {"the member's world cannot be made", "Large8BitData",
       [](MemberLastError&, const Value&) { platform::FailNewGWorldAfter(2, kRefusedWorld); },
       kRefusedWorld, false},
      {"stored", "Large8BitData", [](MemberLastError&, const Value&) {}, 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.situation);
    Value family = NewFamily();
    SetProperty(family, "LastError", Value::Integer(kUntouched));
    // The failures are armed before the picture below is made, so anything it allocates counts
    // towards them too.
    row.arrange(*this, family);
    // A picture with an alpha channel, as a script's picture of that kind.
    const Value picture = membertest::ScriptPicture(
        4, 4, [](int32_t, int32_t) { return membertest::kBlack; }, true);
    // A nil picture would also end in -1, and rows expecting that would pass without reaching
    // their situation.
    ASSERT_FALSE(picture.isNil());
    // Taken after arrange, so that a malformed or closed family is compared with its arranged
    // state and not with the new one.
    const Bytes before = HandleBytes(HandleOf(family));
    Write(family, row.accessor, picture);
    DisarmPlatformFailures();
    // The host serves all rows, so the withheld entry and the alpha setting are put back before
    // the next one.
    host().Offer("lockPictureDescription");
    host().SetSetting("pictureAlphaInfoWithAlpha", "");
    EXPECT_EQ(LastError(family), row.lastError);
    EXPECT_EQ(HandleBytes(HandleOf(family)) != before, row.picture) << "the family changed";
  }

  // Nil is no picture to encode.
  Value family = NewFamily();
  Write(family, "Small8BitMask", Value());
  EXPECT_EQ(LastError(family), -1);
  // The new family had no bytes, so a size of 0 shows that nothing was stored.
  EXPECT_EQ(GetHandleSize(HandleOf(family)), 0);
}

// Console pictures are kept in an image record, whose untyped description (type 10) is neither
// a QuickDraw port nor a bitmap context: they cannot be encoded.
class MemberLastErrorInConsole : public membertest::MemberTest {
 protected:
  // Only the kind of application differs from the default host; it decides which store keeps the
  // pictures.
  host::Config HostConfig() const override {
    host::Config config;
    config.kind = host::AppKind::Console;
    return config;
  }
};

TEST_F(MemberLastErrorInConsole, ConsolePicturesAreNotEncoded) {
  Value family = NewFamily();
  SetProperty(family, "LastError", Value::Integer(kUntouched));
  Write(family, "Large8BitData", membertest::FilledPicture(32, 32, membertest::kBlack));
  EXPECT_EQ(LastError(family), -1);
  EXPECT_EQ(GetHandleSize(HandleOf(family)), 0);
  // Several earlier exits give -1 as well, so the call count is what tells this refusal, made
  // after the lock, from those.
  EXPECT_EQ(host().CallCount("lockPictureDescription"), 1) << "the encoder must reach the lock";
}

}  // namespace
