// The frameworks folder, and loading the QuickDraw framework from it the way the plug-in does.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "CoreFoundation.h"
#include "FileManager.h"
#include "testkit/QuickDrawLibrary.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Sets or clears the frameworks folder variable for one test and puts the old value back.
class FrameworksVariable {
 public:
  // The old value is copied into a string before setenv runs, because the pointer getenv returns
  // may not survive a change to the environment.
  explicit FrameworksVariable(const char* value) {
    if (const char* old = ::getenv(platform::kFrameworksDirVariable)) old_ = old;
    if (value)
      ::setenv(platform::kFrameworksDirVariable, value, 1);
    else
      ::unsetenv(platform::kFrameworksDirVariable);
  }
  ~FrameworksVariable() {
    if (old_)
      ::setenv(platform::kFrameworksDirVariable, old_->c_str(), 1);
    else
      ::unsetenv(platform::kFrameworksDirVariable);
  }

 private:
  // Empty means the variable was not set at all, which the destructor restores with unsetenv; a
  // variable set to an empty string would come back as an empty string.
  std::optional<std::string> old_;
};

// Gives the folder's path, or an empty string when the lookup fails. The error goes out through
// status, so a caller can tell which refusal it got.
std::string FoundFramesFolder(Boolean create, OSErr* status = nullptr) {
  FSRef ref;
  const OSErr err = FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, create, &ref);
  if (status) *status = err;
  if (err != noErr) return "";
  UInt8 path[1024];
  EXPECT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
  return reinterpret_cast<const char*>(path);
}

// The plug-in's way to the framework: the folder, its URL, the bundle URL, the bundle, its code.
CFBundleRef LoadFrameworkBundle() {
  // The folder must exist before its URL is made, so a missing one is created. Each object from a
  // Create call is released here except the bundle, which the caller owns and must release.
  FSRef folder;
  if (FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kCreateFolder, &folder) != noErr)
    return nullptr;
  CFURLRef folderURL = CFURLCreateFromFSRef(kCFAllocatorSystemDefault, &folder);
  if (!folderURL) return nullptr;
  CFURLRef bundleURL = CFURLCreateCopyAppendingPathComponent(
      kCFAllocatorSystemDefault, folderURL, CFSTR("ApplicationServices.framework"), false);
  CFBundleRef bundle = nullptr;
  if (bundleURL) {
    bundle = CFBundleCreate(kCFAllocatorSystemDefault, bundleURL);
    // A bundle object can exist although its code will not load. It is dropped at this point, so
    // callers get null for both kinds of failure and have nothing to release.
    if (bundle && !CFBundleLoadExecutable(bundle)) {
      CFRelease(bundle);
      bundle = nullptr;
    }
    CFRelease(bundleURL);
  }
  CFRelease(folderURL);
  return bundle;
}

// Compares the count of live Core Foundation objects before and after each test, so a reference
// leaked on a failing path is reported even when the test's own checks pass.
class FindFolder : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_); }
  long liveBefore_ = platform::LiveCFObjectCount();
  testsupport::ScratchFolder scratch_;
};

// With the variable unset, the built-in location is used. The expected path is made canonical
// because the comparison is between strings, and a symbolic link in the build path would make
// equal folders look different.
TEST_F(FindFolder, FrameworksFolderSitsBesideThePlatformLibrary) {
  FrameworksVariable unset(nullptr);
  EXPECT_EQ(FoundFramesFolder(kDontCreateFolder), fs::canonical(ICON_FRAMEWORKS_DIR).string());
}

// The order of the three lookups matters: the first must fail while the folder is absent, the
// second makes it, and the last finds it without asking for creation.
TEST_F(FindFolder, VariablePointsElsewhereAndMissingFoldersAreMadeOnlyOnRequest) {
  const std::string chosen = (scratch_.path() / "Frameworks").string();
  FrameworksVariable set(chosen.c_str());
  OSErr err;
  EXPECT_EQ(FoundFramesFolder(kDontCreateFolder, &err), "");
  EXPECT_EQ(err, fnfErr);
  EXPECT_EQ(FoundFramesFolder(kCreateFolder), chosen);
  EXPECT_TRUE(fs::is_directory(chosen));
  EXPECT_EQ(FoundFramesFolder(kDontCreateFolder), chosen);
}

// Asking for creation does not help here: an unsupported folder type and a plain file sitting at
// the chosen path both give fnfErr, while a missing result pointer gives paramErr.
TEST_F(FindFolder, OtherFolderTypesAndBadArgumentsAreRefused) {
  FSRef ref;
  EXPECT_EQ(FSFindFolder(kOnAppropriateDisk, FourCC("temp"), kCreateFolder, &ref), fnfErr);
  EXPECT_EQ(FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kCreateFolder, nullptr),
            paramErr);
  const std::string file = (scratch_.path() / "plain").string();
  // The temporary stream closes at the end of this statement, so the file is on disk before the
  // lookup.
  std::ofstream(file) << "x";
  FrameworksVariable set(file.c_str());
  EXPECT_EQ(FSFindFolder(kOnAppropriateDisk, kFrameworksFolderType, kCreateFolder, &ref), fnfErr);
}

// All attempts use the same folder and bundle path, so the last one also shows that earlier
// failures are not remembered.
TEST_F(FindFolder, EmptyFrameworksFolderFailsCleanlyAndALaterAttemptSucceeds) {
  FrameworksVariable set(scratch_.path().c_str());
  EXPECT_EQ(LoadFrameworkBundle(), nullptr);
  EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_);

  // A bundle folder without its executable.
  const fs::path bundle = scratch_.path() / "ApplicationServices.framework";
  fs::create_directory(bundle);
  EXPECT_EQ(LoadFrameworkBundle(), nullptr);
  EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_);

  // The module appears (linked, so that the process keeps one copy of it): the next try loads.
  fs::create_symlink(testsupport::QuickDrawFrameworkPath(), bundle / "ApplicationServices");
  // On failure the message carries the loader's own error text. The function lookup then proves
  // that the module's code is reachable, and the release lets the count in TearDown come out even.
  CFBundleRef loaded = LoadFrameworkBundle();
  ASSERT_NE(loaded, nullptr) << platform::LastBundleLoadError();
  EXPECT_NE(CFBundleGetFunctionPointerForName(loaded, CFSTR("GetCTable")), nullptr);
  CFRelease(loaded);
}

}  // namespace
