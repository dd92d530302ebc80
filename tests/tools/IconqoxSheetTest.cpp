// iconqox sheet: every member in one PNG, masked on a checkerboard with its mask beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IconServices.h"
#include "testkit/FamilyBuilding.h"
#include "testkit/TestData.h"
#include "tests/support/HostTest.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using host::Rgba;
using testing::HasSubstr;
using testsupport::PutMember;
using testsupport::RunIconqox;
using testsupport::ToolRun;

class IconqoxSheet : public tooltest::HostScratchTest {};

// One 16-pixel member, red, clear on its left half: the first tile sits 8 pixels in from the
// top left, its mask 8 pixels after the widest picture.
TEST_F(IconqoxSheet, DrawsTheMemberMaskedWithItsMaskBeside) {
  host::Value family = testsupport::NewFamily(host());
  Handle handle = testsupport::FamilyHandle(host(), family);
  // The colour is the same in all 256 pixels, so a difference between the halves on the sheet can
  // come only from the mask.
  ASSERT_EQ(noErr, PutMember(handle, kSmall32BitData, testsupport::UniformPixels32(16, 0, 220, 10, 10)));
  testsupport::MemberBytes mask(16 * 16);
  // i % 16 is the column: i = 23 is column 7 of the second row and gets 0 (clear), i = 24 is
  // column 8 and gets 255 (opaque).
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = i % 16 < 8 ? 0 : 255;
  ASSERT_EQ(noErr, PutMember(handle, kSmall8BitMask, mask));
  const std::string file = scratch_.Path("red.icns");
  tooltest::WriteFamilyFile(host(), family, file);

  const std::string png = scratch_.Path("sheet.png");
  ToolRun run = RunIconqox({"sheet", file, png});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("1 picture of"));  // the 8-bit mask is shown beside its image
  const tooltest::PngPixels sheet = tooltest::ReadPng(png);
  ASSERT_FALSE(sheet.empty());
  // Member pixel (12, 3), offset by the 8-pixel margin; column 12 lies in the opaque half, so the
  // red must arrive unchanged.
  EXPECT_EQ(sheet.At(8 + 12, 8 + 3), (Rgba{220, 10, 10, 255})) << "opaque half";
  EXPECT_EQ(sheet.At(8 + 2, 8 + 2), (Rgba{255, 255, 255, 255})) << "clear half: light square";
  // Same clear column as the point above but 8 rows lower, where the checkerboard has changed to
  // its other shade.
  EXPECT_EQ(sheet.At(8 + 2, 8 + 10), (Rgba{200, 200, 200, 255})) << "clear half: dark square";
  // Margin 8, picture 16 and gap 8 put the left edge of the mask at x = 32.
  const int32_t maskX = 8 + 16 + 8;
  EXPECT_EQ(sheet.At(maskX + 2, 8 + 2), (Rgba{255, 255, 255, 255})) << "mask: clear is white";
  EXPECT_EQ(sheet.At(maskX + 12, 8 + 2), (Rgba{0, 0, 0, 255})) << "mask: opaque is black";
  // Counts dark pixels to the right of the mask, from x = 32 + 16 + 8 = 56 to the sheet's edge, in
  // the tile's top 14 rows. Starting past the mask keeps its black half out of the count.
  int ink = 0;
  for (int32_t y = 8; y < 8 + 14; ++y) {
    for (int32_t x = maskX + 16 + 8; x < sheet.width; ++x) ink += sheet.At(x, y).r < 50;
  }
  EXPECT_GT(ink, 100) << "no label drawn";
}

TEST_F(IconqoxSheet, RealFilesGiveOnePngHoldingEveryMember) {
  if (tooltest::SharedIcns("modern_iconutil_squeak.icns").empty()) {
    GTEST_SKIP() << testsupport::SharedDataMissing("icns/modern_iconutil_squeak.icns");
  }
  struct Case {
    const char* file;
    const char* pictures;
    int32_t sides;  // the members' heights added up
  } cases[] = {
      {"modern_iconutil_squeak.icns", "10 pictures", 16 + 32 + 128 + 256 + 512 + 1024 + 32 + 64 + 256 + 512},
      {"classic_legacy_qt.icns", "9 pictures", 3 * (48 + 32 + 16)},
      {"modern_png_toc_qt.icns", "7 pictures", 128 + 256 + 512 + 1024 + 16 + 32 + 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string png = scratch_.Path(std::string(c.file) + ".png");
    ToolRun run = RunIconqox({"sheet", tooltest::SharedIcns(c.file), png});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(c.pictures));
    const tooltest::PngPixels sheet = tooltest::ReadPng(png);
    // Only a lower bound, since margins and gaps add to the height. For the classic file it is 3 *
    // 96 = 288, which a sheet that left out members or overlapped them could miss.
    EXPECT_GE(sheet.height, c.sides);
  }
  // The classic file is drawn once more to look for the note about the member that is left out;
  // the loop checks only the number of pictures.
  ToolRun legacy = RunIconqox({"sheet", tooltest::SharedIcns("classic_legacy_qt.icns"), scratch_.Path("l.png")});
  EXPECT_THAT(legacy.out, HasSubstr("'icm8' not drawn"));
}

TEST_F(IconqoxSheet, BadInputLeavesNoFile) {
  const std::string text = scratch_.Path("text.icns");
  tooltest::WriteFileBytes(text, "plain text");
  const std::string png = scratch_.Path("out.png");
  // Many files into a folder: the good one drawn, each bad one a line of its own.
  const std::string sample = std::string(ICON_SOURCE_DIR) + "/samples/sample.icns";
  // Of the three inputs the text file and the folder are bad, hence two error lines and status 1,
  // while the sample must still get its sheet. The output folder is not made by the test
  // beforehand.
  ToolRun many = RunIconqox({"sheet", sample, text, scratch_.path(), "--out", scratch_.Path("sheets")});
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(many.errLines(), 2) << many.err;
  EXPECT_EQ(tooltest::ReadPng(scratch_.Path("sheets/sample-sheet.png")).empty(), false);
  EXPECT_FALSE(tooltest::FileExists(scratch_.Path("sheets/text-sheet.png")));

  // In order: a missing file, a folder, a file that is no icon family, no output path, and an
  // extra option. Each must end in one error line, whichever nonzero status it gives.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"sheet", scratch_.Path("missing.icns"), png},
           {"sheet", scratch_.path(), png},
           {"sheet", text, png},
           {"sheet", text},
           {"sheet", text, png, "--big"}}) {
    SCOPED_TRACE(args[1]);
    ToolRun run = RunIconqox(args);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    // The cases share one output path and nothing before the loop writes to it, so a file found
    // here was left by a refused run.
    EXPECT_FALSE(tooltest::FileExists(png));
  }
}

}  // namespace
