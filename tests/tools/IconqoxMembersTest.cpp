// iconqox members: one line per accessor and alpha size, in table order, with the PNG of each
// picture read; on a family made in the test and on real files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "IconServices.h"
#include "testkit/FamilyBuilding.h"
#include "testkit/PngFiles.h"
#include "tests/support/HostTest.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using host::Rgba;
using testing::HasSubstr;
using testsupport::MemberBytes;
using testsupport::PutMember;
using testsupport::RunIconqox;
using testsupport::ToolRun;

// Runs the iconqox members command on a family built in memory, on input it must refuse and on
// real icon files, and compares its report and PNGs with the bytes behind them. Each report goes
// through ReportLines, which checks the names against kLineNames by position and files the lines
// by name; Status then cuts a line down to the words the tests compare. The order of kLineNames is
// therefore part of the expectation, and a change in the tool's order or names has to be made here
// too. Expected pixels come from the arrays the test wrote or from members fetched again from the
// file.
const char* const kLineNames[] = {
    "Thumbnail32BitData", "Thumbnail8BitMask", "Huge1BitMask",     "Huge1BitData",
    "Huge4BitData",       "Huge8BitData",      "Huge32BitData",    "Huge8BitMask",
    "Large1BitMask",      "Large1BitData",     "Large4BitData",    "Large8BitData",
    "Large32BitData",     "Large8BitMask",     "Small1BitMask",    "Small1BitData",
    "Small4BitData",      "Small8BitData",     "Small32BitData",   "Small8BitMask",
    "GetIconImage(16)",   "GetIconImage(32)",  "GetIconImage(48)", "GetIconImage(128)",
    "GetIconImage(256)",  "GetIconImage(512)", "GetIconImage(1024)",
};

// The report's lines, checked to name every accessor and alpha size in order; by name.
std::map<std::string, std::string> ReportLines(const std::string& out) {
  // Keyed by the first word of the line. The failures in this function are EXPECT ones because a
  // fatal ASSERT needs a function that returns void.
  std::map<std::string, std::string> lines;
  std::istringstream in(out);
  std::string line;
  size_t index = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    words >> name;
    // Guards the table lookup when the tool prints too many lines. The surplus lines are still
    // counted, so the check after the loop reports them.
    if (index < std::size(kLineNames)) {
      EXPECT_EQ(name, kLineNames[index]) << "line " << index;
    }
    lines[name] = line;
    ++index;
  }
  // Catches a report that is too short, which the comparison inside the loop cannot see, as well
  // as one that is too long.
  EXPECT_EQ(index, std::size(kLineNames)) << out;
  return lines;
}

// "present 32 x 32 LastError 0" and the like, spacing aside.
std::string Status(const std::string& line) {
  std::istringstream words(line);
  std::string word, status;
  words >> word;  // the name
  // Stops at the first word with a slash, so the path of a saved PNG stays out of the status. The
  // same expected text then serves runs with and without --out.
  while (words >> word && word.find('/') == std::string::npos) {
    // Joining with single spaces removes the column padding: "Large8BitMask   present  32 x 32"
    // becomes "present 32 x 32".
    status += (status.empty() ? "" : " ") + word;
  }
  return status;
}

class IconqoxMembers : public tooltest::HostScratchTest {};

