// The loader's private copies of plug-in files: gone from disk once loaded, and copies that
// earlier runs left behind swept away when they are stale, the user's own and locked by nobody.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <fcntl.h>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "host/Host.h"
#include "host/core/PrivateCopy.h"
#include "tests/support/HostTest.h"

namespace {

// A folder of the test's own, removed with what is in it at the end.
class Folder {
 public:
  Folder() {
    std::string pattern = testing::TempDir() + "private-copy-XXXXXX";
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~Folder() {
    for (const std::string& name : Names()) {
      const std::string path = path_ + "/" + name;
      if (rmdir(path.c_str()) != 0) unlink(path.c_str());
    }
    rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string Make(const std::string& name, bool old) const {
    const std::string path = path_ + "/" + name;
    std::ofstream(path) << "bytes of a plug-in";
    if (old) Age(path);
    return path;
  }
  static void Age(const std::string& path) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    lutimes(path.c_str(), times);
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    if (DIR* dir = opendir(path_.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
          names.insert(entry->d_name);
      }
      closedir(dir);
    }
    return names;
  }

 private:
  std::string path_;
};

TEST(PrivateCopyTest, SweepsOnlyStaleUnlockedCopies) {
  Folder folder;
  ASSERT_FALSE(folder.path().empty());
  folder.Make("iconqox-plugin-aaaaaa.so", true);           // stale: goes
  folder.Make("iconqox-plugin-bbbbbb.so", false);          // just made: on its way to the loader
  const std::string held = folder.Make("iconqox-plugin-cccccc.so", true);
  folder.Make("iconqox-plugin-dddddd.txt", true);          // not a copy's name
  folder.Make("iconqox-plugin-toolong.so", true);
  folder.Make("notes.so", true);
  const std::string target = folder.Make("target", true);
  const std::string link = folder.path() + "/iconqox-plugin-eeeeee.so";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  Folder::Age(link);
  const std::string dir = folder.path() + "/iconqox-plugin-ffffff.so";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  Folder::Age(dir);
  // Another host, still copying.
  const int lock = open(held.c_str(), O_RDONLY);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  EXPECT_EQ(host::RemoveStalePrivateCopies(folder.path()), 1);
  close(lock);
  EXPECT_EQ(folder.Names(),
            (std::set<std::string>{"iconqox-plugin-bbbbbb.so", "iconqox-plugin-cccccc.so",
                                   "iconqox-plugin-dddddd.txt", "iconqox-plugin-toolong.so",
                                   "notes.so", "target", "iconqox-plugin-eeeeee.so",
                                   "iconqox-plugin-ffffff.so"}));
  // Unlocked now, the held one goes on the next sweep.
  EXPECT_EQ(host::RemoveStalePrivateCopies(folder.path()), 1);
  EXPECT_EQ(folder.Names().count("iconqox-plugin-cccccc.so"), 0u);
}

// Loading through a host whose temporary folder is the test's own.
class PrivateCopyLoadTest : public testsupport::HostTest {
 protected:
  std::string PluginPath() const override { return ""; }
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    hadTmp_ = tmp != nullptr;
    if (hadTmp_) savedTmp_ = tmp;
    setenv("TMPDIR", folder_.path().c_str(), 1);
    HostTest::SetUp();
  }
  void TearDown() override {
    HostTest::TearDown();
    if (hadTmp_) {
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  Folder folder_;
  bool hadTmp_ = false;
  std::string savedTmp_;
};

TEST_F(PrivateCopyLoadTest, LoadingSweepsTheFolderAndLeavesNoFileOfItsOwn) {
  ASSERT_FALSE(folder_.path().empty());
  folder_.Make("iconqox-plugin-aaaaaa.so", true);
  // Mapped already, the file is loaded from a copy.
  const std::string plugin = testsupport::FixturePluginPath("Probe");
  void* held = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(held, nullptr) << dlerror();
  const host::LoadResult loaded = host().Load(plugin);
  EXPECT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(host().privateCopyPath().rfind(folder_.path() + "/iconqox-plugin-", 0), 0u)
      << host().privateCopyPath();
  EXPECT_EQ(folder_.Names(), std::set<std::string>{});
  dlclose(held);

  RestartHost(host::Config(), "");
  const std::string text = folder_.Make("text.so", false);
  EXPECT_FALSE(host().Load(text).ok);
  EXPECT_EQ(folder_.Names(), std::set<std::string>{"text.so"}) << "a refused copy stays";
}

}  // namespace
