// iconqox file-icon: a file's icon as the folderitem methods give it, saved as PNG, and a
// one-line reason for a path that does not exist or arguments it cannot use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "IconServices.h"
#include "testkit/FamilyBuilding.h"
#include "tests/support/HostTest.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using host::Rgba;
using testing::HasSubstr;
using testsupport::PutMember;
using testsupport::RunIconqox;
using testsupport::ToolRun;

// Runs the tool on a document with a half-clear custom icon and on the scratch folder itself, then
// checks the exit status, the printed text and the pixels of the PNG it wrote. The custom icon is
// put in place by a first run of set-icon, so the picture test depends on that command too. The
// failure test separates status 1, for a path that is not there, from status 2, for arguments that
// cannot be used.
class IconqoxFileIcon : public tooltest::HostScratchTest {
 protected:
  // A file whose custom icon is green, clear on the left half and opaque on the right, as an
  // alpha member and as a 24-bit member with its mask.
  std::string FileWithCustomIcon() {
    host::Value family = testsupport::NewFamily(host());
    Handle handle = testsupport::FamilyHandle(host(), family);
    testsupport::MemberBytes argb, mask;
    for (int i = 0; i < 32 * 32; ++i) {
      // i % 32 is the column, so columns 0 to 15 are clear and 16 to 31 opaque; the tests sample
      // columns 3 and 24.
      const uint8_t alpha = i % 32 < 16 ? 0 : 255;
      // Each pixel is alpha, red, green, blue, and the green is stored under the clear pixels too.
      argb.insert(argb.end(), {alpha, 16, 200, 16});
      mask.push_back(alpha);
    }
    EXPECT_EQ(noErr, PutMember(handle, kIcon32PixelARGBData, argb));
    EXPECT_EQ(noErr, PutMember(handle, kLarge32BitData,
                               testsupport::UniformPixels32(32, 0, 16, 200, 16)));
    EXPECT_EQ(noErr, PutMember(handle, kLarge8BitMask, mask));
    const std::string icns = scratch_.Path("half.icns");
    tooltest::WriteFamilyFile(host(), family, icns);
    const std::string file = scratch_.Path("document");
    tooltest::WriteFileBytes(file, "x");
    ToolRun set = RunIconqox({"set-icon", file, icns});
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; a failed set-icon
    // is recorded and the test still goes on.
    EXPECT_EQ(set.status, 0) << set.err;
    return file;
  }

};

TEST_F(IconqoxFileIcon, SavesWhatEachMethodGives) {
  const std::string file = FileWithCustomIcon();
  const struct {
    const char* what;  // nullptr: the default
    const char* call;
    Rgba left, right;
  } cases[] = {
      {nullptr, "IconQOX(32)", {16, 200, 16, 0}, {16, 200, 16, 255}},
      {"icon", "IconQOX(32)", {16, 200, 16, 0}, {16, 200, 16, 255}},
      {"mask", "IconMaskQOX(32)", {255, 255, 255, 255}, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    const std::string png = scratch_.Path("out.png");
    std::vector<std::string> args = {"file-icon", file, "32", png};
    // The row without a name leaves the option out, so it proves that the default equals "icon".
    if (c.what) args.insert(args.end(), {"--what", c.what});
    ToolRun run = RunIconqox(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote " + png + ": " + c.call + " of " + file + ", 32 x 32\n");
    const tooltest::PngPixels picture = tooltest::ReadPng(png);
    ASSERT_EQ(picture.width, 32);
    EXPECT_EQ(picture.At(24, 5), c.right) << c.call;
    EXPECT_EQ(picture.At(3, 5).a, c.left.a) << c.call;
    // Under a clear pixel only the alpha counts, so the left half is compared in full just for the
    // mask, where clear shows as opaque white.
    if (c.left.a != 0) {
      EXPECT_EQ(picture.At(3, 5), c.left) << c.call;
    }
  }
  // The image alone is opaque everywhere.
  const std::string png = scratch_.Path("image.png");
  // The family holds only 32-pixel members, so this green comes from scaling; column 40 of 48
  // falls in column 26 of 32, in the opaque half.
  ToolRun image = RunIconqox({"file-icon", file, "48", png, "--what", "image"});
  ASSERT_EQ(image.status, 0) << image.err;
  const tooltest::PngPixels picture = tooltest::ReadPng(png);
  ASSERT_EQ(picture.width, 48);
  EXPECT_EQ(picture.At(40, 40).a, 255);
  EXPECT_EQ(picture.At(40, 40).g, 200);

  // Writes over the 48-pixel image, so a width of 128 also shows that the file was replaced.
  ToolRun folder = RunIconqox({"file-icon", scratch_.path(), "128", png});
  EXPECT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(tooltest::ReadPng(png).width, 128);
}

TEST_F(IconqoxFileIcon, FailsWithOneLineReasons) {
  const std::string png = scratch_.Path("out.png");
  const std::string missing = scratch_.Path("not there");
  ToolRun absent = RunIconqox({"file-icon", missing, "32", png});
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.errLines(), 1);
  EXPECT_THAT(absent.err, HasSubstr(missing));
  // Has to come before the console runs, which create this same file.
  EXPECT_FALSE(tooltest::FileExists(png));

  // Console pictures give AppKit no bitmap context for colours; Icon Services serves instead.
  ToolRun console = RunIconqox({"file-icon", scratch_.path(), "32", png, "--kind", "console"});
  EXPECT_EQ(console.status, 0) << console.err;
  EXPECT_EQ(tooltest::ReadPng(png).width, 32);
  ToolRun consoleMask =
      RunIconqox({"file-icon", scratch_.path(), "32", png, "--kind", "console", "--what", "mask"});
  EXPECT_EQ(consoleMask.status, 0) << consoleMask.err;
  unlink(png.c_str());

  // The first element names its type so that the braced list has one to deduce; the rows are a
  // missing size and output, a zero size, a size that is no number and an unknown picture name.
  for (std::vector<std::string> args : {std::vector<std::string>{"file-icon", scratch_.path()},
                                        {"file-icon", scratch_.path(), "0", png},
                                        {"file-icon", scratch_.path(), "wide", png},
                                        {"file-icon", scratch_.path(), "32", png, "--what", "all"}}) {
    ToolRun bad = RunIconqox(args);
    EXPECT_EQ(bad.status, 2) << bad.err;
    EXPECT_EQ(bad.errLines(), 1) << bad.err;
  }
}

}  // namespace