// Four members are stored and five report lines must say present, because 'ICN#' answers for both
// Large1BitData and Large1BitMask. The other names in kLineNames must be reported absent and leave
// no file.
TEST_F(IconqoxMembers, ReportsAndSavesEveryMemberReadable) {
  // 'il32' with a colour per column, 'l8mk' a ramp, 'ICN#' with a black data half, 'ic04'
  // opaque on its top half and transparent below.
  host::Value family = testsupport::NewFamily(host());
  Handle handle = testsupport::FamilyHandle(host(), family);
  // The 32-bit members take four bytes a pixel, alpha first, then red, green and blue. 'ICN#' is
  // two bitmaps of 32 * 32 / 8 = 128 bytes each.
  MemberBytes il32(32 * 32 * 4), l8mk(32 * 32), icnh(256, 0), ic04(16 * 16 * 4);
  for (size_t i = 0; i < 32 * 32; ++i) {
    // Red climbs from 0 in column 0 to 31 * 8 = 248 in column 31, while blue falls from 255 to 7.
    // Swapped channels or mirrored columns would thus show up. Byte 0 of each pixel stays 0.
    il32[i * 4 + 1] = uint8_t(i % 32 * 8);
    il32[i * 4 + 2] = 100;
    il32[i * 4 + 3] = uint8_t(255 - i % 32 * 8);
    l8mk[i] = uint8_t(i % 32 * 8);
  }
  // Only the first 128 bytes, the data bitmap, are set; the mask bitmap behind it stays zero. If
  // the tool mixed up the halves, the picture of Large1BitData would not come out black.
  std::fill(icnh.begin(), icnh.begin() + 128, 0xFF);
  for (size_t i = 0; i < 16 * 16; ++i) {
    // 128 pixels are 8 rows of 16, so rows 0 to 7 are opaque and rows 8 to 15 transparent.
    ic04[i * 4] = i < 128 ? 255 : 0;
    ic04[i * 4 + 1] = 200;
    ic04[i * 4 + 2] = 40;
    ic04[i * 4 + 3] = 90;
  }
  ASSERT_EQ(noErr, PutMember(handle, kLarge32BitData, il32));
  ASSERT_EQ(noErr, PutMember(handle, kLarge8BitMask, l8mk));
  ASSERT_EQ(noErr, PutMember(handle, kLarge1BitMask, icnh));
  ASSERT_EQ(noErr, PutMember(handle, kIcon16PixelARGBData, ic04));
  const std::string file = scratch_.Path("family.icns");
  tooltest::WriteFamilyFile(host(), family, file);
  const std::string folder = scratch_.Path("members");  // made by the tool

  ToolRun run = RunIconqox({"members", file, "--out", folder});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::map<std::string, std::string> lines = ReportLines(run.out);
  // Names missing from this map are expected to be absent, so a member added to the family above
  // needs its line here.
  const std::map<std::string, std::string> present = {
      {"Large32BitData", "present 32 x 32 LastError 0"},
      {"Large8BitMask", "present 32 x 32 LastError 0"},
      {"Large1BitData", "present 32 x 32 LastError 0"},
      {"Large1BitMask", "present 32 x 32 LastError 0"},
      {"GetIconImage(16)", "present 16 x 16 LastError 0"},
  };
  for (const char* name : kLineNames) {
    const auto line = lines.find(name);
    if (line == lines.end()) continue;  // reported above
    const auto expected = present.find(name);
    std::string fileName = name;
    if (fileName.rfind("GetIconImage(", 0) == 0) {
      // Drops the parentheses for the file name. "GetIconImage(16)" has 16 characters, 13 of them
      // before the number, so substr(13, 2) gives "16" and the file is GetIconImage16.png.
      fileName = "GetIconImage" + fileName.substr(13, fileName.size() - 14);
    }
    const std::string png = folder + "/" + fileName + ".png";
    if (expected == present.end()) {
      // The whole status has to match, so an absent member may not report a size.
      EXPECT_EQ(Status(line->second), "absent LastError -2582") << line->second;
      EXPECT_FALSE(tooltest::FileExists(png)) << png;
    } else {
      EXPECT_EQ(Status(line->second), expected->second) << line->second;
      EXPECT_THAT(line->second, HasSubstr(png));
      EXPECT_TRUE(tooltest::FileExists(png)) << png;
    }
  }

  const tooltest::PngPixels image = tooltest::ReadPng(folder + "/Large32BitData.png");
  const tooltest::PngPixels mask = tooltest::ReadPng(folder + "/Large8BitMask.png");
  const tooltest::PngPixels data = tooltest::ReadPng(folder + "/Large1BitData.png");
  const tooltest::PngPixels alpha = tooltest::ReadPng(folder + "/GetIconImage16.png");
  // The sizes are settled before the pixel loops, whose coordinates assume 32 x 32 and 16 x 16
  // pictures.
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(mask.width, 32);
  ASSERT_EQ(data.width, 32);
  ASSERT_EQ(alpha.width, 16);
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      const size_t i = size_t(y * 32 + x);
      // Alpha must be 255 although byte 0 of every 'il32' pixel is 0 and the family has a mask:
      // the picture of a 32-bit member shows its colours alone.
      ASSERT_EQ(image.At(x, y), (Rgba{il32[i * 4 + 1], 100, il32[i * 4 + 3], 255}));
      // Mask pictures are inverted, with opaque as black. Column 0 has mask 0 and comes out as
      // 255, white; column 31 has 248 and comes out as 7.
      const uint8_t grey = uint8_t(255 - l8mk[i]);
      ASSERT_EQ(mask.At(x, y), (Rgba{grey, grey, grey, 255})) << x << "," << y;
      ASSERT_EQ(data.At(x, y), (Rgba{0, 0, 0, 255})) << x << "," << y;
    }
  }
  // The alpha member's mask goes into the PNG's alpha.
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const Rgba pixel = alpha.At(x, y);
      ASSERT_EQ(pixel.a, y < 8 ? 255 : 0) << x << "," << y;
      // The colour is compared only where the pixel is opaque; below row 7 just the zero alpha
      // counts.
      if (y < 8) {
        ASSERT_EQ(pixel, (Rgba{200, 40, 90, 255})) << x << "," << y;
      }
    }
  }

  // Without --out only the report.
  ToolRun reportOnly = RunIconqox({"members", file});
  ASSERT_EQ(reportOnly.status, 0) << reportOnly.err;
  // If the line were missing, the subscript would add an empty one, whose empty status fails the
  // comparison.
  EXPECT_EQ(Status(ReportLines(reportOnly.out)["Large32BitData"]), "present 32 x 32 LastError 0");
  EXPECT_THAT(reportOnly.out, testing::Not(HasSubstr(".png")));
}

