// iconqox set-icon, remove-icon, finder-update and file-icon over many paths: each path done
// as its one-path form does it, a bad path reported on one line with the rest still done; and
// the progress line of every command that works over many files, on a real terminal (a
// pseudo-terminal) and not when standard error is no terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "CustomIcons.h"
#include "MemoryManager.h"
#include "testkit/IconFamilyBuilder.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testsupport::RunIconqox;
using testsupport::ToolRun;

// An icon file of one 'ic08' element of that many bytes, all of one value.
std::string WriteFamily(const tooltest::ScratchFolder& folder, const std::string& name,
                        uint8_t value) {
  const std::vector<uint8_t> bytes =
      icnstest::Family({{FourCC("ic08"), std::vector<uint8_t>(300, value)}});
  tooltest::WriteFileBytes(folder.Path(name), std::string(bytes.begin(), bytes.end()));
  return folder.Path(name);
}

// The custom icon family of the file, as bytes; empty when it has none.
std::string CustomIconOf(const std::string& path) {
  IconFamilyHandle family = nullptr;
  if (platform::CopyCustomIconFamily(path.c_str(), &family) != noErr) return "";
  std::string bytes(*reinterpret_cast<Handle>(family), size_t(GetHandleSize(family)));
  DisposeHandle(family);
  return bytes;
}

TEST(IconqoxPathBatch, CustomIconCommandsDoEveryPathAndReportTheBadOnes) {
  tooltest::ScratchFolder scratch;
  const std::string icns = WriteFamily(scratch, "icon.icns", 7);
  const std::string a = scratch.Path("a.txt"), b = scratch.Path("b.txt");
  const std::string missing = scratch.Path("missing.txt");
  tooltest::WriteFileBytes(a, "a");
  tooltest::WriteFileBytes(b, "b");

  ToolRun set = RunIconqox({"set-icon", a, missing, b, icns, "--finder"});
  EXPECT_EQ(set.status, 1);
  EXPECT_EQ(set.out, "set-icon " + a + ": status 0\nFinder received fndr/fupd for " + a +
                         "\nset-icon " + b + ": status 0\nFinder received fndr/fupd for " + b +
                         "\n");
  EXPECT_EQ(set.err, "iconqox set-icon: no such file or folder: " + missing + "\n");
  const std::string family = tooltest::ReadFileBytes(icns);
  EXPECT_EQ(CustomIconOf(a), family);
  EXPECT_EQ(CustomIconOf(b), family);
  EXPECT_FALSE(tooltest::FileExists(missing));

  // A path the method fails for is named with its status on standard error too.
  ToolRun update = RunIconqox({"finder-update", a, b});
  EXPECT_EQ(update.status, 1);
  EXPECT_EQ(update.out, "finder-update " + a + ": status -600\nfinder-update " + b +
                            ": status -600\n");
  EXPECT_EQ(update.errLines(), 2) << update.err;
  EXPECT_THAT(update.err, HasSubstr(b + ": FinderUpdateQOX gave status -600"));

  ToolRun removed = RunIconqox({"remove-icon", a, b, "--finder"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(CustomIconOf(a), "");
  EXPECT_EQ(CustomIconOf(b), "");

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"set-icon", icns}, {"remove-icon"}, {"finder-update", a, "--all"}}) {
    ToolRun r = RunIconqox(bad);
    EXPECT_EQ(r.status, 2) << bad[0];
    EXPECT_EQ(r.errLines(), 1) << r.err;
  }
}

TEST(IconqoxPathBatch, FileIconSavesEveryPathAtEveryWidthIntoAFolder) {
  tooltest::ScratchFolder scratch;
  const std::string icns = WriteFamily(scratch, "icon.icns", 7);
  const std::string a = scratch.Path("a.txt");
  tooltest::WriteFileBytes(a, "a");
  ASSERT_EQ(RunIconqox({"set-icon", a, icns}).status, 0);
  ASSERT_EQ(::mkdir(scratch.Path("sub").c_str(), 0700), 0);
  const std::string twin = scratch.Path("sub/a.txt");  // a second item of the same name
  tooltest::WriteFileBytes(twin, "a");
  const std::string folder = scratch.Path("sub/");
  const std::string out = scratch.Path("out");

  ToolRun run = RunIconqox({"file-icon", a, scratch.Path("gone"), folder, twin, "--width", "16,32",
                            "--what", "mask", "--out", out});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errLines(), 2) << run.err;
  EXPECT_THAT(run.err, HasSubstr("no such file or folder: " + scratch.Path("gone")));
  EXPECT_THAT(run.err, HasSubstr(twin + ": an earlier item has the name a.txt"));
  EXPECT_THAT(run.out, HasSubstr("wrote " + out + "/sub-mask32.png: IconMaskQOX(32) of " + folder));
  EXPECT_EQ(tooltest::FilesIn(out), 4u) << run.out;

  // Each picture is what the one-path form saves.
  for (const char* width : {"16", "32"}) {
    const std::string single = scratch.Path(std::string("single") + width + ".png");
    ToolRun one = RunIconqox({"file-icon", a, width, single, "--what", "mask"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(tooltest::ReadFileBytes(out + "/a.txt-mask" + width + ".png"),
              tooltest::ReadFileBytes(single)) << width;
  }

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"file-icon", a, "--out", out},
           {"file-icon", a, "--width", "16,0", "--out", out},
           {"file-icon", "--width", "16", "--out", out},
           {"file-icon", a, "32", scratch.Path("x.png"), "--width", "16"}}) {
    ToolRun r = RunIconqox(bad);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.errLines(), 1) << r.err;
  }
  ToolRun blocked = RunIconqox({"file-icon", a, "--width", "16", "--out", a + "/in"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.errLines(), 1) << blocked.err;
}

