// Memory Manager handles: sizes, contents kept across resizing, locking, copies, the status of
// every call, stale and made-up handles, and allocation failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MemoryManager.h"
#include "tests/support/GuardPage.h"

namespace {

class Handles : public ::testing::Test {
 protected:
  void TearDown() override {
    // Clears an injected failure that a test armed but didn't use up, so it can't hit the next
    // test. TearDown also runs after a failed ASSERT.
    platform::FailHandleAllocationAfter(0);
    EXPECT_EQ(platform::LiveHandleCount(), live_) << "handles leaked";
  }

  // Set when the fixture object is made, which happens anew for each test, so it is the count
  // before the body runs.
  long live_ = platform::LiveHandleCount();
};

// The tests check MemError before they call this, since GetHandleSize is a Memory Manager call and
// may set it in turn.
std::vector<char> Bytes(Handle h) { return std::vector<char>(*h, *h + GetHandleSize(h)); }

// 7 and 256 have no common factor, so the values 1, 8, 15 and so on repeat only after 256 bytes,
// and a shifted or cut copy would show.
std::vector<char> Pattern(size_t n) {
  std::vector<char> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = char(i * 7 + 1);
  return bytes;
}

// On failure h stays null, so callers check for null before going on. EXPECT is used because the
// function returns a value.
Handle HandleOf(const std::vector<char>& bytes) {
  Handle h = nullptr;
  EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
  return h;
}

TEST_F(Handles, NewHandlesHaveTheirSizeAndClearedOnesHoldZeros) {
  for (bool clear : {false, true}) {
    for (Size size : {0, 1, 1000}) {
      SCOPED_TRACE((clear ? "NewHandleClear " : "NewHandle ") + std::to_string(size));
      // Leave a used block of the same size behind, so that uncleared memory would show.
      Handle used = NewHandle(size);
      ASSERT_NE(used, nullptr);
      std::memset(*used, 0xAB, size_t(size));
      DisposeHandle(used);

      Handle h = clear ? NewHandleClear(size) : NewHandle(size);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(MemError(), noErr);
      EXPECT_NE(*h, nullptr) << "even an empty handle has a master pointer to a block";
      EXPECT_TRUE(platform::IsLiveHandle(h));
      EXPECT_EQ(GetHandleSize(h), size);
      if (clear) {
        EXPECT_EQ(Bytes(h), std::vector<char>(size_t(size), 0));
      }
      DisposeHandle(h);
      EXPECT_EQ(MemError(), noErr);
      EXPECT_FALSE(platform::IsLiveHandle(h));
    }
  }
  EXPECT_EQ(NewHandle(-1), nullptr);
  EXPECT_EQ(MemError(), paramErr);
  EXPECT_EQ(NewHandleClear(-1), nullptr);
  EXPECT_EQ(MemError(), paramErr);
}

TEST_F(Handles, ResizingKeepsTheBytesThatRemain) {
  const std::vector<char> pattern = Pattern(16);
  Handle h = HandleOf(pattern);
  ASSERT_NE(h, nullptr);
  // Far enough to move the block, back below the start, then up again.
  for (Size size : {Size(1 << 20), Size(5), Size(12), Size(0), Size(3)}) {
    SCOPED_TRACE(size);
    // The smaller of the two sizes survives: 16 to 1 << 20 keeps 16, then 5 keeps 5, and growing
    // from 5 to 12 keeps 5.
    const size_t kept = std::min<size_t>(size_t(GetHandleSize(h)), size_t(size));
    const std::vector<char> before = Bytes(h);
    SetHandleSize(h, size);
    EXPECT_EQ(MemError(), noErr);
    ASSERT_EQ(GetHandleSize(h), size);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + long(kept), *h));
  }
  EXPECT_EQ(std::memcmp(*h, pattern.data(), 3), 0) << "the first bytes survive every step";
  SetHandleSize(h, -1);
  EXPECT_EQ(MemError(), paramErr);
  EXPECT_EQ(GetHandleSize(h), 3);
  DisposeHandle(h);
}

TEST_F(Handles, ALockedHandleShrinksInPlaceButDoesNotGrow) {
  const std::vector<char> pattern = Pattern(64);
  Handle h = HandleOf(pattern);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(HGetState(h), 0);
  HLock(h);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_NE(HGetState(h) & kHandleLockedBit, 0);
  char* const block = *h;

  // Growing past 64 bytes could need a move, so the call is refused as a whole and both size and
  // address stay.
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), memLockedErr);
  EXPECT_EQ(GetHandleSize(h), 64);
  EXPECT_EQ(*h, block);
  SetHandleSize(h, 10);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 10);
  EXPECT_EQ(*h, block) << "a locked block stays where it is";
  EXPECT_EQ(std::memcmp(*h, pattern.data(), 10), 0);

  HUnlock(h);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(HGetState(h) & kHandleLockedBit, 0);
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), noErr);
  // Ten bytes are compared because the shrink above cut the rest, and *h is read anew since the
  // unlocked block may have moved.
  EXPECT_EQ(std::memcmp(*h, pattern.data(), 10), 0);
  DisposeHandle(h);
}