TEST_F(IconqoxMembers, FailsWithOneLineReasons) {
  const std::string text = scratch_.Path("text.icns");
  tooltest::WriteFileBytes(text, "not an icon file at all");
  host::Value family = testsupport::NewFamily(host());
  // A valid family of one 16 x 16 mask, 256 bytes, so that the cases using it can fail only
  // through their other arguments.
  ASSERT_EQ(noErr, PutMember(testsupport::FamilyHandle(host(), family), kSmall8BitMask,
                             testsupport::Filled(256, 255)));
  const std::string good = scratch_.Path("good.icns");
  tooltest::WriteFamilyFile(host(), family, good);
  const std::string blocker = scratch_.Path("blocker");
  tooltest::WriteFileBytes(blocker, "a file, not a folder");
  // A sound header, then an element shorter than its own header: every member answers paramErr.
  const std::string malformed = scratch_.Path("malformed.icns");
  // The length 20 is passed because the text holds zero bytes. It equals the header's 0x14: 8
  // bytes of header, 8 of element header and "abcd". The element claims 3 bytes, fewer than its
  // own 8. The literal is split before "abcd" because those letters would otherwise be read as
  // part of the \x03 escape.
  tooltest::WriteFileBytes(malformed, std::string("icns\0\0\0\x14" "is32\0\0\0\x03" "abcd", 20));

  // Status 1 goes with a well-formed command that fails on its file or folder, status 2 with a
  // mistake in the command line itself.
  const tooltest::Refusal cases[] = {
      {{scratch_.Path("absent.icns")}, 1, "cannot read " + scratch_.Path("absent.icns")},
      {{text}, 1, text + " is not an icon family file"},
      {{malformed}, 1, malformed + " is malformed: Icon Services refuses every member (LastError -50)"},
      {{malformed, "--out", scratch_.Path("from-malformed")}, 1, " is malformed"},
      {{good, "--out", blocker}, 1, "cannot make folder " + blocker + ": a file of that name is in the way"},
      {{good, "--out", scratch_.Path("no/such/folder")}, 1, "cannot make folder"},
      {{}, 2, "which icon file?"},
      {{good, text}, 2, "one icon file only"},
      {{good, "--out"}, 2, "--out needs a value"},
      {{good, "--width", "3"}, 2, "unknown option \"--width\""},
      {{good, "--host-version", "new"}, 2, "--host-version wants a number"},
  };
  for (const tooltest::Refusal& c : cases) {
    std::vector<std::string> args = {"members"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string shown = testing::PrintToString(args);
    ToolRun run = RunIconqox(args);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_THAT(run.err, testing::StartsWith("iconqox members: ")) << shown;
    EXPECT_THAT(run.err, HasSubstr(c.reason)) << shown;
    // The reason must fit on one line, and nothing may reach standard output, so a script never
    // takes a failed run for a report.
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_EQ(run.out, "") << shown;
  }
}

// Pictures of 256 x 256 and more are coded and written while the next member is read: the
// files are the same, and a save that fails is still the one line the command reports.
TEST_F(IconqoxMembers, LargePicturesAreSavedBehindTheNextCall) {
  host::Value family = testsupport::NewFamily(host());
  Handle handle = testsupport::FamilyHandle(host(), family);
  std::vector<uint8_t> rows256(256 * 256 * 4), rows512(512 * 512 * 4);
  for (size_t i = 0; i < rows256.size(); ++i) rows256[i] = uint8_t(i * 7 / 5);
  for (size_t i = 0; i < rows512.size(); ++i) rows512[i] = uint8_t(i % 4 == 3 ? 255 : i / 2048);
  ASSERT_EQ(noErr, PutMember(handle, kIcon256PixelARGBData,
                             icnstest::LibpngDefaultFile(256, 256, 4, rows256.data())));
  ASSERT_EQ(noErr, PutMember(handle, kIcon512PixelARGBData,
                             icnstest::LibpngDefaultFile(512, 512, 4, rows512.data())));
  const std::string file = scratch_.Path("large.icns");
  tooltest::WriteFamilyFile(host(), family, file);

  const std::string folder = scratch_.Path("large");
  ToolRun run = RunIconqox({"members", file, "--out", folder});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::pair<const char*, const std::vector<uint8_t>*> saved[] = {
      {"/GetIconImage256.png", &rows256}, {"/GetIconImage512.png", &rows512}};
  for (const auto& [name, rows] : saved) {
    SCOPED_TRACE(name);
    const tooltest::PngPixels png = tooltest::ReadPng(folder + name);
    ASSERT_EQ(size_t(png.width) * png.height * 4, rows->size());
    for (int32_t y = 0; y < png.height; ++y) {
      for (int32_t x = 0; x < png.width; ++x) {
        const uint8_t* p = &(*rows)[(size_t(y) * png.width + x) * 4];
        ASSERT_EQ(png.At(x, y), (Rgba{p[0], p[1], p[2], p[3]})) << x << "," << y;
      }
    }
  }

  // A folder where the 256 picture's file should go: its save fails on the worker, and the
  // 512 picture is not saved after it, as when the saves were made in turn.
  const std::string blocked = scratch_.Path("blocked");
  ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((blocked + "/GetIconImage256.png").c_str(), 0755), 0);
  ToolRun refused = RunIconqox({"members", file, "--out", blocked});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "iconqox members: " + blocked + "/GetIconImage256.png: Is a directory\n");
  EXPECT_EQ(refused.out, "");
  struct stat after;
  EXPECT_NE(stat((blocked + "/GetIconImage512.png").c_str(), &after), 0);
}

