// URLs of paths and bundles whose code is opened with dlopen.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <string>

#include "CoreFoundation.h"
#include "FileManager.h"
#include "testkit/QuickDrawLibrary.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace {

// Returns the URL's path, or a marker that equals none of the expected paths, so a failed
// conversion shows up as a mismatch and the unfilled buffer is not read.
std::string PathOf(CFURLRef url) {
  UInt8 buffer[1024];
  if (!CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)) return "<none>";
  return reinterpret_cast<const char*>(buffer);
}

// Passes the length separately, so a path with a zero byte inside reaches the call whole. The
// caller owns the URL and has to release it.
CFURLRef UrlOfPath(const std::string& path, bool isDirectory) {
  return CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(path.data()), CFIndex(path.size()), isDirectory);
}

// Counts live objects around each test, so a URL, string or bundle that is not released fails it.
// The scratch folder gives each test a real directory to work in.
class CFURLAndBundle : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_); }
  long liveBefore_ = platform::LiveCFObjectCount();
  testsupport::ScratchFolder scratch_;
};

TEST_F(CFURLAndBundle, UrlOfAFolderRefGetsComponentsAppended) {
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(scratch_.path().c_str()), &ref, nullptr),
            noErr);
  CFURLRef folder = CFURLCreateFromFSRef(nullptr, &ref);
  ASSERT_NE(folder, nullptr);
  // The path went through an FSRef and has to come back as the same text.
  EXPECT_EQ(PathOf(folder), scratch_.path().string());
  EXPECT_TRUE(CFURLHasDirectoryPath(folder));

  // Nothing of this name is created on disk. Whether the child counts as a directory follows from
  // the last argument alone.
  CFURLRef child = CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("X.framework"), false);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(PathOf(child), scratch_.path().string() + "/X.framework");
  EXPECT_FALSE(CFURLHasDirectoryPath(child));

  // A Copy function hands its result to the caller, so this string needs its own release.
  CFStringRef path = CFURLCopyFileSystemPath(child, kCFURLPOSIXPathStyle);
  char text[1024];
  ASSERT_TRUE(CFStringGetCString(path, text, sizeof text, kCFStringEncodingUTF8));
  EXPECT_EQ(text, scratch_.path().string() + "/X.framework");
  CFRelease(path);
  CFRelease(child);
  CFRelease(folder);
}

TEST_F(CFURLAndBundle, FileSystemRepresentationNeedsRoomForTheTerminator) {
  CFURLRef url = UrlOfPath("/a/bc/", true);
  ASSERT_NE(url, nullptr);
  UInt8 buffer[6];
  // The trailing slash is dropped, which leaves the five characters of "/a/bc". With the
  // terminator that makes six bytes, so five are too few.
  EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, buffer, 5));
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, 6));
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "/a/bc");
  // The root already ends in a slash, so joining must not add another and give "//etc".
  CFURLRef root = UrlOfPath("/", true);
  CFURLRef top = CFURLCreateCopyAppendingPathComponent(nullptr, root, CFSTR("etc"), true);
  EXPECT_EQ(PathOf(top), "/etc");
  CFRelease(top);
  CFRelease(root);
  CFRelease(url);
}

TEST_F(CFURLAndBundle, BadInputsMakeNoUrl) {
  // A zeroed FSRef was never filled in by FSPathMakeRef and so names no file.
  FSRef unknown{};
  EXPECT_EQ(CFURLCreateFromFSRef(nullptr, &unknown), nullptr);
  EXPECT_EQ(CFURLCreateFromFSRef(nullptr, nullptr), nullptr);
  // A path ends at its first zero byte for the system, so accepting this one would silently name
  // "a".
  EXPECT_EQ(UrlOfPath(std::string("a\0b", 3), false), nullptr);
  EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, nullptr, CFSTR("x"), false), nullptr);
  CFURLRef url = UrlOfPath("/tmp", true);
  EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, url, nullptr, false), nullptr);
  // A URL is not a string: the type is checked.
  EXPECT_EQ(CFURLCreateCopyAppendingPathComponent(nullptr, url,
                                                  reinterpret_cast<CFStringRef>(url), false),
            nullptr);
  CFRelease(url);
}

TEST_F(CFURLAndBundle, FrameworkExecutableIsLoadedAndSearchedByName) {
  CFURLRef url = UrlOfPath(ICON_FRAMEWORKS_DIR "/ApplicationServices.framework", true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  ASSERT_NE(bundle, nullptr);
  // Creating a bundle only looks at the folder. The code stays out of the process until it is
  // asked for.
  EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
  CFURLRef executable = CFBundleCopyExecutableURL(bundle);
  EXPECT_EQ(PathOf(executable), testsupport::QuickDrawFrameworkPath());
  CFRelease(executable);

  ASSERT_TRUE(CFBundleLoadExecutable(bundle)) << platform::LastBundleLoadError();
  EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
  void* fn = CFBundleGetFunctionPointerForName(bundle, CFSTR("NewGWorld"));
  // The address equals the one the test library uses, so the bundle reached the image already in
  // the process and not a second copy with its own state.
  EXPECT_EQ(fn, reinterpret_cast<void*>(testsupport::QuickDraw().NewGWorld));
  EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("NoSuchFunction")), nullptr);
  CFRelease(bundle);
  CFRelease(url);
}

TEST_F(CFURLAndBundle, FunctionLookupLoadsTheCodeFirst) {
  CFURLRef url = UrlOfPath(ICON_FRAMEWORKS_DIR "/ApplicationServices.framework", true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  // There is no CFBundleLoadExecutable before this. The lookup has to load the code itself, and
  // the next line checks that it did.
  EXPECT_NE(CFBundleGetFunctionPointerForName(bundle, CFSTR("CopyBits")), nullptr);
  EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
  CFRelease(bundle);
  CFRelease(url);
}

TEST_F(CFURLAndBundle, MissingBundleOrExecutableFailsCleanly) {
  const std::string dir = (scratch_.path() / "Empty.framework").string();
  CFURLRef missing = UrlOfPath(dir, true);
  // A URL can name a folder that does not exist, but a bundle cannot be made from it. The same URL
  // works below once the folder is there.
  EXPECT_EQ(CFBundleCreate(nullptr, missing), nullptr) << "no such folder yet";

  std::filesystem::create_directory(dir);
  CFBundleRef empty = CFBundleCreate(nullptr, missing);
  ASSERT_NE(empty, nullptr);
  // An empty folder is enough for a bundle, so the missing executable only comes to light on
  // loading, with a message left behind.
  EXPECT_FALSE(CFBundleLoadExecutable(empty));
  EXPECT_NE(std::string(platform::LastBundleLoadError()), "");
  EXPECT_EQ(CFBundleGetFunctionPointerForName(empty, CFSTR("NewGWorld")), nullptr);

  // Not a shared object: refused by the loader, and the bundle can be asked again.
  std::ofstream(dir + "/Empty") << "not code";
  // The executable is looked for under the folder's name without its extension. The temporary
  // stream closed at the end of its statement, so the text is on disk before this load.
  EXPECT_FALSE(CFBundleLoadExecutable(empty));
  CFRelease(empty);
  CFRelease(missing);

  EXPECT_FALSE(CFBundleLoadExecutable(nullptr));
  EXPECT_EQ(CFBundleGetFunctionPointerForName(nullptr, CFSTR("NewGWorld")), nullptr);
}

}  // namespace
