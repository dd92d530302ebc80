// The plug-in's QuickDraw loader: the framework found through the frameworks folder, every
// function reached by its name, and, in processes of their own with an empty frameworks
// folder, every function's fallback and a later recovery.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CoreFoundation.h"
#include "FileManager.h"
#include "MemoryManager.h"
#include "plugin/picture/GWorldPicture.h"
#include "plugin/picture/QuickDrawLoader.h"
#include "tests/support/MemberTesting.h"
#include "testkit/QuickDrawLibrary.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace {

// Takes the counts at the moment it is built. A test keeps one from its start and compares it with
// a new one at its end to find leaked worlds, tables or handles.
struct LiveCounts {
  long worlds = platform::LiveGWorldCount();
  long tables = platform::LiveColorTableCount();
  long handles = platform::LiveHandleCount();
  bool operator==(const LiveCounts& o) const {
    return worlds == o.worlds && tables == o.tables && handles == o.handles;
  }
};

TEST(QuickDrawLoader, LoadFrameworkBundleGivesALoadedBundleAndKeepsNothingElse) {
  // Core Foundation objects are counted apart from LiveCounts, as the loader makes URLs on its way
  // to the bundle.
  const long before = platform::LiveCFObjectCount();
  CFBundleRef bundle = LoadFrameworkBundle();
  ASSERT_NE(bundle, nullptr) << platform::LastBundleLoadError();
  EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
  // The one object more is the bundle, which the caller owns and releases below.
  EXPECT_EQ(platform::LiveCFObjectCount(), before + 1) << "the URLs must be released";
  EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("NewGWorld")),
            reinterpret_cast<void*>(testsupport::QuickDraw().NewGWorld))
      << "the plug-in and the tests must reach the same module";
  CFRelease(bundle);
  EXPECT_EQ(platform::LiveCFObjectCount(), before);
}

TEST(QuickDrawLoader, EveryFunctionReachesTheFramework) {
  const auto& direct = testsupport::QuickDraw();
  const LiveCounts before;
  CGrafPtr callerPort = nullptr;
  GDHandle callerDevice = nullptr;
  // The caller's port and device are noted now and put back before the worlds are disposed of, so
  // that a disposed world is not left as the current port.
  direct.GetGWorld(&callerPort, &callerDevice);

  CTabHandle table = qd::GetCTable(72);
  ASSERT_NE(table, nullptr);
  // A colour table stores the number of its last entry, so 255 means 256 colours.
  EXPECT_EQ((**table).ctSize, 255);
  // A Rect runs top, left, bottom, right, so this is two rows of three pixels.
  const Rect bounds{0, 0, 2, 3};
  GWorldPtr indexed = nullptr, rgb = nullptr;
  ASSERT_EQ(qd::NewGWorld(&indexed, 8, &bounds, table, nullptr, 0), noErr);
  ASSERT_EQ(qd::NewGWorld(&rgb, 24, &bounds, nullptr, nullptr, 0), noErr);
  // The table is given back as soon as the worlds exist, and the count shows that it is not kept
  // alive by them.
  qd::DisposeCTable(table);
  EXPECT_EQ(platform::LiveColorTableCount(), before.tables);

  PixMapHandle pixmap = qd::GetGWorldPixMap(indexed);
  ASSERT_NE(pixmap, nullptr);
  EXPECT_TRUE(qd::LockPixels(pixmap));
  EXPECT_EQ(qd::GetPixDepth(pixmap), 8);
  // Three one-byte pixels make 3 bytes, and the row is padded to 4.
  EXPECT_EQ(qd::GetPixRowBytes(pixmap), 4);
  Ptr base = qd::GetPixBaseAddr(pixmap);
  ASSERT_NE(base, nullptr);
  base[0] = char(255);  // black in table 72; the rest stays 0, white
  qd::UnlockPixels(pixmap);
  // Starts with values that the world's bounds do not have, so the call has to fill them in.
  Rect got{9, 9, 9, 9};
  EXPECT_EQ(qd::GetPortBounds(indexed, &got), &got);
  EXPECT_EQ(got.bottom, 2);
  EXPECT_EQ(got.right, 3);

  qd::SetGWorld(rgb, nullptr);
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  qd::GetGWorld(&port, &device);
  EXPECT_EQ(port, rgb);
  // Colours are set through the plug-in and read straight from the framework, which proves that
  // both work on the same current port.
  qd::ForeColor(redColor);
  RGBColor colour{};
  direct.GetForeColor(&colour);
  EXPECT_GT(colour.red, 0x8000);
  EXPECT_LT(colour.green, 0x4000);
  qd::ForeColor(blackColor);
  qd::BackColor(yellowColor);
  direct.GetBackColor(&colour);
  EXPECT_GT(colour.red, 0x8000);
  EXPECT_LT(colour.blue, 0x4000);
  qd::BackColor(whiteColor);
  qd::SetGWorld(callerPort, callerDevice);

  const BitMap* from = qd::GetPortBitMapForCopyBits(indexed);
  const BitMap* to = qd::GetPortBitMapForCopyBits(rgb);
  ASSERT_NE(from, nullptr);
  ASSERT_NE(to, nullptr);
  qd::CopyBits(from, to, &bounds, &bounds, srcCopy, nullptr);
  const auto* row = reinterpret_cast<const UInt8*>(qd::GetPixBaseAddr(qd::GetGWorldPixMap(rgb)));
  EXPECT_EQ(row[0], 0);
  // At 24 bits a pixel, byte 3 starts the second pixel. That one had index 0, so it arrives white,
  // while the first arrives black.
  EXPECT_EQ(row[3], 255);

  qd::DisposeGWorld(indexed);
  qd::DisposeGWorld(rgb);
  EXPECT_TRUE(LiveCounts() == before);
}

