// What iconqox loads: libgd only once a console or web application's picture is made, so a
// desktop run starts without it and its image format libraries; pixman only once an image is
// drawn scaled or composited, so copying members at their own size starts without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/IconqoxRun.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testsupport::RunIconqoxWith;
using testsupport::ToolRun;

// An icon file of one 16 x 16 8-bit member.
std::string OneMemberFamily() {
  std::string bytes("icns\0\0\x01\x10" "ics8\0\0\x01\x08", 16);
  for (int i = 0; i < 256; ++i) bytes += char(i);
  return bytes;
}

TEST(IconqoxStartup, LibgdIsLoadedOnlyForConsolePictures) {
  tooltest::ScratchFolder scratch;
  const std::string file = scratch.Path("one.icns");
  tooltest::WriteFileBytes(file, OneMemberFamily());
  // The dynamic loader names every library it maps on standard error.
  const std::vector<std::string> traced = {"LD_DEBUG=files"};

  ToolRun help = RunIconqoxWith(traced, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.err, HasSubstr("libIconPlatform")) << "the trace does not work here";
  EXPECT_THAT(help.err, Not(HasSubstr("libgd.so")));

  ToolRun desktop = RunIconqoxWith(traced, {"members", file, "--out", scratch.Path("desktop")});
  EXPECT_EQ(desktop.status, 0) << desktop.err;
  EXPECT_THAT(desktop.out, HasSubstr("Small8BitData        present 16 x 16"));
  EXPECT_THAT(desktop.err, Not(HasSubstr("libgd.so")));

  ToolRun console = RunIconqoxWith(
      traced, {"members", file, "--out", scratch.Path("console"), "--kind", "console"});
  EXPECT_EQ(console.status, 0) << console.err;
  EXPECT_THAT(console.out, HasSubstr("Small8BitData        present 16 x 16"));
  EXPECT_THAT(console.err, HasSubstr("libgd.so"));
  EXPECT_TRUE(tooltest::FileExists(scratch.Path("console/Small8BitData.png")));
}

TEST(IconqoxStartup, PixmanIsLoadedOnlyForScaledDrawing) {
  tooltest::ScratchFolder scratch;
  const std::string file = scratch.Path("one.icns");
  tooltest::WriteFileBytes(file, OneMemberFamily());
  const std::vector<std::string> traced = {"LD_DEBUG=files"};

  // Members are copied at their own size, never composited.
  ToolRun members = RunIconqoxWith(traced, {"members", file, "--out", scratch.Path("members")});
  EXPECT_EQ(members.status, 0) << members.err;
  EXPECT_THAT(members.err, HasSubstr("libIconPlatform")) << "the trace does not work here";
  EXPECT_THAT(members.err, Not(HasSubstr("libpixman")));
  EXPECT_TRUE(tooltest::FileExists(scratch.Path("members/Small8BitData.png")));

  // A system icon is drawn into a bitmap context at the size asked for.
  ToolRun drawn = RunIconqoxWith(
      traced, {"system-icon", "--type", "fold", "--creator", "MACS", "48", scratch.Path("fold.png")});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_THAT(drawn.err, HasSubstr("libpixman"));
  const tooltest::PngPixels fold = tooltest::ReadPng(scratch.Path("fold.png"));
  EXPECT_EQ(fold.width, 48);
  bool drewSomething = false;
  for (const host::Rgba& pixel : fold.pixels) drewSomething |= pixel.a != 0;
  EXPECT_TRUE(drewSomething);
}

}  // namespace
