// iconqox copy, paste, system-icon and register: the clipboard between two runs, and the
// system's icon for a type and creator before and after an icon file is registered for them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>

#include "tests/support/HostTest.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using host::Rgba;
using testing::HasSubstr;
using testsupport::RunIconqox;
using testsupport::ToolRun;

// A clipboard of the test's own, so that runs side by side and the user's clipboard are left
// alone.
class IconqoxSystem : public testing::Test {
 protected:
  // The runs find the clipboard folder through the environment; the last argument, 1, replaces a
  // value that is already set. scratch_ is a member, so its folder exists before this is called.
  void SetUp() override { ASSERT_EQ(setenv("ICON_SCRAP_DIR", scratch_.Path("scrap").c_str(), 1), 0); }
  // Runs before scratch_ is destroyed, so a later test in the same process does not inherit the
  // path of a removed folder.
  void TearDown() override { unsetenv("ICON_SCRAP_DIR"); }
  const std::string sample_ = std::string(ICON_SOURCE_DIR) + "/samples/sample.icns";
  tooltest::ScratchFolder scratch_;
};

TEST_F(IconqoxSystem, CopyInOneRunAndPasteInAnotherGiveTheSameBytes) {
  const std::string pasted = scratch_.Path("pasted.icns");
  // Must come before the copy: the clipboard outlives a run, so it is empty only until the first
  // copy succeeds.
  ToolRun empty = RunIconqox({"paste", pasted});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.errLines(), 1) << empty.err;
  EXPECT_THAT(empty.err, HasSubstr("holds no icon family"));
  EXPECT_FALSE(tooltest::FileExists(pasted));

  ToolRun copied = RunIconqox({"copy", sample_});
  ASSERT_EQ(copied.status, 0) << copied.err;
  ToolRun paste = RunIconqox({"paste", pasted});
  ASSERT_EQ(paste.status, 0) << paste.err;
  const std::string original = tooltest::ReadFileBytes(sample_);
  // Two failed reads would both give empty strings and compare equal below; this rules that out.
  EXPECT_FALSE(original.empty());
  // Comparing inside EXPECT_TRUE keeps the raw icon bytes out of the failure message, which
  // EXPECT_EQ would print.
  EXPECT_TRUE(tooltest::ReadFileBytes(pasted) == original) << "pasted bytes differ";

  const std::string text = scratch_.Path("text.icns");
  tooltest::WriteFileBytes(text, "no icon family");
  // The first three fail on their input. The last has a family to paste by now and fails because
  // its target folder does not exist.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"copy", text}, {"copy", scratch_.Path("missing.icns")}, {"copy", scratch_.path()},
           {"paste", scratch_.Path("no/such/folder.icns")}}) {
    ToolRun run = RunIconqox(bad);
    EXPECT_EQ(run.status, 1) << bad[1];
    EXPECT_EQ(run.errLines(), 1) << run.err;
  }
  // A bad copy leaves the clipboard as it was.
  ASSERT_EQ(RunIconqox({"paste", scratch_.Path("again.icns")}).status, 0);
  EXPECT_TRUE(tooltest::ReadFileBytes(scratch_.Path("again.icns")) == original);
}

// Pixels that are mostly opaque in both and of near colour: the same icon drawn twice.
int NearPixels(const tooltest::PngPixels& a, const tooltest::PngPixels& b) {
  int near = 0;
  // Pixels are paired by index, so the count means something only for pictures of equal width; the
  // loop stops at the shorter one.
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
    const Rgba p = a.pixels[i], q = b.pixels[i];
    // Both limits are strict: alpha 201 counts and 200 does not, and a channel may differ by 23
    // but not by 24.
    if (p.a > 200 && q.a > 200 && std::abs(p.r - q.r) < 24 && std::abs(p.g - q.g) < 24 &&
        std::abs(p.b - q.b) < 24) {
      ++near;
    }
  }
  return near;
}

TEST_F(IconqoxSystem, RegisterThenSystemIconDrawsTheRegisteredFamily) {
  const std::string before = scratch_.Path("before.png"), registered = scratch_.Path("reg.png");
  const std::string own = scratch_.Path("own");
  // Drawn before the register run, so that it shows what the system gives for a type and creator
  // not yet registered here.
  ToolRun generic = RunIconqox({"system-icon", "--type", "QOXt", "--creator", "QOXa", "64", before});
  ASSERT_EQ(generic.status, 0) << generic.err;
  ToolRun reg = RunIconqox({"register", sample_, "QOXa", "QOXt", "64", registered});
  ASSERT_EQ(reg.status, 0) << reg.err;
  // Draws the sample directly at the same width, as the reference that both system icons are
  // compared with.
  ASSERT_EQ(RunIconqox({"convert", sample_, "--width", "64", "--out", own}).status, 0);
  const tooltest::PngPixels sample = tooltest::ReadPng(own + "/sample-64.png");
  const tooltest::PngPixels drawn = tooltest::ReadPng(registered);
  const tooltest::PngPixels plain = tooltest::ReadPng(before);
  ASSERT_EQ(drawn.width, 64);
  ASSERT_EQ(plain.width, 64);
  // Compared with itself each colour difference is 0, so this is the number of sample pixels with
  // alpha above 200. It must exceed 2048 of the 4096, or the two ratios below would rest on too
  // few pixels.
  const int opaque = NearPixels(sample, sample);
  ASSERT_GT(opaque, 64 * 64 / 2);
  // With 3000 opaque pixels, for example, the registered icon needs more than 2700 near ones and
  // the generic icon must stay below 750.
  EXPECT_GT(NearPixels(drawn, sample), opaque * 9 / 10) << "the registered icon is not the sample";
  EXPECT_LT(NearPixels(plain, sample), opaque / 4) << "the generic icon looks like the sample";

  ToolRun named = RunIconqox({"system-icon", "--type", "TEXT", "--creator", "ttxt", "--extension",
                              "txt", "--mime", "text/plain", "32", scratch_.Path("text.png")});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(tooltest::ReadPng(scratch_.Path("text.png")).width, 32);

  // One fault each: a five-letter type, no creator, size 0, an extra option, a three-letter
  // creator, and no type. These are command line errors and give status 2.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"system-icon", "--type", "TEXTS", "--creator", "ttxt", "32", before},
           {"system-icon", "--type", "TEXT", "32", before},
           {"system-icon", "--type", "TEXT", "--creator", "ttxt", "0", before},
           {"system-icon", "--type", "TEXT", "--creator", "ttxt", "32", before, "--x"},
           {"register", sample_, "QOX", "QOXt"},
           {"register", sample_, "QOXa"}}) {
    ToolRun run = RunIconqox(bad);
    EXPECT_EQ(run.status, 2) << bad[0] << " " << bad[2];
    EXPECT_EQ(run.errLines(), 1) << run.err;
  }
  // The arguments are well formed here and only the file is unusable, so the status is 1, not 2.
  ToolRun notFamily = RunIconqox({"register", scratch_.path(), "QOXa", "QOXt"});
  EXPECT_EQ(notFamily.status, 1);
  EXPECT_EQ(notFamily.errLines(), 1) << notFamily.err;
}

}  // namespace