// Each function with the value it takes when it cannot be loaded. Nothing behind the made-up
// references below is ever followed, since nothing is called.
TEST(WithoutQuickDrawLoader, EveryFunctionTakesItsFallback) {
  // In an ordinary run the framework is there and this test skips itself. QuickDrawAbsent below
  // starts it again in a process with an empty frameworks folder.
  if (!membertest::InProcessWithoutQuickDraw()) GTEST_SKIP() << "runs in a process of its own";
  const long cfObjects = platform::LiveCFObjectCount();
  const LiveCounts before;
  EXPECT_EQ(LoadFrameworkBundle(), nullptr);
  EXPECT_EQ(platform::LiveCFObjectCount(), cfObjects);

  // Zeroed memory stands in for every reference, and its bytes are checked at the end for writes.
  char fake[64] = {};
  auto world = reinterpret_cast<GWorldPtr>(fake);
  auto pixmap = reinterpret_cast<PixMapHandle>(fake);
  auto bits = reinterpret_cast<const BitMap*>(fake);
  auto table = reinterpret_cast<CTabHandle>(fake);
  const Rect bounds{0, 0, 4, 4};

  EXPECT_EQ(qd::GetCTable(72), nullptr);
  // Starts as a non-null value, so a null or another pointer would reveal that the output was
  // touched.
  GWorldPtr made = world;
  EXPECT_EQ(qd::NewGWorld(&made, 8, &bounds, nullptr, nullptr, 0), -1);
  EXPECT_EQ(made, world) << "NewGWorld must not have been called";
  // Port and device start out non-null, because the fallback has to set both to null and not just
  // leave them.
  CGrafPtr port = world;
  GDHandle device = reinterpret_cast<GDHandle>(fake);
  qd::GetGWorld(&port, &device);
  EXPECT_EQ(port, nullptr);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(qd::GetGWorldPixMap(world), nullptr);
  EXPECT_FALSE(qd::LockPixels(pixmap));
  EXPECT_EQ(qd::GetPixBaseAddr(pixmap), nullptr);
  EXPECT_EQ(qd::GetPixRowBytes(pixmap), 0);
  EXPECT_EQ(qd::GetPixDepth(pixmap), 0);
  Rect got{1, 2, 3, 4};
  EXPECT_EQ(qd::GetPortBounds(world, &got), &got);
  // The four sides joined by OR give 0 only if each of them is 0, so the old 1, 2, 3, 4 must be
  // gone.
  EXPECT_EQ(got.top | got.left | got.bottom | got.right, 0);
  EXPECT_EQ(qd::GetPortBitMapForCopyBits(world), nullptr);
  // These functions give no value to check. They have to return without following the made-up
  // references.
  qd::ForeColor(blackColor);
  qd::BackColor(whiteColor);
  qd::SetGWorld(world, nullptr);
  qd::UnlockPixels(pixmap);
  qd::CopyBits(bits, bits, &bounds, &bounds, srcCopy, nullptr);
  qd::DisposeCTable(table);
  qd::DisposeGWorld(world);
  // Building a picture rests on the same functions, so it ends in null when the framework is
  // absent.
  EXPECT_EQ(REALBuildPictureFromGWorld(world), nullptr);
  for (char byte : fake) EXPECT_EQ(byte, 0) << "a made-up reference was written through";

  EXPECT_TRUE(LiveCounts() == before);
  EXPECT_EQ(platform::LiveCFObjectCount(), cfObjects) << "a failed load keeps nothing";
}