TEST_F(Handles, SavedStateIsRestoredAndLocksLikeHLock) {
  Handle h = NewHandle(4);
  ASSERT_NE(h, nullptr);
  const SInt8 saved = HGetState(h);
  HLock(h);
  const SInt8 locked = HGetState(h);
  HSetState(h, saved);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(HGetState(h), saved);
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), noErr) << "restored to unlocked";

  HSetState(h, locked);
  EXPECT_EQ(HGetState(h), locked);
  // Larger than the present 1 << 20 on purpose: a locked handle refuses growth but can still
  // shrink.
  SetHandleSize(h, 1 << 21);
  EXPECT_EQ(MemError(), memLockedErr) << "a state with the lock bit locks";
  DisposeHandle(h);
}

TEST_F(Handles, CopiesAreIndependentOfTheirSource) {
  const std::vector<char> pattern = Pattern(32);
  std::vector<char> source = pattern;
  Handle fromPtr = nullptr;
  ASSERT_EQ(PtrToHand(source.data(), &fromPtr, Size(source.size())), noErr);
  EXPECT_EQ(MemError(), noErr);
  source[0] = 'x';
  EXPECT_EQ(Bytes(fromPtr), pattern);

  // HandToHand takes the source handle in its argument and puts the new one there. The value is
  // copied first so that fromPtr still names the source and both can be disposed.
  Handle copy = fromPtr;
  ASSERT_EQ(HandToHand(&copy), noErr);
  EXPECT_EQ(MemError(), noErr);
  ASSERT_NE(copy, fromPtr);
  EXPECT_TRUE(platform::IsLiveHandle(fromPtr)) << "the source stays the caller's";
  (*fromPtr)[1] = 'y';
  SetHandleSize(fromPtr, 2);
  EXPECT_EQ(Bytes(copy), pattern);

  Handle empty = nullptr;
  // A null source is accepted with size 0, where the next test shows it refused with size 4. The
  // empty handle still counts as live and needs disposing.
  ASSERT_EQ(PtrToHand(nullptr, &empty, 0), noErr);
  EXPECT_EQ(GetHandleSize(empty), 0);
  DisposeHandle(empty);
  DisposeHandle(copy);
  DisposeHandle(fromPtr);
}

TEST_F(Handles, BadArgumentsToTheCopiersAreRefused) {
  const char bytes[4] = {1, 2, 3, 4};
  Handle untouched = reinterpret_cast<Handle>(&untouched);  // any value a refusal must leave
  EXPECT_EQ(PtrToHand(bytes, nullptr, 4), paramErr);
  EXPECT_EQ(PtrToHand(nullptr, &untouched, 4), paramErr);
  EXPECT_EQ(PtrToHand(bytes, &untouched, -1), paramErr);
  EXPECT_EQ(MemError(), paramErr);
  EXPECT_EQ(HandToHand(nullptr), paramErr);
  Handle none = nullptr;
  // A null argument and a null handle behind a good argument are told apart: paramErr for the
  // first, nilHandleErr for the second.
  EXPECT_EQ(HandToHand(&none), nilHandleErr);
  EXPECT_EQ(untouched, reinterpret_cast<Handle>(&untouched));
}

// Every call on a handle it does not know answers a status and reads nothing through it.
TEST_F(Handles, StaleAndMadeUpHandlesAreRecognisedWithoutBeingFollowed) {
  Handle disposed = NewHandle(8);
  ASSERT_NE(disposed, nullptr);
  DisposeHandle(disposed);
  // A read through this address would fault, so finishing the test shows that the handle wasn't
  // followed.
  testsupport::GuardedBytes unreadable(nullptr, 0);  // its address is the start of a guard page
  char buffer[8] = {};
  // &master can be read and leads to a real buffer, so its contents don't give it away; it must be
  // recognised as a value that no call returned.
  char* master = buffer;  // looks like a master pointer, but no handle was made
  const struct {
    const char* what;
    Handle h;
    OSErr status;
  } cases[] = {{"null", nullptr, nilHandleErr},
               {"disposed", disposed, memWZErr},
               {"on an unreadable page",
                reinterpret_cast<Handle>(const_cast<uint8_t*>(unreadable.data())), memWZErr},
               {"a pointer to a pointer", &master, memWZErr}};
  // Besides the status, a refused call has a fixed result: size 0, state 0, and a copy argument
  // left as it was.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DisposeHandle(c.h);
    EXPECT_EQ(MemError(), c.status);
    EXPECT_EQ(GetHandleSize(c.h), 0);
    EXPECT_EQ(MemError(), c.status);
    SetHandleSize(c.h, 4);
    EXPECT_EQ(MemError(), c.status);
    HLock(c.h);
    EXPECT_EQ(MemError(), c.status);
    HUnlock(c.h);
    EXPECT_EQ(MemError(), c.status);
    EXPECT_EQ(HGetState(c.h), 0);
    EXPECT_EQ(MemError(), c.status);
    HSetState(c.h, kHandleLockedBit);
    EXPECT_EQ(MemError(), c.status);
    Handle copy = c.h;
    EXPECT_EQ(HandToHand(&copy), c.status);
    EXPECT_EQ(copy, c.h);
    EXPECT_FALSE(platform::IsLiveHandle(c.h));

    // The next good call clears the status.
    Handle good = NewHandle(1);
    EXPECT_EQ(MemError(), noErr);
    DisposeHandle(good);
  }
  EXPECT_EQ(master, buffer);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
}

