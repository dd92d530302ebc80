// Every iconqox command given what it cannot use: a missing file, a folder, a pipe (which
// would keep a reader waiting), a file that is no icon family, a family cut short or whose
// header or element claims more than the file holds, a PNG that is not square or no PNG, an
// output path that cannot be written, an unknown option. Each gives one line naming what it
// could not use, a non-zero exit (no crash: the tool exits by itself) and leaves no output
// file behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/pictures/Picture.h"
#include "tests/support/HostTest.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using testing::HasSubstr;
using testsupport::RunIconqox;
using testsupport::ToolRun;

const char* const kCommands[] = {"describe", "render", "members", "make", "info",
                                 "convert", "copy", "paste", "system-icon", "register",
                                 "sheet", "set-icon", "remove-icon", "finder-update",
                                 "file-icon"};

// Regular files anywhere under the folder (none when it is absent).
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ignored);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file()) files.push_back(it->path().string());
  }
  return files;
}

// A clipboard of the test's own, so that runs side by side and the user's clipboard are left
// alone.
class IconqoxBadInput : public tooltest::HostScratchTest {
 protected:
  void SetUp() override {
    tooltest::HostScratchTest::SetUp();
    ASSERT_EQ(setenv("ICON_SCRAP_DIR", scratch_.Path("scrap").c_str(), 1), 0);
    // A family of one raw 'is32'.
    family_ = "icns" + std::string("\0\0\x04\x10", 4) + "is32" + std::string("\0\0\x04\x08", 4) +
              std::string(1024, '\x40');
    tooltest::WriteFileBytes(good_, family_);
    tooltest::WriteFileBytes(target_, "a file to give icons");
  }
  void TearDown() override {
    unsetenv("ICON_SCRAP_DIR");
    testsupport::HostTest::TearDown();
  }

  std::string Png(int32_t width, int32_t height) {
    host::Picture* picture = host::Picture::Create(width, height, false);
    EXPECT_NE(picture, nullptr);
    picture->TakeFromPlugin();
    const std::string path =
        scratch_.Path("p" + std::to_string(width) + "x" + std::to_string(height) + ".png");
    tooltest::SavePng(host::Value::Of(picture), path);
    picture->HostRelease();
    return path;
  }

  // Runs args with "OUT" standing for a fresh empty folder, and holds the run to one line
  // on standard error naming `named`, the exit status wanted, and nothing written.
  void ExpectRefused(std::vector<std::string> args, int status, const std::string& named) {
    const std::string out = scratch_.Path("out" + std::to_string(++runs_));
    std::filesystem::create_directory(out);
    for (std::string& arg : args) {
      if (arg.compare(0, 3, "OUT") == 0) arg = out + arg.substr(3);
    }
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    SCOPED_TRACE("iconqox" + shown);
    ToolRun run = RunIconqox(args);
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr(named));
    EXPECT_EQ(run.err.find("iconqox " + args[0] + ": "), 0u) << run.err;
    EXPECT_THAT(FilesUnder(out), testing::IsEmpty());
  }

  const std::string good_ = scratch_.Path("good.icns");
  const std::string target_ = scratch_.Path("target.txt");
  std::string family_;
  int runs_ = 0;
};

TEST_F(IconqoxBadInput, FilesThatAreNoUsableIconFamily) {
  const std::string notFamily = scratch_.Path("not.icns");
  tooltest::WriteFileBytes(notFamily, "this is text, not an icon family");
  const std::string truncated = scratch_.Path("truncated.icns");
  tooltest::WriteFileBytes(truncated, family_.substr(0, 600));
  std::string claims = family_;
  claims[5] = '\x7f';  // the header gives far more than the file holds
  tooltest::WriteFileBytes(scratch_.Path("claims.icns"), claims);
  std::string element = family_;
  element[13] = '\x7f';  // the element runs past the end
  tooltest::WriteFileBytes(scratch_.Path("element.icns"), element);
  const std::string empty = scratch_.Path("empty.icns");
  tooltest::WriteFileBytes(empty, "");

  const std::vector<std::string> inputs = {
      scratch_.Path("missing.icns"), scratch_.Path("folder.icns"), notFamily, truncated,
      scratch_.Path("claims.icns"), scratch_.Path("element.icns"), empty,
      scratch_.Path("pipe.icns")};
  std::filesystem::create_directory(inputs[1]);
  ASSERT_EQ(::mkfifo(inputs.back().c_str(), 0600), 0) << "a pipe no one writes to";
  const std::vector<std::vector<std::string>> commands = {
      {"info", "IN"},
      {"render", "IN", "--width", "32", "--out", "OUT/x.png"},
      {"members", "IN", "--out", "OUT"},
      {"convert", "IN", "--width", "32", "--out", "OUT"},
      {"sheet", "IN", "OUT/x.png"},
      {"sheet", "IN", "--out", "OUT"},
      {"copy", "IN"},
      {"register", "IN", "QOXc", "QOXt", "32", "OUT/x.png"},
      {"set-icon", target_, "IN"},
  };
  for (const std::string& input : inputs) {
    for (std::vector<std::string> args : commands) {
      for (std::string& arg : args) {
        if (arg == "IN") arg = input;
      }
      if (input == inputs[5]) {
        // A family whose element runs past its end is read up to that element: info names the
        // element, the pictures find no member in it; copy, register and set-icon hand the
        // bytes on as they are, as a script's PutOnScrap, Register and AddCustomIconQOX do.
        if (args[0] == "copy" || args[0] == "register" || args[0] == "set-icon") continue;
        ExpectRefused(args, 1, args[0] == "info" ? "element 'is32' at offset 8" : input);
      } else {
        ExpectRefused(args, 1, input);
      }
    }
  }
  // copy left the clipboard empty.
  ExpectRefused({"paste", "OUT/x.icns"}, 1, "holds no icon family");
}

