// iconqox info and convert over many files: every element listed in file order (checked
// against a walk of the bytes written here), pictures equal to the family's own members, and
// one line per bad file with the rest still done.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "IconServices.h"
#include "testkit/FamilyBuilding.h"
#include "testkit/TestData.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using host::Rgba;
using testing::HasSubstr;
using testsupport::RunIconqox;
using testsupport::ToolRun;

const char* const kSharedFiles[] = {"classic_genericjavaapp.icns", "classic_legacy_qt.icns",
                                    "modern_iconutil_squeak.icns", "modern_png_toc_qt.icns",
                                    "odd_jp2_icnv_7zicon.icns"};

// One element as its header in the file gives it: offset counts from the start of the file, and
// bytes includes the element's own 8-byte header.
struct WalkedElement {
  std::string type;
  uint32_t offset, bytes;
};

// Reads a big-endian length; the caller makes sure that four bytes follow at. The unsigned char
// view matters where char is signed: a byte of 0x80 or more would otherwise spread its sign over
// the higher bytes.
uint32_t Be32(const std::string& s, size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Lists the elements without the tool's help, so that the tool's listing is held against an
// independent reading of the same bytes.
std::vector<WalkedElement> Walk(const std::string& bytes) {
  std::vector<WalkedElement> elements;
  // The first 8 bytes are the family's type and total length. The walk ends at the file's end or
  // at that total, whichever comes first, and at + 8 <= size keeps both reads of an element header
  // inside the string.
  for (size_t at = 8; at + 8 <= bytes.size() && at < Be32(bytes, 4);) {
    const uint32_t length = Be32(bytes, at + 4);
    // A length below 8 cannot even cover the element's header, and a zero would keep the loop at
    // the same place for good.
    if (length < 8) break;
    elements.push_back({bytes.substr(at, 4), uint32_t(at), length});
    at += length;
  }
  return elements;
}

TEST(IconqoxInfo, ListsEveryElementOfTheRealFilesInFileOrder) {
  // The first file stands for the whole set: when it is absent the test is skipped, not failed.
  if (tooltest::SharedIcns(kSharedFiles[0]).empty()) {
    GTEST_SKIP() << testsupport::SharedDataMissing("icns/classic_genericjavaapp.icns");
  }
  for (const char* name : kSharedFiles) {
    SCOPED_TRACE(name);
    const std::string path = tooltest::SharedIcns(name);
    const std::vector<WalkedElement> walked = Walk(tooltest::ReadFileBytes(path));
    // With no elements the loop below would pass without checking anything.
    ASSERT_FALSE(walked.empty());
    ToolRun text = RunIconqox({"info", path});
    ToolRun json = RunIconqox({"info", "--json", path});
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(json.status, 0) << json.err;
    size_t textAt = 0, jsonAt = 0;
    for (const WalkedElement& e : walked) {
      const std::string line = "'" + e.type + "'";
      // Each search starts where the last match was found, so a type listed before its predecessor
      // is not found and the order is tested along with the presence.
      textAt = text.out.find(line, textAt);
      ASSERT_NE(textAt, std::string::npos) << line << " missing or out of order";
      // The size is looked for within this element's line, so that another element's size cannot
      // satisfy it.
      const size_t end = text.out.find('\n', textAt);
      EXPECT_THAT(text.out.substr(textAt, end - textAt), HasSubstr(" " + std::to_string(e.bytes) + " bytes"));
      // The record is left open after the byte count, so any further fields of the element do not
      // matter here.
      const std::string record = "{\"type\":\"" + e.type + "\",\"offset\":" +
                                 std::to_string(e.offset) + ",\"bytes\":" + std::to_string(e.bytes);
      jsonAt = json.out.find(record, jsonAt);
      ASSERT_NE(jsonAt, std::string::npos) << record << " missing or out of order";
    }
    // Counting opening braces catches surplus records, which the searches above would pass over: a
    // file of 5 elements must give 5 + 1 + 7 = 13.
    EXPECT_EQ(size_t(std::count(json.out.begin(), json.out.end(), '{')),
              walked.size() + 1 + 7) << "one record per element, the file, and seven widths";
    for (int width : {16, 32, 48, 128, 256, 512, 1024}) {
      EXPECT_THAT(text.out, HasSubstr("Icon(" + std::to_string(width) + "): ")) << width;
    }
  }
  // Elements no script method reads are marked so; an old 8-bit family serves Icon(32) from
  // its 8-bit member with the 1-bit mask.
  ToolRun squeak = RunIconqox({"info", tooltest::SharedIcns("modern_iconutil_squeak.icns")});
  EXPECT_THAT(squeak.out, testing::ContainsRegex("'ic11'.*PNG.*read by no script method"));
  EXPECT_THAT(squeak.out, testing::ContainsRegex("'ic04'.*ARGB.*read by GetIconImage\\(16\\)"));
  ToolRun legacy = RunIconqox({"info", tooltest::SharedIcns("classic_legacy_qt.icns")});
  EXPECT_THAT(legacy.out, HasSubstr("Icon(32): 32x32 from Large8BitData, mask Large1BitMask"));
  EXPECT_THAT(legacy.out, testing::ContainsRegex("'icm8'.*read by no script method"));
}

// The member of the served size that the picture must equal: a 32-bit one as Icon Services
// answers it (alpha members compared where they are not clear).
bool EqualsA32BitMember(const tooltest::PngPixels& png, Handle family, bool* had32Bit) {
  // The picture's own width picks the candidates. A size up to 128 has two, with and without
  // alpha, and equalling either is enough. had32Bit tells the caller whether a false answer means
  // a difference or just that the family has no 32-bit member of that size.
  struct Candidate {
    int32_t size;
    OSType type;
    bool alpha;
  } candidates[] = {
      {16, kIcon16PixelARGBData, true},   {16, kSmall32BitData, false},
      {32, kIcon32PixelARGBData, true},   {32, kLarge32BitData, false},
      {48, kIcon48PixelARGBData, true},   {48, kHuge32BitData, false},
      {128, kIcon128PixelARGBData, true}, {128, kThumbnail32BitData, false},
      {256, kIcon256PixelARGBData, true}, {512, kIcon512PixelARGBData, true},
      {1024, kIcon1024PixelARGBData, true},
  };
  *had32Bit = false;
  for (const Candidate& c : candidates) {
    if (c.size != png.width) continue;
    const testsupport::MemberBytes bytes = testsupport::FetchMember(family, c.type);
    // Four bytes a pixel are expected, 32 * 32 * 4 = 4096 for size 32; a fetch that gives any
    // other amount is passed over as no member.
    if (bytes.size() != size_t(c.size) * size_t(c.size) * 4) continue;
    *had32Bit = true;
    bool same = true;
    for (int32_t i = 0; same && i < c.size * c.size; ++i) {
      // Member pixels are laid out as alpha, red, green, blue, so the colours start at p[1]; in a
      // member without alpha the first byte is ignored.
      const uint8_t* p = &bytes[size_t(i) * 4];
      if (c.alpha && p[0] == 0) continue;
      const Rgba got = png.pixels[size_t(i)];
      same = got.r == p[1] && got.g == p[2] && got.b == p[3];
    }
    if (same) return true;
  }
  return false;
}

TEST(IconqoxConvert, RealFilesGiveTheirOwnMembers) {
  if (tooltest::SharedIcns(kSharedFiles[0]).empty()) {
    GTEST_SKIP() << testsupport::SharedDataMissing("icns/classic_genericjavaapp.icns");
  }
  tooltest::ScratchFolder scratch;
  // Widths are given both as a comma list and by repeating the option; all four pictures are read
  // below, so the two forms have to add up.
  std::vector<std::string> args = {"convert", "--width", "16,32", "--width", "128,512",
                                   "--what", "image", "--out", scratch.Path("out")};
  for (const char* name : kSharedFiles) args.push_back(tooltest::SharedIcns(name));
  ToolRun run = RunIconqox(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "no progress line when standard error is no terminal";
  int compared = 0;
  for (const char* name : kSharedFiles) {
    tooltest::FileFamily family(tooltest::SharedIcns(name));
    // Drops the 5 characters of ".icns", since outputs are named after the rest:
    // classic_legacy_qt-image16.png.
    const std::string stem = std::string(name).substr(0, std::string(name).size() - 5);
    for (int width : {16, 32, 128, 512}) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(width));
      // The file name carries the width asked for, while the comparison goes by the width the
      // picture really has.
      const tooltest::PngPixels png =
          tooltest::ReadPng(scratch.Path("out/" + stem + "-image" + std::to_string(width) + ".png"));
      ASSERT_FALSE(png.empty());
      bool had32Bit = false;
      const bool equal = EqualsA32BitMember(png, family.handle(), &had32Bit);
      // A picture with no 32-bit member of its size has nothing to be compared with here, so it is
      // left out of the count as well.
      if (had32Bit) {
        EXPECT_TRUE(equal) << "differs from every 32-bit member of size " << png.width;
        ++compared;
      }
    }
  }
  // Five files at four widths give 20 pictures; without this floor the test could pass with none
  // of them compared.
  EXPECT_GE(compared, 12) << "too few outputs came from a 32-bit member to mean anything";

  // The icon itself comes at the width asked, with the member's mask as alpha.
  ToolRun icon = RunIconqox({"convert", tooltest::SharedIcns("classic_genericjavaapp.icns"),
                             "--width", "20", "--out", scratch.Path("icon")});
  ASSERT_EQ(icon.status, 0) << icon.err;
  // Without --what image the name has no "image" part. None of the member sizes compared above is
  // 20, so the picture must have been scaled.
  const tooltest::PngPixels png = tooltest::ReadPng(scratch.Path("icon/classic_genericjavaapp-20.png"));
  EXPECT_EQ(png.width, 20);
  EXPECT_EQ(png.height, 20);
}

