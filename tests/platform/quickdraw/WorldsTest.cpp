// Off-screen worlds: layouts, refusals, the current port and device, per-port colours.
#include <cstring>

#include "QuickDrawTesting.h"

namespace qdtest {
namespace {

using Worlds = QuickDrawTest;

TEST_F(Worlds, EachDepthPadsRowsToFourBytesAndKeepsItsBounds) {
  struct Case {
    short depth;
    // Rows round up to a multiple of 4 bytes: at depth 16, 10 bytes become 12; at 24, 15 become
    // 16; at 32, 20 stay 20. Depth 0 is expected to give a 32-bit world.
    long rowBytes;  // for 5 pixels
  } cases[] = {{1, 4}, {2, 4}, {4, 4}, {8, 8}, {16, 12}, {24, 16}, {32, 20}, {0, 20}};
  const Rect bounds{10, -3, 13, 2};  // 5 x 3, away from the origin
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth));
    ScopedWorld world(c.depth, bounds);
    ASSERT_EQ(world.status(), noErr);
    PixMapHandle pm = world.pixmap();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(QuickDraw().GetPixDepth(pm), c.depth == 0 ? 32 : c.depth);
    EXPECT_EQ(QuickDraw().GetPixRowBytes(pm), c.rowBytes);
    Rect r;
    EXPECT_EQ(QuickDraw().GetPortBounds(world.get(), &r), &r);
    EXPECT_EQ(std::memcmp(&r, &bounds, sizeof r), 0);
    EXPECT_TRUE(QuickDraw().LockPixels(pm));
    // Three full rows, padding included: a new world must be zero throughout.
    const std::vector<UInt8> zeros(size_t(c.rowBytes * 3), 0);
    EXPECT_EQ(std::memcmp(QuickDraw().GetPixBaseAddr(pm), zeros.data(), zeros.size()), 0);
    QuickDraw().UnlockPixels(pm);
  }
}

TEST_F(Worlds, BadDepthsBoundsAndTablesAreRefusedWithAStatus) {
  const Rect good = MakeRect(4, 4);
  for (short depth : {short(3), short(12), short(48), short(64), short(-8)}) {
    ScopedWorld world(depth, good);
    EXPECT_EQ(world.status(), cDepthErr) << depth;
    EXPECT_EQ(world.get(), nullptr);
  }
  EXPECT_EQ(ScopedWorld(8, Rect{0, 4, 4, 3}).status(), paramErr) << "right < left";
  EXPECT_EQ(ScopedWorld(8, Rect{5, 0, 4, 4}).status(), paramErr) << "bottom < top";

  // Starts as a non-null value so that the null check afterwards shows NewGWorld cleared it on
  // failure.
  GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
  EXPECT_EQ(QuickDraw().NewGWorld(&world, 8, nullptr, nullptr, nullptr, 0), paramErr);
  EXPECT_EQ(world, nullptr);
  EXPECT_EQ(QuickDraw().NewGWorld(nullptr, 8, &good, nullptr, nullptr, 0), paramErr);

  // Six bytes are fewer than the 8 that MakeTable puts before the first entry.
  Handle tooShort = NewHandleClear(6);
  CTabHandle claimsMore = MakeTable({{0, 0, 0}, {1, 1, 1}});
  (*claimsMore)->ctSize = 40;  // more entries than its handle holds
  int notAHandle = 0;
  // A ctSize of 40 claims 41 entries, 8 + 41 * 8 = 336 bytes, where the handle has 24. The third
  // pointer is the address of an int, which must be recognised as no handle at all.
  for (CTabHandle table : {reinterpret_cast<CTabHandle>(tooShort), claimsMore,
                           reinterpret_cast<CTabHandle>(&notAHandle)})
    EXPECT_EQ(ScopedWorld(8, good, table).status(), paramErr);
  // A refused world does not take the table, so both handles are still the test's to dispose; the
  // fixture would count them as leaks.
  DisposeHandle(tooShort);
  DisposeHandle(reinterpret_cast<Handle>(claimsMore));
}