// What a program run on a new pseudo-terminal (standard input, output and error all on it)
// writes there, and its exit status; -1 when it did not exit within a minute.
struct TerminalRun {
  int status = -1;
  std::string screen;
};

TerminalRun RunOnTerminal(const std::vector<std::string>& argv) {
  TerminalRun run;
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  if (child == 0) {
    ::execv(words[0], words.data());
    ::_exit(127);
  }
  char buffer[4096];
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 60000) <= 0) {
      ::kill(child, SIGKILL);
      break;
    }
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child and its descendants closed the terminal
    run.screen.append(buffer, size_t(got));
  }
  ::close(terminal);
  int status = 0;
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

TEST(IconqoxProgress, ShowsOnATerminalOnlyAndIsClearedBeforeEachReport) {
  tooltest::ScratchFolder scratch;
  const std::string tool = std::string(ICON_FIXTURE_DIR) + "/../bin/iconqox";
  const std::string one = WriteFamily(scratch, "one.icns", 1);
  const std::string two = WriteFamily(scratch, "two.icns", 2);
  const std::string bad = scratch.Path("bad.icns");
  tooltest::WriteFileBytes(bad, "no icon family");
  const std::string file = scratch.Path("file.txt");
  tooltest::WriteFileBytes(file, "x");
  const struct {
    const char* command;
    std::vector<std::string> args;  // after the command: three paths, the last one bad
  } cases[] = {
      {"info", {one, two, bad}},
      {"convert", {one, two, bad, "--width", "16", "--out", scratch.Path("convert")}},
      {"sheet", {one, two, bad, "--out", scratch.Path("sheet")}},
      {"set-icon", {file, file, scratch.Path("gone"), one}},
      {"file-icon", {file, scratch.path(), scratch.Path("gone"), "--width", "16", "--out",
                     scratch.Path("file-icon")}},
      {"finder-update", {file, file, scratch.Path("gone"), "--finder"}},
      {"remove-icon", {file, file, scratch.Path("gone"), "--finder"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> argv = {tool, c.command};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const TerminalRun shown = RunOnTerminal(argv);
    EXPECT_EQ(shown.status, 1) << shown.screen;
    const std::string prefix = std::string("\r\033[Kiconqox ") + c.command + ": ";
    EXPECT_THAT(shown.screen, HasSubstr(prefix + "1/3 ")) << shown.screen;
    const size_t last = shown.screen.rfind(prefix + "3/3 ");
    ASSERT_NE(last, std::string::npos) << shown.screen;
    EXPECT_NE(shown.screen.find("\r\033[K", last + prefix.size()), std::string::npos)
        << "the last progress line is left standing: " << shown.screen;
    // The error for the bad path starts where the progress line was cleared.
    bool errorOnItsOwn = false;
    for (size_t at = shown.screen.find(prefix); at != std::string::npos;
         at = shown.screen.find(prefix, at + 1)) {
      const std::string rest = shown.screen.substr(at + prefix.size());
      const std::string line = rest.substr(0, rest.find_first_of("\r\n"));
      const bool progress = line.size() > 4 && line[0] >= '1' && line[0] <= '3' &&
                            line.compare(1, 3, "/3 ") == 0;
      if (!progress && (line.find("bad.icns") != std::string::npos ||
                        line.find("gone") != std::string::npos)) {
        errorOnItsOwn = true;
      }
    }
    EXPECT_TRUE(errorOnItsOwn) << shown.screen;

    // With standard error a file, neither the file nor the terminal get a progress line.
    const std::string errors = scratch.Path("errors.txt");
    std::string command = "exec";
    for (const std::string& word : argv) command += " '" + word + "'";
    const TerminalRun hidden = RunOnTerminal({"/bin/sh", "-c", command + " 2>'" + errors + "'"});
    EXPECT_EQ(hidden.status, 1);
    const std::string logged = tooltest::ReadFileBytes(errors);
    EXPECT_EQ(logged.find('\r'), std::string::npos) << logged;
    EXPECT_THAT(logged, testing::MatchesRegex("(iconqox [a-z-]+: [^\n]*\n)+")) << logged;
    EXPECT_THAT(logged, testing::ContainsRegex("bad\\.icns|gone"));
    EXPECT_EQ(hidden.screen.find("1/3"), std::string::npos) << hidden.screen;
  }
  // One path shows no progress line even on a terminal.
  const TerminalRun single = RunOnTerminal({tool, "info", one});
  EXPECT_EQ(single.status, 0);
  EXPECT_EQ(single.screen.find("\033[K"), std::string::npos) << single.screen;
}

}  // namespace
