// iconqox set-icon, remove-icon and finder-update as a user runs them; the sidecars they write
// read by independent readers of the format; and set-icon killed at random moments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "CustomIcons.h"
#include "platform/resources/ResourceFork.h"
#include "testkit/IconFamilyBuilder.h"
#include "tests/platform/appledouble/ForkFixtures.h"
#include "tests/support/ToolRun.h"

namespace {

using forktest::Bytes;
using testsupport::RunIconqox;

// An icon family file with one element of that many payload bytes, all of one value.
std::string WriteFamilyFile(const forktest::ForkFolder& dir, const std::string& name,
                            size_t payload, uint8_t value) {
  const Bytes family = icnstest::Family({{FourCC("ic08"), Bytes(payload, value)}});
  forktest::WriteBytes(dir.Path(name), family);
  return dir.Path(name);
}

// The custom icon family in the file's sidecar, read with the format's own rules; empty when
// the sidecar or its fork does not parse or holds no 'icns' -16455.
Bytes IconInSidecar(const std::string& sidecarPath, bool* parses) {
  const Bytes raw = forktest::ReadBytes(sidecarPath);
  platform::appledouble::Sidecar sidecar;
  platform::resources::ResourceFork fork;
  *parses = false;
  if (!platform::appledouble::ParseSidecar(raw.data(), raw.size(), &sidecar)) return {};
  const auto* entry = sidecar.Find(platform::appledouble::kResourceForkEntry);
  if (!entry || !platform::resources::ParseResourceFork(entry->bytes.data(), entry->bytes.size(),
                                                        &fork))
    return {};
  *parses = true;
  for (const auto& r : fork.resources)
    if (r.type == FourCC("icns") && r.id == kCustomIconResource) return r.data;
  return {};
}

TEST(IconqoxCustomIcon, SetRemoveAndUpdatePrintTheStatusAndExitByIt) {
  forktest::ForkFolder dir;
  const std::string icns = WriteFamilyFile(dir, "icon.icns", 64, 1);
  const std::string file = dir.Path("file.txt");

  testsupport::ToolRun run = RunIconqox({"set-icon", file, icns, "--compat", "--finder"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "set-icon: status 0\nFinder received fndr/fupd for " + file + "\n");
  IconFamilyHandle family = nullptr;
  ASSERT_EQ(platform::CopyCustomIconFamily(file.c_str(), &family), noErr);
  EXPECT_EQ(Bytes(*family, *family + GetHandleSize(family)), forktest::ReadBytes(icns));
  DisposeHandle(family);

  run = RunIconqox({"finder-update", file});  // no Finder in the tool's process
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "finder-update: status -600\n");
  run = RunIconqox({"remove-icon", file, "--finder"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(platform::CopyCustomIconFamily(file.c_str(), &family), resNotFound);
  run = RunIconqox({"remove-icon", file});  // an empty fork: no resource file to open
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "remove-icon: status -20\n");

  run = RunIconqox({"set-icon", file, dir.Path("missing.icns")});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("missing.icns"), std::string::npos) << run.err;
  EXPECT_EQ(RunIconqox({"set-icon", file}).status, 2);
  EXPECT_EQ(RunIconqox({"finder-update"}).status, 2);
}

// A full disk as the size limit makes it (the limit's signal ignored, so writes fail with an
// error as on a full volume): set-icon gives dskFulErr and the old sidecar stays whole.
TEST(IconqoxCustomIcon, AFullDiskGivesItsStatusAndKeepsTheOldSidecar) {
  forktest::ForkFolder dir;
  const std::string file = dir.Path("file.txt");
  ASSERT_EQ(RunIconqox({"set-icon", file, WriteFamilyFile(dir, "small.icns", 1000, 1)}).status, 0);
  const Bytes before = forktest::ReadBytes(dir.SidecarOf("file.txt"));
  // Room for the host's private copy of the plug-in, not for the family.
  struct stat plugin;
  ASSERT_EQ(::stat(ICON_PLUGIN_PATH, &plugin), 0);
  const long limitKiB = long(plugin.st_size / 1024) + 64;
  const std::string big = WriteFamilyFile(dir, "big.icns", size_t(limitKiB + 512) * 1024, 2);
  const std::string tool = std::string(ICON_FIXTURE_DIR) + "/../bin/iconqox";
  const std::string command = "trap '' XFSZ; ulimit -f " + std::to_string(limitKiB) + "; exec '" +
                              tool + "' set-icon '" + file + "' '" + big + "'";
  std::string out;
  if (FILE* pipe = popen(("bash -c \"" + command + "\" 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 1);
  }
  EXPECT_EQ(out, "set-icon: status -34\n");
  EXPECT_EQ(forktest::ReadBytes(dir.SidecarOf("file.txt")), before);
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

bool Installed(const std::string& check) {
  return std::system((check + " >/dev/null 2>&1").c_str()) == 0;
}

// file(1), fontTools' resource reader and unar's lsar read what set-icon wrote: the flag, the
// fork and its 'icns' resource; a sidecar in the platform's layout keeps its extended attribute.
TEST(IconqoxCustomIcon, IndependentReadersSeeTheCustomIcon) {
  const bool file = Installed("file --version"), lsar = Installed("lsar --version");
  const bool fontTools = Installed("/usr/bin/python3 -c 'import fontTools.misc.macRes'");
  if (!file && !lsar && !fontTools) GTEST_SKIP() << "none of file, lsar, fontTools installed";
  forktest::ForkFolder dir;
  const std::string icns = WriteFamilyFile(dir, "icon.icns", 5000, 3);
  ASSERT_EQ(RunIconqox({"set-icon", dir.Path("file.txt"), icns}).status, 0);
  const std::string sidecar = dir.SidecarOf("file.txt");
  const Bytes fork = forktest::RawEntry(forktest::ReadBytes(sidecar), 2);
  forktest::WriteBytes(dir.Path("fork.rsrc"), fork);

  if (file) {
    EXPECT_NE(Shell("file -b '" + sidecar + "'").find("AppleDouble"), std::string::npos);
    const std::string described = Shell("file -b '" + dir.Path("fork.rsrc") + "'");
    EXPECT_NE(described.find("resource fork"), std::string::npos) << described;
    EXPECT_NE(described.find("'icns' * 1 resource"), std::string::npos) << described;
  }
  if (fontTools) {
    const std::string listed = Shell(
        "/usr/bin/python3 -c 'import sys; from fontTools.misc.macRes import ResourceReader as R; "
        "r = R(open(sys.argv[1], \"rb\")); "
        "print(*[(t, x.id, len(x.data)) for t in r.keys() for x in r[t]])' '" +
        dir.Path("fork.rsrc") + "'");
    EXPECT_EQ(listed, "('icns', -16455, " + std::to_string(forktest::ReadBytes(icns).size()) +
                          ")\n");
  }
  if (lsar) {
    const std::string listed = Shell("lsar -L '" + sidecar + "'");
    EXPECT_NE(listed.find("Mac OS Finder flags:       0x0400"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Is a Mac OS resource fork: Yes"), std::string::npos) << listed;
    EXPECT_NE(listed.find("(" + std::to_string(fork.size()) + " bytes)"), std::string::npos)
        << listed;

    // The platform's layout with an attribute: rewritten, the attribute is still there.
    dir.AddFile("kept.txt");
    forktest::WriteBytes(dir.SidecarOf("kept.txt"), forktest::PlatformSidecarWithAttribute({}));
    ASSERT_EQ(RunIconqox({"set-icon", dir.Path("kept.txt"), icns}).status, 0);
    const std::string kept = Shell("lsar -L '" + dir.SidecarOf("kept.txt") + "'");
    EXPECT_NE(kept.find("org.example.note"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Mac OS Finder flags:       0x0400"), std::string::npos) << kept;
  }
}

pid_t StartIconqox(const std::vector<std::string>& args) {
  const std::string tool = std::string(ICON_FIXTURE_DIR) + "/../bin/iconqox";
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1), ::dup2(null, 2);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

// A crash at any moment leaves the old fork or the new one: set-icon is killed at random
// moments while it replaces one large family with another.
TEST(IconqoxCustomIcon, KilledAtRandomMomentsTheSidecarHoldsTheOldOrTheNewFork) {
  forktest::ForkFolder dir;
  const std::string file = dir.Path("file.txt");
  const std::string a = WriteFamilyFile(dir, "a.icns", 400 * 1024, 0xAA);
  const std::string b = WriteFamilyFile(dir, "b.icns", 300 * 1024, 0xBB);
  const Bytes bytesA = forktest::ReadBytes(a), bytesB = forktest::ReadBytes(b);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunIconqox({"set-icon", file, a}).status, 0);
  const long fullRun = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start).count());
  const unsigned seed = unsigned(fullRun);
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(0, fullRun + fullRun / 4);
  int signalled = 0, changed = 0;
  Bytes previous = bytesA;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const pid_t child = StartIconqox({"set-icon", file, round % 2 ? a : b});
    ASSERT_GT(child, 0);
    const long wait = delay(random);
    timespec pause{wait / 1000000, (wait % 1000000) * 1000};
    ::nanosleep(&pause, nullptr);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    signalled += WIFSIGNALED(status);
    bool parses = false;
    const Bytes icon = IconInSidecar(dir.SidecarOf("file.txt"), &parses);
    ASSERT_TRUE(parses);
    ASSERT_TRUE(icon == bytesA || icon == bytesB) << "a fork of neither family";
    changed += icon != previous;
    previous = icon;
  }
  EXPECT_GT(signalled, 0);
  std::printf("killed %d of 30 runs; the fork changed %d times\n", signalled, changed);
  // What the kills left behind does not stand in the way of the next change.
  ASSERT_EQ(RunIconqox({"set-icon", file, previous == bytesA ? b : a}).status, 0);
  bool parses = false;
  EXPECT_EQ(IconInSidecar(dir.SidecarOf("file.txt"), &parses),
            previous == bytesA ? bytesB : bytesA);
}

}  // namespace