TEST_F(Handles, InjectedAllocationFailureLeavesEverythingAsItWas) {
  const std::vector<char> pattern = Pattern(16);
  Handle h = HandleOf(pattern);
  ASSERT_NE(h, nullptr);
  const long live = platform::LiveHandleCount();

  // The argument counts allocations from here: 1 fails the next one, 2 lets one succeed and fails
  // the second. The failure happens once, so it is armed again before each call that has to fail.
  platform::FailHandleAllocationAfter(1);
  EXPECT_EQ(NewHandle(4), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  Handle again = NewHandleClear(4);
  EXPECT_NE(again, nullptr) << "one failure, then allocation works again";
  DisposeHandle(again);

  platform::FailHandleAllocationAfter(2);
  Handle first = NewHandle(4);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(NewHandle(4), nullptr) << "the second allocation fails";
  DisposeHandle(first);

  platform::FailHandleAllocationAfter(1);
  // The old block must survive a failed growth with its size and bytes, so that a caller can carry
  // on with it.
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(Bytes(h), pattern);

  Handle copy = h;
  platform::FailHandleAllocationAfter(1);
  EXPECT_EQ(HandToHand(&copy), memFullErr);
  EXPECT_EQ(copy, h);
  Handle fromPtr = nullptr;
  platform::FailHandleAllocationAfter(1);
  EXPECT_EQ(PtrToHand(pattern.data(), &fromPtr, Size(pattern.size())), memFullErr);
  EXPECT_EQ(fromPtr, nullptr);

  // The failed calls made no handle and the ones that succeeded were disposed, so h is the one
  // this test still holds.
  EXPECT_EQ(platform::LiveHandleCount(), live);
  DisposeHandle(h);
}

// Adopted storage replaces the contents without a copy; a locked handle, an injected failure
// and bad arguments leave both the handle and the caller's block as they were.
TEST_F(Handles, AdoptedStorageBecomesTheContentsUnlessTheHandleIsLockedOrTheAllocationFails) {
  const std::vector<char> old = Pattern(16);
  Handle h = HandleOf(old);
  ASSERT_NE(h, nullptr);
  const std::vector<char> fresh = Pattern(4096);
  // Ownership passes with the noErr call further down. The refusals before it leave the block with
  // the test, which is why the same pointer can be offered again, and why the test doesn't free it
  // after the adoption.
  auto* block = static_cast<char*>(std::malloc(fresh.size() + 1));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, fresh.data(), fresh.size());

  HLock(h);
  EXPECT_EQ(platform::AdoptHandleData(h, block, Size(fresh.size())), memLockedErr);
  EXPECT_EQ(MemError(), memLockedErr);
  EXPECT_EQ(Bytes(h), old);
  HUnlock(h);
  platform::FailHandleAllocationAfter(1);
  EXPECT_EQ(platform::AdoptHandleData(h, block, Size(fresh.size())), memFullErr);
  EXPECT_EQ(Bytes(h), old);
  EXPECT_EQ(platform::AdoptHandleData(h, nullptr, 4), paramErr);
  EXPECT_EQ(platform::AdoptHandleData(h, block, -1), paramErr);
  EXPECT_EQ(platform::AdoptHandleData(nullptr, block, 4), nilHandleErr);
  EXPECT_EQ(Bytes(h), old);

  EXPECT_EQ(platform::AdoptHandleData(h, block, Size(fresh.size())), noErr);
  EXPECT_EQ(*h, block);
  EXPECT_EQ(Bytes(h), fresh);
  SetHandleSize(h, 100);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*h, block) << "shrinking stays in the adopted block";
  // 8192 is more than the adopted block holds, so this growth needs other or larger storage; the
  // first 100 bytes are what the shrink left to keep.
  SetHandleSize(h, 8192);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(std::memcmp(*h, fresh.data(), 100), 0);
  DisposeHandle(h);  // frees the adopted block too (the leak checks of the sanitised build)
}

}  // namespace
