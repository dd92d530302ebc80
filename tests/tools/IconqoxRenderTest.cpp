// iconqox render on icon files made in the test and on real ones: the picture each method
// gives, saved as PNG, and a one-line reason for everything it cannot do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// Runs iconqox render and checks the PNG it writes, its one-line report and its exit status.
// HalfMaskedFamily supplies a green icon whose left half is masked out, so the icon, the image and
// the mask each give a different picture. A table of refused commands and damaged files follows,
// and then real icon files, where the picture is compared with the member fetched directly.
constexpr Rgba kGreen{16, 200, 16, 255};

class IconqoxRender : public tooltest::HostScratchTest {
 protected:
  // 'il32' all green; 'l8mk' transparent on the left half, opaque on the right.
  std::string HalfMaskedFamily() {
    // Builds the family in the host, writes it to half.icns in the scratch folder and returns that
    // path. Failures are EXPECT ones, since ASSERT cannot be used in a function returning a
    // string.
    host::Value family = testsupport::NewFamily(host());
    Handle handle = testsupport::FamilyHandle(host(), family);
    EXPECT_EQ(noErr, PutMember(handle, kLarge32BitData,
                               testsupport::UniformPixels32(32, 0, kGreen.r, kGreen.g, kGreen.b)));
    testsupport::MemberBytes mask(32 * 32);
    // i % 32 is the column: 0 to 15 get mask 0, transparent, and 16 to 31 get 255, opaque.
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = i % 32 < 16 ? 0 : 255;
    EXPECT_EQ(noErr, PutMember(handle, kLarge8BitMask, mask));
    const std::string path = scratch_.Path("half.icns");
    tooltest::WriteFamilyFile(host(), family, path);
    return path;
  }

};

// Selects the pixel check for a case: the masked icon, the colours without the mask, or the mask
// drawn in grey.
enum class Shows { kIcon, kImage, kMask };