TEST_F(Worlds, EmptyAndVeryWideWorldsCanBeMade) {
  ScopedWorld empty(32, MakeRect(0, 0));
  ASSERT_EQ(empty.status(), noErr);
  EXPECT_EQ(empty.rowBytes(), 0);
  // Even with no pixels to point at, a live world gives a non-null base, since null is the answer
  // for a disposed one.
  EXPECT_NE(QuickDraw().GetPixBaseAddr(empty.pixmap()), nullptr);

  // 32767 - (-1) is one more than a signed 16-bit integer holds, so the width has to be worked out
  // in a wider type.
  ScopedWorld wide(8, Rect{0, -1, 10, 32767});  // 32768 pixels wide
  ASSERT_EQ(wide.status(), noErr);
  EXPECT_EQ(wide.rowBytes(), 32768);
  wide.row(9)[32767] = 1;  // the last byte is there (the address sanitizer would say otherwise)
}

TEST_F(Worlds, TooManyPixelsIsOutOfMemory) {
  // 65534 rows of 65534 * 4 bytes come to about 16 GiB, a byte count that does not fit in 32 bits
  // either.
  ScopedWorld huge(32, Rect{-32767, -32767, 32767, 32767});
  EXPECT_EQ(huge.status(), memFullErr);
  EXPECT_EQ(huge.get(), nullptr);
}

TEST_F(Worlds, LiveCountFollowsMakingAndDisposing) {
  const long before = platform::LiveGWorldCount();
  {
    ScopedWorld a(8, MakeRect(2, 2)), b(24, MakeRect(2, 2));
    EXPECT_EQ(platform::LiveGWorldCount(), before + 2);
  }
  EXPECT_EQ(platform::LiveGWorldCount(), before);
}

TEST_F(Worlds, ScreenPortIsCurrentAtFirstAndHasNoPixels) {
  CGrafPtr screen;
  GDHandle screenDevice;
  // Depends on the fixture putting the starting port back after every test, since a world left
  // current would be taken for the screen here.
  QuickDraw().GetGWorld(&screen, &screenDevice);
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(screenDevice, nullptr);
  EXPECT_EQ(QuickDraw().GetGWorldPixMap(screen), nullptr) << "not an off-screen world";
  EXPECT_NE(QuickDraw().GetPortBitMapForCopyBits(screen), nullptr);
  Rect r{1, 1, 1, 1};
  QuickDraw().GetPortBounds(screen, &r);
  EXPECT_EQ(r.right - r.left, 0);
  QuickDraw().DisposeGWorld(screen);  // not a world: ignored
  CGrafPtr still;
  QuickDraw().GetGWorld(&still, nullptr);
  EXPECT_EQ(still, screen);
}

TEST_F(Worlds, SetGWorldMakesAWorldAndItsDeviceCurrentUntilRestored) {
  CGrafPtr savedPort;
  GDHandle savedDevice;
  QuickDraw().GetGWorld(&savedPort, &savedDevice);
  ScopedWorld world(8, MakeRect(2, 2));
  QuickDraw().SetGWorld(world.get(), nullptr);
  CGrafPtr port;
  GDHandle device;
  QuickDraw().GetGWorld(&port, &device);
  EXPECT_EQ(port, world.get());
  EXPECT_NE(device, nullptr);
  EXPECT_NE(device, savedDevice);

  int notAPort = 0;
  QuickDraw().SetGWorld(reinterpret_cast<CGrafPtr>(&notAPort), nullptr);  // ignored
  EXPECT_EQ(QuickDraw().QDError(), paramErr);
  // The refused call must leave the world current, not fall back to the screen.
  QuickDraw().GetGWorld(&port, nullptr);
  EXPECT_EQ(port, world.get());

  QuickDraw().SetGWorld(savedPort, nullptr);
  QuickDraw().GetGWorld(&port, &device);
  EXPECT_EQ(port, savedPort);
  EXPECT_EQ(device, savedDevice) << "the screen port goes back to its own device";

  QuickDraw().SetGWorld(world.get(), savedDevice);  // a world ignores the device given
  QuickDraw().GetGWorld(&port, &device);
  EXPECT_NE(device, savedDevice);
  QuickDraw().SetGWorld(savedPort, savedDevice);
}

