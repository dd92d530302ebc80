// iconqox make --from: one large picture with alpha gives every size, read back by info and
// convert at its sizes, and by the other readers of icon files with the same pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/pictures/Picture.h"
#include "tests/support/HostTest.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using host::Rgba;
using testing::HasSubstr;
using testsupport::RunIconqox;
using testsupport::ToolRun;

// Paints a picture of coloured blocks, has the tool make an icon file from it, and compares what
// several readers get back with the same blocks. Block is the single source of the expected
// values: BlockPng paints from it and ExpectBlocks checks against it, so a change there moves both
// sides together. The tool's own output is checked first, then that of icns2png and Pillow where
// they are installed. A second test covers refused input and a source too small for the largest
// sizes.
constexpr int32_t kBlocks = 16;

// 16 x 16 blocks, each one colour and one alpha (clear, half or opaque), so that every
// standard size averages to the block values exactly.
Rgba Block(int32_t bx, int32_t by) {
  // Block (0,0) has sum 0 and is clear, (1,1) has sum 2 and product 1 and is opaque, (1,3) has sum
  // 4 and product 3 and is half clear.
  const uint8_t a = (bx + by) % 5 == 0 ? 0 : (bx * by) % 3 ? 255 : 128;
  // Red and green reach at most 15 * 16 = 240, so they fit a byte; blue needs the remainder, as 15
  // * 15 * 7 = 1575 gives 39.
  return Rgba{uint8_t(bx * 16), uint8_t(by * 16), uint8_t((bx * by * 7) % 256), a};
}

class IconqoxMakeFrom : public tooltest::HostScratchTest {
 protected:
  std::string BlockPng(int32_t side, int32_t height) {
    // Colour and a mask, so that no premultiplied store rounds the half-clear colours.
    host::Picture* picture = host::Picture::Create(side, height, false);
    EXPECT_NE(picture, nullptr);
    picture->TakeFromPlugin();
    host::Picture* mask = picture->Mask(true);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        // Both axes divide by the width, so blocks stay square: a 64 x 32 picture shows only the
        // upper 8 rows of blocks.
        const Rgba block = Block(x * kBlocks / side, y * kBlocks / side);
        picture->SetPixel(x, y, Rgba{block.r, block.g, block.b, 255});
        // A mask is the reverse of alpha: opaque 255 becomes black 0, half-clear 128 becomes 127,
        // clear 0 becomes white 255.
        const uint8_t grey = uint8_t(255 - block.a);
        mask->SetPixel(x, y, Rgba{grey, grey, grey, 255});
      }
    }
    // The size is in the name so that pictures of different sizes can exist side by side; a
    // repeated size writes the same file again.
    const std::string path = scratch_.Path("big" + std::to_string(side) + "x" + std::to_string(height) + ".png");
    tooltest::SavePng(host::Value::Of(picture), path);
    // Released only after SavePng has used it.
    picture->HostRelease();
    return path;
  }

  // Each pixel of a PNG of the side equals its block: alpha everywhere, colour where not clear.
  static void ExpectBlocks(const tooltest::PngPixels& png, int32_t side, bool mask) {
    // A failed ASSERT leaves only this function, so the caller goes on to its next size. The size
    // check comes first because the loops read pixels up to side - 1.
    ASSERT_EQ(png.width, side);
    ASSERT_EQ(png.height, side);
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) {
        // At side 48 a block is 3 pixels wide, so x = 5 gives 80 / 48 = 1; the last pixel, 47,
        // gives 752 / 48 = 15.
        const Rgba want = Block(x * kBlocks / side, y * kBlocks / side);
        const Rgba got = png.At(x, y);
        if (mask) {
          const uint8_t grey = uint8_t(255 - want.a);
          ASSERT_EQ(got, (Rgba{grey, grey, grey, 255})) << side << ": " << x << "," << y;
        } else {
          ASSERT_EQ(got.a, want.a) << side << ": " << x << "," << y;
          // Colour under a clear pixel may differ, but half-clear pixels must match exactly, which
          // catches colours rounded by premultiplying.
          if (want.a != 0) {
            ASSERT_EQ(got, want) << side << ": " << x << "," << y;
          }
        }
      }
    }
  }

};