TEST_F(IconqoxRender, SavesWhatEachMethodGives) {
  const std::string file = HalfMaskedFamily();
  // Icons come out at the width asked for, while image and mask keep the size of the member they
  // come from: width 20 gives a 20 x 20 icon but a 32 x 32 image.
  struct Case {
    std::vector<std::string> options;
    std::string call;  // as reported
    int32_t side;
    Shows shows;
  } cases[] = {
      {{"--width", "32"}, "Icon(32), 32 x 32", 32, Shows::kIcon},
      {{"--width", "20"}, "Icon(20), 20 x 20", 20, Shows::kIcon},
      {{"--width", "64", "--kind", "console"}, "Icon(64), 64 x 64", 64, Shows::kIcon},
      {{"--width", "20", "--what", "image"}, "IconImage(20), 32 x 32", 32, Shows::kImage},
      {{"--width", "20", "--what", "mask", "--host-version", "2011.0"}, "IconMask(20), 32 x 32",
       32, Shows::kMask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // The cases share one output path, so each later run has to replace the picture of the one
    // before.
    const std::string png = scratch_.Path("out.png");
    std::vector<std::string> args = {"render", file, "--out", png};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolRun run = RunIconqox(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "wrote " + png + ": " + c.call + "\n");
    EXPECT_EQ(run.err, "");

    const tooltest::PngPixels picture = tooltest::ReadPng(png);
    ASSERT_EQ(picture.width, c.side);
    ASSERT_EQ(picture.height, c.side);
    // Away from the seam, where scaling blends the halves.
    const int32_t margin = c.side / 8;
    for (int32_t y = 0; y < c.side; ++y) {
      for (int32_t x = 0; x < c.side; ++x) {
        // The skipped band is a quarter of the width around the middle. At side 20 the margin is 2
        // and columns 8 to 11 are left out; at side 64 it is 8 and columns 24 to 39 are.
        if (x >= c.side / 2 - margin && x < c.side / 2 + margin) continue;
        const bool opaque = x >= c.side / 2;
        const Rgba pixel = picture.At(x, y);
        switch (c.shows) {
          case Shows::kIcon:
            // Transparent pixels are held to alpha 0 only, since their colour does not show.
            ASSERT_EQ(pixel.a, opaque ? 255 : 0) << x << "," << y;
            if (opaque) {
              ASSERT_EQ(pixel, kGreen) << x << "," << y;
            }
            break;
          case Shows::kImage:
            // Green and opaque on both halves, because the image ignores the mask.
            ASSERT_EQ(pixel, kGreen) << x << "," << y;
            break;
          case Shows::kMask: {
            // The mask is drawn inverted: the opaque right half is black and the transparent left
            // half white.
            const uint8_t grey = opaque ? 0 : 255;
            ASSERT_EQ(pixel, (Rgba{grey, grey, grey, 255})) << x << "," << y;
            break;
          }
        }
      }
    }
  }
}

TEST_F(IconqoxRender, FailsWithOneLineReasons) {
  const std::string family = HalfMaskedFamily();
  // Images but no mask anywhere: Icon finds nothing.
  host::Value unmasked = testsupport::NewFamily(host());
  // A 16 x 16 picture is there for width 16, so the missing mask is the only reason for the
  // refusal.
  ASSERT_EQ(noErr, PutMember(testsupport::FamilyHandle(host(), unmasked), kSmall32BitData,
                             testsupport::UniformPixels32(16, 0, 1, 2, 3)));
  const std::string noMask = scratch_.Path("nomask.icns");
  tooltest::WriteFamilyFile(host(), unmasked, noMask);
  const std::string text = scratch_.Path("text.icns");
  tooltest::WriteFileBytes(text, "just some words, no icons");
  const std::string cut = scratch_.Path("cut.icns");
  // The length field 00 00 10 00 reads as 4096, while the file has 8 + 24 = 32 bytes. The explicit
  // length 8 keeps the zero bytes of the literal.
  tooltest::WriteFileBytes(cut, std::string("icns\0\0\x10\0", 8) + std::string(24, '\0'));
  const std::string tiny = scratch_.Path("tiny.icns");
  // The four letters are right but the length field is missing, so the reason names the byte count
  // and not the start of the file.
  tooltest::WriteFileBytes(tiny, "icns");
  const std::string png = scratch_.Path("out.png");

  // As with the other commands, 1 means the work failed and 2 means the command line was wrong.
  const tooltest::Refusal cases[] = {
      {{scratch_.Path("absent.icns"), "--width", "16"}, 1, "cannot read " + scratch_.Path("absent.icns")},
      {{text, "--width", "16"}, 1, text + " is not an icon family file (it does not start with \"icns\")"},
      {{tiny, "--width", "16"}, 1, tiny + " is not an icon family file (4 bytes)"},
      {{cut, "--width", "16"}, 1, cut + " is cut short: its header gives 4096 bytes, the file has 32"},
      {{noMask, "--width", "16"}, 1, "no icon at width 16 in " + noMask + " (Icon(16) gave nil, LastError -2582)"},
      {{noMask, "--width", "16", "--what", "mask"}, 1, "no mask at width 16"},
      {{family, "--width", "0"}, 2, "--width wants a whole number from 1 to 4096; not \"0\""},
      {{family, "--width", "-3"}, 2, "--width wants a whole number"},
      {{family, "--width", "5000"}, 2, "--width wants a whole number"},
      {{family, "--width", "16px"}, 2, "--width wants a whole number"},
      {{family}, 2, "--width is required"},
      {{family, "--width"}, 2, "--width needs a value"},
      {{"--width", "16"}, 2, "which icon file?"},
      {{family, family, "--width", "16"}, 2, "one icon file only"},
      {{family, "--width", "16", "--what", "both"}, 2, "--what wants icon, image or mask"},
      {{family, "--width", "16", "--size", "2"}, 2, "unknown option \"--size\""},
      {{family, "--width", "16", "--kind", "phone"}, 2, "--kind wants desktop, console or web"},
  };
  for (const tooltest::Refusal& c : cases) {
    // --out comes before the case's own arguments so that a case ending in a bare --width really
    // ends the command line there, with nothing after it to be taken as the value.
    std::vector<std::string> args = {"render", "--out", png};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string shown = testing::PrintToString(args);
    ToolRun run = RunIconqox(args);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_THAT(run.err, testing::StartsWith("iconqox render: ")) << shown;
    EXPECT_THAT(run.err, HasSubstr(c.reason)) << shown;
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_EQ(run.out, "") << shown;
    // A refused run may not leave a picture behind, not even an empty file.
    EXPECT_FALSE(tooltest::FileExists(png)) << shown;
  }
  // Checked apart from the table because the loop adds --out to every case.
  ToolRun noOut = RunIconqox({"render", family, "--width", "16"});
  EXPECT_EQ(noOut.status, 2);
  EXPECT_THAT(noOut.err, HasSubstr("--out is required"));
  // The command is well formed and the family good; only the folder "no" does not exist, hence
  // status 1.
  ToolRun badOut = RunIconqox({"render", family, "--width", "16", "--out", scratch_.Path("no/dir.png")});
  EXPECT_EQ(badOut.status, 1);
  EXPECT_THAT(badOut.err, HasSubstr(scratch_.Path("no/dir.png")));
  EXPECT_EQ(badOut.errLines(), 1) << badOut.err;
}

// On a real file the image is the 32-bit member itself, pixel for pixel as Icon Services
// answers it; every shared file gives an icon at 32.
TEST_F(IconqoxRender, RealFiles) {
  const std::string javaApp = tooltest::SharedIcns("classic_genericjavaapp.icns");
  if (javaApp.empty())
    GTEST_SKIP() << testsupport::SharedDataMissing("icns/classic_genericjavaapp.icns");
  const std::string png = scratch_.Path("image.png");
  ToolRun run = RunIconqox({"render", javaApp, "--width", "32", "--what", "image", "--out", png});
  ASSERT_EQ(run.status, 0) << run.err;
  tooltest::FileFamily file(javaApp);
  const testsupport::MemberBytes il32 = testsupport::FetchMember(file.handle(), kLarge32BitData);
  // The size is checked before the loop takes pointers into the bytes.
  ASSERT_EQ(il32.size(), 32u * 32u * 4u);
  const tooltest::PngPixels picture = tooltest::ReadPng(png);
  ASSERT_EQ(picture.width, 32);
  ASSERT_EQ(picture.height, 32);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      // Four bytes a pixel, row by row: pixel (1, 1) starts at (32 + 1) * 4 = 132. p[0] is left
      // out, as the picture is expected to be opaque.
      const uint8_t* p = &il32[size_t(y * 32 + x) * 4];
      ASSERT_EQ(picture.At(x, y), (Rgba{p[1], p[2], p[3], 255})) << x << "," << y;
    }
  }

  for (const char* name : {"classic_genericjavaapp.icns", "classic_legacy_qt.icns",
                           "modern_iconutil_squeak.icns", "modern_png_toc_qt.icns",
                           "odd_jp2_icnv_7zicon.icns"}) {
    SCOPED_TRACE(name);
    const std::string path = tooltest::SharedIcns(name);
    // The test has already been skipped if the shared data is missing, so an empty path here is a
    // failure.
    ASSERT_FALSE(path.empty());
    const std::string icon = scratch_.Path(std::string(name) + ".png");
    ToolRun rendered = RunIconqox({"render", path, "--width", "32", "--out", icon});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const tooltest::PngPixels picture = tooltest::ReadPng(icon);
    EXPECT_EQ(picture.width, 32);
    bool anyOpaque = false;
    // One fully opaque pixel is enough. The check only rules out an icon that came out blank and
    // does not judge the drawing.
    for (const Rgba& pixel : picture.pixels) anyOpaque = anyOpaque || pixel.a == 255;
    EXPECT_TRUE(anyOpaque) << "the icon is transparent all over";
  }
}

}  // namespace