TEST_F(IconqoxBadInput, PicturesThatAreNotSquareOrNoPng) {
  const std::string text = scratch_.Path("text.png");
  tooltest::WriteFileBytes(text, "not a PNG at all");
  const std::string wide = Png(64, 32), square = Png(32, 32);
  const std::string folder = scratch_.path(), pipe = scratch_.Path("pipe.png");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& png : {text, wide, folder, scratch_.Path("missing.png"), pipe}) {
    const std::string reason = png == wide ? "32" : png;
    ExpectRefused({"make", "--from", png, "--out", "OUT/x.icns"}, 1, reason);
    ExpectRefused({"make", "--image", png, "--mask", square, "--out", "OUT/x.icns"}, 1, reason);
    ExpectRefused({"make", "--image", square, "--mask", png, "--out", "OUT/x.icns"}, 1, reason);
    if (png != wide) {  // a member's setter scales any picture to its size
      ExpectRefused({"make", "--member", "Large32BitData=" + png, "--out", "OUT/x.icns"}, 1,
                    png);
    }
  }
}

TEST_F(IconqoxBadInput, OutputPathsThatCannotBeWritten) {
  // A family with an icon at every width.
  const std::string sample = std::string(ICON_SOURCE_DIR) + "/samples/sample.icns";
  ASSERT_EQ(RunIconqox({"copy", sample}).status, 0);
  const std::string png = Png(32, 32);
  // Under a regular file, and in a folder that is not there: refused whoever runs the test.
  for (const std::string& blocked : {good_ + "/x", scratch_.Path("no/such/x")}) {
    const std::vector<std::vector<std::string>> commands = {
        {"render", sample, "--width", "32", "--out", blocked + ".png"},
        {"members", sample, "--out", blocked},
        {"convert", sample, "--width", "32", "--out", blocked},
        {"sheet", sample, blocked + ".png"},
        {"sheet", sample, "--out", blocked},
        {"make", "--from", png, "--out", blocked + ".icns"},
        {"make", "--image", png, "--mask", png, "--out", blocked + ".icns"},
        {"paste", blocked + ".icns"},
        {"system-icon", "--type", "TEXT", "--creator", "ttxt", "32", blocked + ".png"},
        {"register", sample, "QOXc", "QOXt", "32", blocked + ".png"},
        {"file-icon", target_, "32", blocked + ".png"},
        {"file-icon", target_, "--width", "32", "--out", blocked},
    };
    for (const std::vector<std::string>& args : commands) ExpectRefused(args, 1, blocked);
  }
  // Nothing was written beside the blocked paths either.
  for (const std::string& left : FilesUnder(scratch_.path())) {
    EXPECT_TRUE(left == good_ || left == png || left == target_ ||
                left.find("/scrap/") != std::string::npos)
        << left;
  }
}

// A plug-in that cannot be loaded stops every command that starts a session before it does
// anything, with the command's name and the reason.
TEST_F(IconqoxBadInput, APlugInThatDoesNotLoadStopsEveryCommand) {
  const std::string none = scratch_.Path("none.so"), png = scratch_.Path("in.png");
  tooltest::WriteFileBytes(png, "");
  const std::vector<std::vector<std::string>> runs = {
      {"render", good_, "--width", "16", "--out", "OUT/r.png"},
      {"members", good_, "--out", "OUT"},
      {"make", "--from", png, "--out", "OUT/m.icns"},
      {"info", good_},
      {"convert", good_, "--width", "16", "--out", "OUT"},
      {"copy", good_},
      {"paste", "OUT/p.icns"},
      {"system-icon", "--type", "TEXT", "--creator", "ttxt", "16", "OUT/s.png"},
      {"register", good_, "ABCD", "EFGH"},
      {"sheet", good_, "OUT/s.png"},
      {"sheet", good_, "--out", "OUT/sheets"},
      {"set-icon", target_, good_},
      {"remove-icon", target_},
      {"finder-update", target_},
      {"file-icon", target_, "--width", "16", "--out", "OUT/f.png"},
  };
  for (std::vector<std::string> args : runs) {
    args.insert(args.end(), {"--plugin", none});
    ExpectRefused(args, 1, "cannot read plug-in file " + none);
  }
}

// The README lists every command's synopsis as its --help prints it.
TEST_F(IconqoxBadInput, UnknownOptionsAndTheHelpOfEveryCommand) {
  const std::string readme = tooltest::ReadFileBytes(std::string(ICON_SOURCE_DIR) + "/README.md");
  for (const char* command : kCommands) {
    ExpectRefused({command, "--bogus", "OUT/x"}, 2, "unknown option \"--bogus\"");
    ToolRun help = RunIconqox({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    const std::string prefix = std::string("usage: iconqox ") + command + " ";
    ASSERT_EQ(help.out.compare(0, prefix.size(), prefix), 0) << help.out;
    EXPECT_EQ(help.err, "") << command;
    const std::string synopsis = help.out.substr(7, help.out.find('\n') - 7);
    EXPECT_NE(readme.find("\n" + synopsis + "\n"), std::string::npos)
        << "README lacks: " << synopsis;
  }
  ToolRun unknown = RunIconqox({"rename", good_});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.errLines(), 1) << unknown.err;
  ToolRun all = RunIconqox({"--help"});
  EXPECT_EQ(all.status, 0);
  for (const char* command : kCommands) {
    EXPECT_THAT(all.out, HasSubstr(std::string("iconqox ") + command + " ")) << command;
  }
}

}  // namespace