// A failed load is not remembered: once the framework is where the folder says, the next call
// finds it.
TEST(RecoveringQuickDraw, TheNextCallLoadsTheFrameworkOnceItIsThere) {
  if (!membertest::InProcessWithoutQuickDraw()) GTEST_SKIP() << "runs in a process of its own";
  // This call has to fail first, or the later success would prove nothing about recovery.
  ASSERT_EQ(qd::GetCTable(72), nullptr);
  // The folder variable is changed inside the running process, so the loader must look at it again
  // on its next try.
  ASSERT_EQ(::setenv(platform::kFrameworksDirVariable, ICON_FRAMEWORKS_DIR, 1), 0);
  CTabHandle table = qd::GetCTable(72);
  ASSERT_NE(table, nullptr);
  qd::DisposeCTable(table);
  EXPECT_EQ(platform::LiveColorTableCount(), 0);
}

TEST(QuickDrawAbsent, RunsInProcessesWithAnEmptyFrameworksFolder) {
  // Has to outlive both child runs, whose frameworks folder it is.
  testsupport::ScratchFolder empty;
  const std::vector<std::string> environment = {
      std::string(platform::kFrameworksDirVariable) + "=" + empty.path().string(),
      std::string(membertest::kWithoutQuickDrawVariable) + "=1"};
  std::string output;
  // Each pattern picks one group of tests by name. The groups run in separate processes, because
  // the second changes its environment and loads the framework.
  EXPECT_TRUE(membertest::RunTestBinary("WithoutQuickDraw*", environment, &output)) << output;
  EXPECT_TRUE(membertest::RunTestBinary("RecoveringQuickDraw*", environment, &output)) << output;
}

// A framework that lacks GetCTable but offers GetPixDepth, and counts the lookups of each name.
constexpr const char* kPartialFrameworkVariable = "ICON_TEST_PARTIAL_QUICKDRAW";

// Reads a lookup counter out of the loaded fixture. It gives -1 when the module is not loaded or
// has no such counter, a value no real count can have.
int LookupsOf(const char* counter) {
  const std::string executable = std::string(std::getenv(platform::kFrameworksDirVariable)) +
                                 "/ApplicationServices.framework/ApplicationServices";
  // RTLD_NOLOAD finds the module only if the loader has already brought it in, so asking cannot
  // load it. The handle still counts as a reference and is closed again below.
  void* module = ::dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return -1;
  const auto* count = static_cast<const int*>(::dlsym(module, counter));
  const int lookups = count != nullptr ? *count : -1;
  ::dlclose(module);
  return lookups;
}

// A name the loaded framework lacks gives its fallback and is asked for again at each later
// call; a name it has is asked for once. Runs itself in a child process whose frameworks
// folder holds that framework.
TEST(QuickDrawLoader, ANameTheFrameworkLacksIsAskedForAtEachCall) {
  // Without the variable this is the parent, which prepares the folder and starts the same test
  // again. The child has the variable set and goes on to the checks below.
  if (std::getenv(kPartialFrameworkVariable) == nullptr) {
    testsupport::ScratchFolder folder;
    const std::filesystem::path framework = folder.path() / "ApplicationServices.framework";
    std::filesystem::create_directory(framework);
    // The fixture is linked under the framework's own name, so the loader finds it by its usual
    // path.
    std::filesystem::create_symlink(ICON_FIXTURE_DIR "/QuickDrawLackingGetCTable.so",
                                    framework / "ApplicationServices");
    const std::vector<std::string> environment = {
        std::string(platform::kFrameworksDirVariable) + "=" + folder.path().string(),
        std::string(kPartialFrameworkVariable) + "=1"};
    std::string output;
    EXPECT_TRUE(membertest::RunTestBinary(
        "QuickDrawLoader.ANameTheFrameworkLacksIsAskedForAtEachCall", environment, &output))
        << output;
    // The parent stops here, since its own process does not use the fixture.
    return;
  }
  const LiveCounts before;
  // 77 is the fixture's answer and differs from the fallback of 0. The null handle is fine for
  // this function.
  EXPECT_EQ(qd::GetPixDepth(nullptr), 77) << "the framework must be the fixture";
  EXPECT_EQ(qd::GetPixDepth(nullptr), 77);
  // Two calls have been made by now, yet the name was looked up once.
  EXPECT_EQ(LookupsOf("gGetPixDepthLookups"), 1) << "a name found is kept";
  for (int call = 1; call <= 3; ++call) {
    EXPECT_EQ(qd::GetCTable(72), nullptr);
    // The count rises with every call: 1, 2, 3. A miss is not remembered, so each call asks once
    // more.
    EXPECT_EQ(LookupsOf("gGetCTableLookups"), call) << "a name not found is asked for again";
  }
  EXPECT_TRUE(LiveCounts() == before);
}

}  // namespace