TEST_F(Worlds, DisposingTheCurrentWorldLeavesTheScreenCurrent) {
  CGrafPtr screen;
  QuickDraw().GetGWorld(&screen, nullptr);
  GWorldPtr world;
  const Rect bounds = MakeRect(2, 2);
  // Made by hand rather than in a ScopedWorld, because the test itself disposes it.
  ASSERT_EQ(QuickDraw().NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0), noErr);
  QuickDraw().SetGWorld(world, nullptr);
  QuickDraw().DisposeGWorld(world);
  CGrafPtr port;
  QuickDraw().GetGWorld(&port, nullptr);
  EXPECT_EQ(port, screen);
}

TEST_F(Worlds, StaleReferencesAreRecognised) {
  GWorldPtr world;
  const Rect bounds = MakeRect(2, 2);
  ASSERT_EQ(QuickDraw().NewGWorld(&world, 8, &bounds, nullptr, nullptr, 0), noErr);
  // Taken while the world lives, so the calls below get a handle that was once valid. They must
  // answer with null, false or 0 instead of reading what the world used to hold.
  PixMapHandle pm = QuickDraw().GetGWorldPixMap(world);
  QuickDraw().DisposeGWorld(world);
  EXPECT_EQ(QuickDraw().GetGWorldPixMap(world), nullptr);
  EXPECT_FALSE(QuickDraw().LockPixels(pm));
  EXPECT_EQ(QuickDraw().GetPixBaseAddr(pm), nullptr);
  EXPECT_EQ(QuickDraw().GetPixRowBytes(pm), 0);
  EXPECT_EQ(QuickDraw().GetPixDepth(pm), 0);
  EXPECT_EQ(QuickDraw().GetPortBitMapForCopyBits(world), nullptr);
  // Filled with nonzero values so that the 0 found in bottom shows the rectangle was written.
  Rect r{1, 2, 3, 4};
  QuickDraw().GetPortBounds(world, &r);
  EXPECT_EQ(r.bottom, 0);
  QuickDraw().DisposeGWorld(world);  // twice: ignored
}

TEST_F(Worlds, ForegroundAndBackgroundBelongToThePort) {
  ScopedWorld a(8, MakeRect(1, 1)), b(8, MakeRect(1, 1));
  QuickDraw().SetGWorld(a.get(), nullptr);
  QuickDraw().ForeColor(redColor);
  QuickDraw().BackColor(yellowColor);
  QuickDraw().SetGWorld(b.get(), nullptr);
  RGBColor c;
  QuickDraw().GetForeColor(&c);
  // The OR is 0 only if all three channels are 0; the AND below is 0xFFFF only if all three are
  // full.
  EXPECT_EQ(c.red | c.green | c.blue, 0) << "a new port draws black on white";
  QuickDraw().GetBackColor(&c);
  EXPECT_EQ(c.red & c.green & c.blue, 0xFFFF);
  // Back to the first port: its red and yellow must have survived the switch to b.
  QuickDraw().SetGWorld(a.get(), nullptr);
  QuickDraw().GetForeColor(&c);
  EXPECT_EQ(c.red, 0xDD6B);  // red of the 4-bit system table
  QuickDraw().GetBackColor(&c);
  EXPECT_EQ(c.blue, 0x052F);  // yellow of the same table
}

TEST_F(Worlds, WorldKeepsItsOwnCopyOfTheTable) {
  CTabHandle table = MakeTable({{0xFFFF, 0, 0}, {0, 0, 0xFFFF}});
  ScopedWorld indexed(1, MakeRect(2, 1), table);
  ASSERT_EQ(indexed.status(), noErr);
  DisposeHandle(reinterpret_cast<Handle>(table));  // the world does not need it any more
  // Pixel 0 stays at index 0, red, from the new world's zeros; pixel 1 becomes index 1, blue.
  // Getting both colours after the handle is gone shows that the world reads its own copy.
  SetPixel(indexed, 1, 1, 0, 1);
  ScopedWorld direct(24, MakeRect(2, 1));
  const Rect r = MakeRect(2, 1);
  QuickDraw().CopyBits(indexed.bits(), direct.bits(), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(GetPixel(direct, 24, 0, 0), 0xFF0000u);
  EXPECT_EQ(GetPixel(direct, 24, 1, 0), 0x0000FFu);
}

}  // namespace
}  // namespace qdtest