TEST_F(IconqoxMakeFrom, RoundTripsEverySizeAndOtherReadersAgree) {
  const std::string png = BlockPng(1024, 1024);
  const std::string icns = scratch_.Path("made.icns");
  ToolRun made = RunIconqox({"make", "--from", png, "--out", icns});
  ASSERT_EQ(made.status, 0) << made.err;

  ToolRun info = RunIconqox({"info", icns});
  ASSERT_EQ(info.status, 0) << info.err;
  // The quotes are part of the text searched for, so only a whole four-character type matches.
  for (const char* type : {"'ic04'", "'ic05'", "'ic06'", "'ic07'", "'ic08'", "'ic09'", "'ic10'",
                           "'is32'", "'ics8'", "'ics4'", "'ics#'", "'s8mk'", "'il32'", "'icl8'",
                           "'icl4'", "'ICN#'", "'l8mk'", "'ih32'", "'ich8'", "'ich4'", "'ich#'",
                           "'h8mk'", "'it32'", "'t8mk'"}) {
    EXPECT_THAT(info.out, HasSubstr(type));
  }
  EXPECT_THAT(info.out, HasSubstr("Icon(1024): 1024x1024 from GetIconImage(1024)"));

  ToolRun icons = RunIconqox({"convert", icns, "--width", "16,32,48,128,256,512,1024", "--out",
                              scratch_.Path("ours")});
  // Shares the folder with the icons; the names keep them apart, made-32.png against
  // made-mask32.png.
  ToolRun masks = RunIconqox({"convert", icns, "--what", "mask", "--width", "16,32,48,128,256,512,1024",
                              "--out", scratch_.Path("ours")});
  ASSERT_EQ(icons.status, 0) << icons.err;
  ASSERT_EQ(masks.status, 0) << masks.err;
  for (int32_t side : {16, 32, 48, 128, 256, 512, 1024}) {
    ExpectBlocks(tooltest::ReadPng(scratch_.Path("ours/made-" + std::to_string(side) + ".png")), side, false);
    ExpectBlocks(tooltest::ReadPng(scratch_.Path("ours/made-mask" + std::to_string(side) + ".png")), side, true);
  }

  // The other readers: every picture each writes has the blocks at its size.
  if (access("/usr/bin/icns2png", X_OK) != 0 || access("/usr/bin/python3", X_OK) != 0) {
    // Skips only what follows; the checks of the tool's own output have already run.
    GTEST_SKIP() << "icns2png or python3 missing; bash scripts/setup.sh installs them";
  }
  const std::string theirs = scratch_.Path("icns2png");
  std::filesystem::create_directory(theirs);
  const std::string list = "/usr/bin/icns2png -l '" + icns + "' > '" + theirs + "/list.txt' 2>&1";
  ASSERT_EQ(std::system(list.c_str()), 0);
  EXPECT_THAT(tooltest::ReadFileBytes(theirs + "/list.txt"), HasSubstr("'it32' 128x128 32-bit icon"));
  // Changing folder first makes the extracted files land where the loop below looks for them.
  const std::string extract = "cd '" + theirs + "' && /usr/bin/icns2png -x '" + icns + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(extract.c_str()), 0);
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(theirs)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE("icns2png " + name);
    // For "made_16x16x32.png" the text after the underscore is "16x16x32.png", and atoi stops at
    // the x and gives 16.
    const int32_t side = std::atoi(name.substr(name.find('_') + 1).c_str());
    // The 32-bit pictures with their masks ("made_16x16x32.png").
    if (name.size() < 8 || name.compare(name.size() - 7, 7, "x32.png") != 0) continue;
    ExpectBlocks(tooltest::ReadPng(entry.path().string()), side, false);
    ++read;
  }
  // Guards against a loop that checked nothing: with no matching file every comparison above would
  // be skipped.
  EXPECT_GE(read, 4) << "icns2png gave too few pictures";

  const std::string pillow = scratch_.Path("pillow");
  std::filesystem::create_directory(pillow);
  // Pillow lists sizes as width, height and scale, and the file is named by real pixels: (16, 16,
  // 2) becomes 32.png. An entry (32, 32, 1) has the same name and, sorted later, replaces it.
  const std::string script =
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
      "for s in sorted(im.info['sizes']):\n  im.size = s\n  im.load()\n"
      "  im.convert('RGBA').save('%s/%d.png' % (sys.argv[2], s[0] * s[2]))\n\" '" +
      icns + "' '" + pillow + "'";
  ASSERT_EQ(std::system(script.c_str()), 0);
  read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pillow)) {
    SCOPED_TRACE("Pillow " + entry.path().filename().string());
    ExpectBlocks(tooltest::ReadPng(entry.path().string()), std::atoi(entry.path().stem().c_str()), false);
    ++read;
  }
  EXPECT_GE(read, 4) << "Pillow gave too few pictures";
}

TEST_F(IconqoxMakeFrom, RefusesPicturesItCannotUse) {
  const std::string wide = BlockPng(64, 32);
  const std::string text = scratch_.Path("text.png");
  tooltest::WriteFileBytes(text, "not a PNG at all");
  const std::string out = scratch_.Path("out.icns");
  // Status 1 is for files that cannot be read, used or written, 2 for bad arguments. The last row
  // passes the non-square picture as well, so it also shows that the option is refused before the
  // picture's shape.
  const tooltest::Refusal cases[] = {
      {{"make", "--from", wide, "--out", out}, 1, "square"},
      {{"make", "--from", text, "--out", out}, 1, text},
      {{"make", "--from", scratch_.Path("none.png"), "--out", out}, 1, "none.png"},
      {{"make", "--from", BlockPng(64, 64), "--out", scratch_.Path("no/such/folder.icns")}, 1,
       "cannot write"},
      {{"make", "--from"}, 2, "needs a value"},
      {{"make", "--from", wide, "--out", out, "--sizes", "16"}, 2, "unknown option"},
  };
  for (const tooltest::Refusal& c : cases) {
    SCOPED_TRACE(c.args.back());
    ToolRun run = RunIconqox(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr(c.reason));
    // Holds for each row because they all run before the successful make below, which creates this
    // file.
    EXPECT_FALSE(tooltest::FileExists(out));
  }
  // A picture smaller than the largest sizes gives the ones it can.
  ToolRun small = RunIconqox({"make", "--from", BlockPng(64, 64), "--out", out});
  ASSERT_EQ(small.status, 0) << small.err;
  EXPECT_THAT(small.out, HasSubstr("(no 128 x 128"));
  ToolRun info = RunIconqox({"info", out});
  // 'ic06' is the 64-pixel type and 'ic07' the 128-pixel one, so the source's own size is the
  // largest stored.
  EXPECT_THAT(info.out, HasSubstr("'ic06'"));
  EXPECT_THAT(info.out, testing::Not(HasSubstr("'ic07'")));
}

}  // namespace
