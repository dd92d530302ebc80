// The workspace's file icons are the icons Icon Services finds for the same paths; a missing
// path has none, and the test switch makes the lookup raise.
#include "AppKit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "FileManager.h"
#include "IconReferences.h"
#include "MemoryManager.h"

namespace {

// The image drawn at 32 x 32 into R, G, B, A bytes.
std::vector<uint8_t> Drawn(NSImage* image) {
  // The context draws straight into this buffer: 32 pixels of 4 bytes make the 128 bytes a row
  // passed below.
  std::vector<uint8_t> pixels(32 * 32 * 4, 0);
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  CGContextRef port = CGBitmapContextCreate(pixels.data(), 32, 32, 8, 128, rgb,
                                            kCGImageAlphaPremultipliedLast);
  CGColorSpaceRelease(rgb);
  NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithGraphicsPort(port, NO));
  image->drawInRect(NSMakeRect(0, 0, 32, 32), NSZeroRect, NSCompositeCopy, 1);
  // The current context is shared state, so it is cleared before the pixels are handed back.
  NSGraphicsContext::setCurrentContext(nullptr);
  CGContextRelease(port);
  return pixels;
}

// The icon Icon Services gives for the path, as an image.
NSImage* IconServicesImage(const std::string& path) {
  FSSpec spec;
  IconRef icon = nullptr;
  SInt16 label = 0;
  IconFamilyHandle family = nullptr;
  if (platform::FSSpecFromPath(path.c_str(), &spec) != noErr ||
      GetIconRefFromFile(&spec, &icon, &label) != noErr) {
    return nullptr;
  }
  OSErr status = IconRefToIconFamily(icon, kSelectorAllAvailableData, &family);
  // Released before the status is looked at, so that a failed conversion does not leave a
  // reference behind.
  ReleaseIconRef(icon);
  if (status != noErr) return nullptr;
  NSImage* image = NSImage::imageWithIconFamily(family);
  // The conversion made this handle for the caller, and the fixture's handle count would show it
  // if it were kept.
  DisposeHandle(family);
  return image;
}

// Gives each test a folder with three small files and checks afterwards that objects, icon
// references and handles are back to their starting counts.
class NSWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    objects_ = platform::LiveFoundationObjectCount();
    pool_ = NSAutoreleasePool::alloc()->init();
    // The process id keeps test processes running at the same time out of each other's folders.
    folder_ = testing::TempDir() + "workspace-icons-" + std::to_string(getpid());
    mkdir(folder_.c_str(), 0700);
    for (const char* name : {"notes.txt", "picture.png", "plain"}) {
      std::ofstream(folder_ + "/" + name) << "x";
    }
    // The system icons are made on first use and kept; count from after that.
    NSAutoreleasePool* warmUp = NSAutoreleasePool::alloc()->init();
    // The empty name stands for the folder itself, so its icon is loaded ahead of the count as
    // well.
    for (const char* name : {"", "/notes.txt", "/picture.png", "/plain"}) {
      IconServicesImage(folder_ + name);
    }
    // A pool of its own lets the warm-up images go before the icon references and handles are
    // counted.
    warmUp->drain();
    icons_ = platform::LiveIconRefCount();
    handles_ = platform::LiveHandleCount();
  }
  void TearDown() override {
    // Clears the switch in case a test ended while it was still armed, so the next test's lookups
    // are not affected.
    platform::FailIconForFileAfter(0);
    pool_->drain();
    for (const char* name : {"notes.txt", "picture.png", "plain"}) {
      unlink((folder_ + "/" + name).c_str());
    }
    // rmdir removes only an empty folder, so the files have to be unlinked first.
    rmdir(folder_.c_str());
    EXPECT_EQ(platform::LiveFoundationObjectCount(), objects_);
    EXPECT_EQ(platform::LiveIconRefCount(), icons_);
    EXPECT_EQ(platform::LiveHandleCount(), handles_);
  }
  NSImage* Icon(const std::string& path) {
    return NSWorkspace::sharedWorkspace()->iconForFile(NSString::stringWithUTF8String(path.c_str()));
  }
  std::string folder_;

 private:
  NSAutoreleasePool* pool_ = nullptr;
  long objects_ = 0, icons_ = 0, handles_ = 0;
};

TEST_F(NSWorkspaceTest, FileIconsAreTheIconsOfIconServices) {
  std::vector<std::vector<uint8_t>> seen;
  // The order matters: seen[0] is the folder, seen[1] the text file and seen[2] the picture in the
  // comparisons after the loop.
  for (std::string path : {folder_, folder_ + "/notes.txt", folder_ + "/picture.png"}) {
    NSImage* icon = Icon(path);
    ASSERT_NE(icon, nullptr) << path;
    EXPECT_TRUE(icon->isValid());
    EXPECT_GT(icon->representations()->count(), 0u);
    NSImage* expected = IconServicesImage(path);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(icon->representations()->count(), expected->representations()->count());
    std::vector<uint8_t> pixels = Drawn(icon);
    // Equal counts of bitmaps would not prove the same icon, so the drawn pixels are compared as
    // well.
    EXPECT_EQ(pixels, Drawn(expected)) << path;
    seen.push_back(pixels);
  }
  EXPECT_NE(seen[0], seen[1]) << "a folder does not look like a document";
  EXPECT_NE(seen[1], seen[2]) << "text and pictures have icons of their own";
}

TEST_F(NSWorkspaceTest, MissingPathsHaveNoIcon) {
  EXPECT_EQ(Icon(folder_ + "/not there"), nullptr);
  // This path does not start at the root, and it gets no icon either.
  EXPECT_EQ(Icon("relative/path"), nullptr);
  EXPECT_EQ(NSWorkspace::sharedWorkspace()->iconForFile(nullptr), nullptr);
  // Repeated calls return the same shared object.
  EXPECT_EQ(NSWorkspace::sharedWorkspace(), NSWorkspace::sharedWorkspace());
}

TEST_F(NSWorkspaceTest, TheTestSwitchMakesTheNthLookupRaise) {
  // The count includes the failing call: with 2, the first lookup succeeds and the second raises.
  platform::FailIconForFileAfter(2);
  EXPECT_NE(Icon(folder_), nullptr);
  try {
    Icon(folder_);
    // Reached only when the lookup returns normally, which would otherwise let the test pass
    // without any exception.
    ADD_FAILURE() << "the second lookup should raise";
  } catch (const ObjCThrown& thrown) {
    ASSERT_NE(thrown.exception(), nullptr);
    EXPECT_STREQ(thrown.exception()->name()->UTF8String(), "NSInternalInconsistencyException");
  }
  EXPECT_NE(Icon(folder_), nullptr) << "the switch fires once";
}

}  // namespace