// Each bad input: one line naming it, a non-zero exit, nothing written for it; the good file
// among them is still converted.
TEST(IconqoxConvert, BadFilesAreReportedAndTheRestDone) {
  tooltest::ScratchFolder scratch;
  // A family of one raw 'is32'.
  const std::string good = scratch.Path("good.icns");
  std::string bytes = "icns";
  // The lengths nest: 0x0408 is 1032, an 8-byte header and 16 * 16 * 4 = 1024 bytes of pixels, and
  // 0x0410 is 1040, the family's header and that element.
  bytes += std::string("\0\0\x04\x10", 4);
  bytes += "is32";
  bytes += std::string("\0\0\x04\x08", 4);
  bytes += std::string(1024, '\x40');
  tooltest::WriteFileBytes(good, bytes);
  const std::string notFamily = scratch.Path("not.icns");
  tooltest::WriteFileBytes(notFamily, "this is text, not an icon family");
  const std::string truncated = scratch.Path("truncated.icns");
  // The header still gives 1040 bytes, of which 600 are there.
  tooltest::WriteFileBytes(truncated, bytes.substr(0, 600));
  const std::string claims = scratch.Path("claims.icns");
  std::string more = bytes;
  // Byte 5 belongs to the family's length at bytes 4 to 7, which grows from 0x0410 to 0x7f0410,
  // over 8 million.
  more[5] = '\x7f';  // the header gives far more than the file holds
  tooltest::WriteFileBytes(claims, more);
  const std::string element = scratch.Path("element.icns");
  std::string longElement = bytes;
  // Byte 13 belongs to the element's length at bytes 12 to 15. The family's own length stays
  // right, so the fault shows first when the element is reached.
  longElement[13] = '\x7f';  // the element runs past the end
  tooltest::WriteFileBytes(element, longElement);
  const std::string missing = scratch.Path("missing.icns");

  // Each reason is a piece of the message expected for that file. The family with the overlong
  // element is not among them; info is given it further down.
  struct Case {
    std::string file, reason;
  } cases[] = {
      {missing, "No such file"},
      {scratch.path(), "folder"},
      {notFamily, "not an icon family"},
      {truncated, "cut short"},
      {claims, "cut short"},
  };
  // The good file comes first and the bad ones follow, so one run has to both convert and report.
  std::vector<std::string> args = {"convert", "--width", "16", "--what", "image",
                                   "--out", scratch.Path("out"), good};
  for (const Case& c : cases) args.push_back(c.file);
  ToolRun run = RunIconqox(args);
  // One bad file is enough for exit status 1, even though the good one is converted.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errLines(), long(std::size(cases))) << run.err;
  for (const Case& c : cases) {
    EXPECT_THAT(run.err, HasSubstr(c.file)) << c.reason;
    EXPECT_THAT(run.err, HasSubstr(c.reason)) << c.file;
  }
  EXPECT_TRUE(tooltest::FileExists(scratch.Path("out/good-image16.png")));
  // One good file at one width makes one picture, so any second file would come from a bad input.
  EXPECT_EQ(tooltest::FilesIn(scratch.Path("out")), 1u) << "output for a bad file";

  // A second file of the same name is skipped rather than replace the first one's pictures.
  ASSERT_EQ(::mkdir(scratch.Path("other").c_str(), 0700), 0);
  // Same bytes and same stem in another folder: both inputs would write good-image16.png.
  tooltest::WriteFileBytes(scratch.Path("other/good.icns"), bytes);
  ToolRun twice = RunIconqox({"convert", good, scratch.Path("other/good.icns"), "--width", "16",
                              "--what", "image", "--out", scratch.Path("twice")});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.errLines(), 1) << twice.err;
  EXPECT_THAT(twice.err, HasSubstr("other/good.icns: an earlier file has the name good"));
  EXPECT_EQ(tooltest::FilesIn(scratch.Path("twice")), 1u);

  // The good file in front shows that its listing is still printed; the two error lines belong to
  // the other two.
  ToolRun info = RunIconqox({"info", good, element, notFamily});
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.errLines(), 2) << info.err;
  EXPECT_THAT(info.err, HasSubstr("element 'is32' at offset 8 claims"));
  EXPECT_THAT(info.out, HasSubstr("'is32'    32-bit colour"));

  // An output folder that cannot be made or written, and bad arguments.
  ASSERT_EQ(::chmod(scratch.Path("out").c_str(), 0500), 0);
  // Width 32 gives a name that the earlier run at 16 did not leave behind, so its absence below
  // means something.
  ToolRun locked = RunIconqox({"convert", good, "--width", "32", "--what", "image",
                                "--out", scratch.Path("out")});
  ::chmod(scratch.Path("out").c_str(), 0700);
  // Root may write despite the permission bits, so the refusal is expected of other users alone.
  if (::geteuid() != 0) {
    EXPECT_EQ(locked.status, 1);
    EXPECT_EQ(locked.errLines(), 1) << locked.err;
    EXPECT_FALSE(tooltest::FileExists(scratch.Path("out/good-image32.png")));
  }
  // A folder cannot be made beneath a regular file, whoever runs the test.
  ToolRun blocked = RunIconqox({"convert", good, "--width", "16", "--out", good + "/sub"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_EQ(blocked.errLines(), 1) << blocked.err;
  // In turn: an unknown option, a width that is no number, no width at all, an unknown --what, an
  // unknown option of info, and info without a file. Bad arguments exit with 2, which sets them
  // apart from the 1 of bad files.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"convert", good, "--width", "16", "--out", scratch.Path("o"), "--colour", "red"},
           {"convert", good, "--width", "16,x", "--out", scratch.Path("o")},
           {"convert", good, "--out", scratch.Path("o")},
           {"convert", good, "--width", "16", "--out", scratch.Path("o"), "--what", "both"},
           {"info", "--pretty", good},
           {"info"}}) {
    ToolRun r = RunIconqox(bad);
    EXPECT_EQ(r.status, 2) << bad[2];
    EXPECT_EQ(r.errLines(), 1) << r.err;
  }
  // Bad arguments must be refused before the output folder is created.
  EXPECT_FALSE(tooltest::FileExists(scratch.Path("o")));
  for (const char* command : {"info", "convert", "render", "members", "make", "describe"}) {
    ToolRun help = RunIconqox({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_THAT(help.out, HasSubstr(std::string("usage: iconqox ") + command));
  }
}

}  // namespace