// Real files: which members each holds, and the PNGs of two of them against the bytes Icon
// Services answers for the member.
TEST_F(IconqoxMembers, RealFiles) {
  // One file stands for the whole shared set: when it is missing the test is skipped, and when it
  // is there the others are expected as well.
  if (tooltest::SharedIcns("classic_legacy_qt.icns").empty()) {
    GTEST_SKIP() << testsupport::SharedDataMissing("icns/classic_legacy_qt.icns");
  }
  struct Case {
    const char* file;
    // Samples, not full lists: a member named in neither list is not checked for that file.
    std::vector<std::string> present, absent;
  } cases[] = {
      {"classic_genericjavaapp.icns",
       {"Thumbnail32BitData", "Thumbnail8BitMask", "Large8BitData", "Small1BitMask", "Small8BitMask"},
       {"Huge32BitData", "Small4BitData", "GetIconImage(16)"}},
      {"classic_legacy_qt.icns",
       {"Huge1BitMask", "Huge4BitData", "Large4BitData", "Small8BitData"},
       {"Thumbnail32BitData", "Small32BitData", "Large8BitMask", "GetIconImage(128)"}},
      {"modern_iconutil_squeak.icns",
       {"GetIconImage(16)", "GetIconImage(32)", "GetIconImage(1024)"},
       {"GetIconImage(48)", "Large32BitData"}},
      {"modern_png_toc_qt.icns", {"GetIconImage(128)", "GetIconImage(1024)"}, {"GetIconImage(32)"}},
      {"odd_jp2_icnv_7zicon.icns", {"Large32BitData", "GetIconImage(256)"}, {"GetIconImage(1024)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ToolRun run = RunIconqox({"members", tooltest::SharedIcns(c.file)});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> lines = ReportLines(run.out);
    for (const std::string& name : c.present) {
      // Only the two ends of the status are compared, so the size in between is left open for real
      // files.
      EXPECT_THAT(Status(lines[name]), testing::StartsWith("present ")) << lines[name];
      EXPECT_THAT(Status(lines[name]), testing::EndsWith(" LastError 0")) << lines[name];
    }
    for (const std::string& name : c.absent) {
      EXPECT_EQ(Status(lines[name]), "absent LastError -2582") << lines[name];
    }
  }

  // The run-length-coded 'is32' with its 's8mk', and the 'ARGB'-coded 'ic04' with alpha.
  const std::string folder = scratch_.Path("java");
  ASSERT_EQ(RunIconqox({"members", tooltest::SharedIcns("classic_genericjavaapp.icns"), "--out",
                        folder}).status, 0);
  const std::string squeakFolder = scratch_.Path("squeak");
  ASSERT_EQ(RunIconqox({"members", tooltest::SharedIcns("modern_iconutil_squeak.icns"), "--out",
                        squeakFolder}).status, 0);
  // The test opens the same files itself, so the expected pixels are what Icon Services answers
  // and no pixel values need to be kept here.
  tooltest::FileFamily java(tooltest::SharedIcns("classic_genericjavaapp.icns"));
  tooltest::FileFamily squeak(tooltest::SharedIcns("modern_iconutil_squeak.icns"));
  const MemberBytes is32 = testsupport::FetchMember(java.handle(), kSmall32BitData);
  const MemberBytes s8mk = testsupport::FetchMember(java.handle(), kSmall8BitMask);
  const MemberBytes ic04 = testsupport::FetchMember(squeak.handle(), kIcon16PixelARGBData);
  // The decoded sizes are checked first because the loops below index up to 16 * 16 * 4 - 1.
  ASSERT_EQ(is32.size(), 16u * 16u * 4u);
  ASSERT_EQ(s8mk.size(), 16u * 16u);
  ASSERT_EQ(ic04.size(), 16u * 16u * 4u);
  const tooltest::PngPixels image = tooltest::ReadPng(folder + "/Small32BitData.png");
  const tooltest::PngPixels mask = tooltest::ReadPng(folder + "/Small8BitMask.png");
  const tooltest::PngPixels alpha = tooltest::ReadPng(squeakFolder + "/GetIconImage16.png");
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(mask.width, 16);
  ASSERT_EQ(alpha.width, 16);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const size_t i = size_t(y * 16 + x);
      // Byte 0 of each 'is32' pixel is passed over, and the picture must be opaque whatever 's8mk'
      // says.
      ASSERT_EQ(image.At(x, y), (Rgba{is32[i * 4 + 1], is32[i * 4 + 2], is32[i * 4 + 3], 255}));
      const uint8_t grey = uint8_t(255 - s8mk[i]);
      ASSERT_EQ(mask.At(x, y), (Rgba{grey, grey, grey, 255})) << x << "," << y;
      const Rgba pixel = alpha.At(x, y);
      ASSERT_EQ(pixel.a, ic04[i * 4]) << x << "," << y;
      // Colour is skipped only at alpha 0. A partly transparent pixel must still carry the
      // member's colour bytes unchanged, not scaled by its alpha.
      if (pixel.a != 0) {
        ASSERT_EQ(pixel, (Rgba{ic04[i * 4 + 1], ic04[i * 4 + 2], ic04[i * 4 + 3], ic04[i * 4]}))
            << x << "," << y;
      }
    }
  }
}

}  // namespace
