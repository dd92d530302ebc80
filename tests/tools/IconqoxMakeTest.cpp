// iconqox make: new families from PNG files, checked member by member in the file it writes
// and read back with iconqox members; and a one-line reason, with no file written, for
// everything it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bitset>

#include "IconServices.h"
#include "testkit/FamilyBuilding.h"
#include "tests/support/HostTest.h"
#include "tests/tools/IconqoxRun.h"

namespace {

using host::Rgba;
using testing::HasSubstr;
using testsupport::MemberBytes;
using testsupport::RunIconqox;
using testsupport::ToolRun;

// Paints small PNG files, passes them to the tool as pairs or single members, and inspects the
// icon file that results. Contents are checked on the stored bytes through Elements, apart from
// the tool's own reading, which the first test also compares. The pictures are one flat colour or
// two flat halves, so each expected byte can be stated exactly. The last test runs a table of
// refused command lines and checks the status, the single reason and that no output is left.
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kTeal{30, 140, 150, 255};

class IconqoxMake : public tooltest::HostScratchTest {
 protected:
  // A PNG in the scratch folder, every pixel from paint.
  std::string Png(const std::string& name, int32_t side,
                  const std::function<Rgba(int32_t, int32_t)>& paint) {
    const std::string path = scratch_.Path(name);
    tooltest::SavePng(testsupport::PaintedPicture(side, side, paint), path);
    return path;
  }
  std::string Uniform(const std::string& name, int32_t side, Rgba colour) {
    return Png(name, side, [colour](int32_t, int32_t) { return colour; });
  }
  // Black (opaque) on the left half, white on the right.
  std::string HalfMask(const std::string& name, int32_t side) {
    // Black stands for opaque in a mask, so at side 32 columns 0 to 15 end up with alpha 255 and
    // columns 16 to 31 with 0.
    return Png(name, side, [side](int32_t x, int32_t) { return x < side / 2 ? kBlack : kWhite; });
  }

  // Reads the file directly instead of through the tool. The map is returned by value, so it
  // outlives the family, which is closed on return.
  std::map<OSType, MemberBytes> Elements(const std::string& file) {
    tooltest::FileFamily family(file);
    return testsupport::AnsweredMembers(family.handle());
  }

};

TEST_F(IconqoxMake, StoresPairsAndMembersThenMembersReadsThemBack) {
  const std::string teal32 = Uniform("teal32.png", 32, kTeal);
  const std::string mask32 = HalfMask("mask32.png", 32);
  const std::string black16 = Uniform("black16.png", 16, kBlack);
  const std::string white16 = Uniform("white16.png", 16, kWhite);
  const std::string out = scratch_.Path("made.icns");

  ToolRun made = RunIconqox({"make", "--out", out, "--image", teal32, "--mask", mask32,
                             "--member", "Large32BitData=" + teal32, "--member",
                             "Large8BitMask=" + mask32,
                             // The mask half first: writing the data half afterwards keeps it.
                             "--member", "Small1BitMask=" + black16, "--member",
                             "Small1BitData=" + white16});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  // Read so that the byte count in the tool's last line can be compared with the real file size.
  const std::string bytes = tooltest::ReadFileBytes(out);
  EXPECT_THAT(made.out, HasSubstr("SetIconImage        32 x 32  " + teal32 + ", " + mask32 + "\n"));
  EXPECT_THAT(made.out, HasSubstr("Small1BitData       16 x 16  " + white16 + "\n"));
  EXPECT_THAT(made.out, testing::EndsWith("wrote " + out + ": " + std::to_string(bytes.size()) +
                                          " bytes\n"));

  std::map<OSType, MemberBytes> elements = Elements(out);
  // Counted before the lookups below, because operator[] on a map adds an empty entry for a
  // missing key and would change the count.
  ASSERT_EQ(elements.size(), 4u) << "want 'ic05', 'il32', 'l8mk' and 'ics#' only";
  const MemberBytes& ic05 = elements[kIcon32PixelARGBData];
  const MemberBytes& il32 = elements[kLarge32BitData];
  const MemberBytes& l8mk = elements[kLarge8BitMask];
  const MemberBytes& icsh = elements[kSmall1BitMask];
  // The lengths follow from the pixels: 32 * 32 * 4 = 4096 for colour, 32 * 32 = 1024 for a byte
  // mask, and two halves of 16 * 16 / 8 = 32 bytes for the one-bit pair.
  ASSERT_EQ(ic05.size(), 4096u);
  ASSERT_EQ(il32.size(), 4096u);
  ASSERT_EQ(l8mk.size(), 1024u);
  ASSERT_EQ(icsh.size(), 64u);
  for (size_t i = 0; i < 32 * 32; ++i) {
    // Pixel 33 is column 1 and opaque, pixel 20 is column 20 and clear.
    const bool opaque = i % 32 < 16;
    ASSERT_EQ(ic05[i * 4], opaque ? 255 : 0) << "pixel " << i;
    // Skips the leading alpha byte. The full colour is expected under clear pixels too, so neither
    // premultiplying nor clearing them would pass.
    ASSERT_EQ(MemberBytes(ic05.begin() + long(i * 4 + 1), ic05.begin() + long(i * 4 + 4)),
              (MemberBytes{kTeal.r, kTeal.g, kTeal.b})) << "pixel " << i;
    // The first byte of each pixel is left unchecked here; the transparency of this member is in
    // 'l8mk'.
    ASSERT_EQ(MemberBytes(il32.begin() + long(i * 4 + 1), il32.begin() + long(i * 4 + 4)),
              (MemberBytes{kTeal.r, kTeal.g, kTeal.b})) << "pixel " << i;
    ASSERT_EQ(l8mk[i], opaque ? 255 : 0) << "pixel " << i;
  }
  // The first half is the picture, where white is a 0 bit; the second half is the mask, where
  // black is a 1 bit. Had the later data write cleared the mask, the second check would fail.
  EXPECT_EQ(MemberBytes(icsh.begin(), icsh.begin() + 32), MemberBytes(32, 0x00));
  EXPECT_EQ(MemberBytes(icsh.begin() + 32, icsh.end()), MemberBytes(32, 0xFF));

  ToolRun members = RunIconqox({"members", out});
  ASSERT_EQ(members.status, 0) << members.err;
  // The absent lines show that nothing is derived: the 32-bit member does not bring an 8-bit one,
  // and the one-bit pair at 16 does not count as a 16-pixel icon image. Spacing is compared as
  // well, so a change of column widths breaks these.
  for (const char* line : {"Large32BitData       present 32 x 32      LastError 0\n",
                           "Large8BitMask        present 32 x 32      LastError 0\n",
                           "Small1BitMask        present 16 x 16      LastError 0\n",
                           "Small1BitData        present 16 x 16      LastError 0\n",
                           "GetIconImage(32)     present 32 x 32      LastError 0\n",
                           "Large8BitData        absent               LastError -2582\n",
                           "GetIconImage(16)     absent               LastError -2582\n"}) {
    EXPECT_THAT(members.out, HasSubstr(line));
  }
}

TEST_F(IconqoxMake, SettersScaleToTheMemberSize) {
  // One source is larger than its member, 64 to 32, and the other smaller, 16 to 128. Flat colour
  // makes the result exact whichever way the scaling blends neighbouring pixels.
  const std::string black64 = Uniform("black64.png", 64, kBlack);
  const std::string teal16 = Uniform("teal16.png", 16, kTeal);
  const std::string out = scratch_.Path("scaled.icns");
  ToolRun made = RunIconqox({"make", "--out", out, "--member", "Large8BitData=" + black64,
                             "--member", "Thumbnail32BitData=" + teal16});
  ASSERT_EQ(made.status, 0) << made.err;
  std::map<OSType, MemberBytes> elements = Elements(out);
  const MemberBytes& icl8 = elements[kLarge8BitData];
  const MemberBytes& it32 = elements[kThumbnail32BitData];
  // 32 * 32 = 1024 bytes at one per pixel and 128 * 128 * 4 = 65536 at four: the member's size
  // decides, not the source's.
  ASSERT_EQ(icl8.size(), 1024u);
  ASSERT_EQ(it32.size(), 65536u);
  // Black is the last entry of the standard 8-bit table.
  EXPECT_EQ(icl8, MemberBytes(1024, 255));
  for (size_t i = 0; i < 128 * 128; ++i) {
    ASSERT_EQ(MemberBytes(it32.begin() + long(i * 4 + 1), it32.begin() + long(i * 4 + 4)),
              (MemberBytes{kTeal.r, kTeal.g, kTeal.b})) << "pixel " << i;
  }
}

// Mid grey in one bit: the plain copy gives one colour throughout, --dither a mix.
TEST_F(IconqoxMake, DitherReachesTheEncoder) {
  const std::string grey = Uniform("grey32.png", 32, Rgba{128, 128, 128, 255});
  // Indexed by the dither flag: 0 counts the plain run, 1 the dithered one.
  size_t setBits[2] = {};
  for (bool dither : {false, true}) {
    const std::string out = scratch_.Path(dither ? "dithered.icns" : "plain.icns");
    std::vector<std::string> args = {"make", "--out", out, "--member", "Large1BitData=" + grey};
    if (dither) args.push_back("--dither");
    ToolRun made = RunIconqox(args);
    ASSERT_EQ(made.status, 0) << made.err;
    // Copied on purpose: Elements returns a temporary map, and a reference into it would dangle
    // after this statement.
    const MemberBytes icnh = Elements(out)[kLarge1BitMask];
    ASSERT_EQ(icnh.size(), 256u);
    // Only the first 128 bytes, the picture half with its 32 * 32 = 1024 bits; the mask half after
    // it would distort the count.
    for (size_t i = 0; i < 128; ++i) setBits[dither] += std::bitset<8>(icnh[i]).count();
  }
  // Mid grey may fall to either side of the threshold, so both all clear and all set are accepted,
  // but no mixture.
  EXPECT_TRUE(setBits[0] == 0 || setBits[0] == 1024) << setBits[0] << " of 1024 bits set";
  // Between 256 and 768 set bits proves a real mix without tying the test to one dither pattern.
  EXPECT_GT(setBits[1], 1024u / 4) << "dithered";
  EXPECT_LT(setBits[1], 1024u * 3 / 4) << "dithered";
}

TEST_F(IconqoxMake, RefusesWithOneLineReasonsAndWritesNothing) {
  const std::string teal32 = Uniform("teal32.png", 32, kTeal);
  const std::string mask32 = HalfMask("mask32.png", 32);
  const std::string mask16 = HalfMask("mask16.png", 16);
  const std::string teal20 = Uniform("teal20.png", 20, kTeal);
  const std::string mask20 = HalfMask("mask20.png", 20);
  // Never created, so that the tool meets a path with no file.
  const std::string absent = scratch_.Path("absent.png");
  const std::string out = scratch_.Path("out.icns");

  // Status 2 is for command lines that cannot be understood, 1 for files or pictures that fail
  // later. An image must be followed directly by its mask, so another option in between is refused
  // as well. The 20-pixel pair matches in size but fits no icon size, while 32 with 16 fails
  // because the two differ; both end with LastError -1.
  const tooltest::Refusal cases[] = {
      {{"--out", out}, 2, "nothing to store: give --from PNG, --image PNG --mask PNG or --member Name=PNG"},
      {{"--image", teal32, "--mask", mask32}, 2, "--out is required"},
      {{"--out", out, "--image", teal32}, 2, "--image " + teal32 + " needs its --mask right after it"},
      {{"--out", out, "--image", teal32, "--member", "Large32BitData=" + teal32}, 2, "needs its --mask"},
      {{"--out", out, "--mask", mask32}, 2, "--mask " + mask32 + " comes without an --image before it"},
      {{"--out", out, "--member", "Large9BitData=" + teal32}, 2, "--member wants Name=PNG"},
      {{"--out", out, "--member", "Large32BitData"}, 2, "--member wants Name=PNG"},
      {{"--out", out, "--member", "Large32BitData="}, 2, "--member wants Name=PNG"},
      {{"--out", out, "--member", "Large32BitData=" + teal32, teal32}, 2, "unexpected argument"},
      {{"--out", out, "--scale"}, 2, "unknown option \"--scale\""},
      {{"--out", out, "--member", "Large32BitData=" + absent}, 1, absent},
      {{"--out", out, "--image", teal32, "--mask", absent}, 1, absent},
      {{"--out", out, "--image", teal20, "--mask", mask20}, 1,
       "SetIconImage(" + teal20 + ", " + mask20 + ") stored nothing (20 x 20 and 20 x 20, LastError -1)"},
      {{"--out", out, "--image", teal32, "--mask", mask16}, 1, "(32 x 32 and 16 x 16, LastError -1)"},
      // Console pictures are no bitmap context: the setter cannot read them.
      {{"--out", out, "--kind", "console", "--member", "Large32BitData=" + teal32}, 1,
       "Large32BitData = " + teal32 + " stored nothing (LastError -1)"},
      {{"--out", scratch_.Path("no/such.icns"), "--member", "Large32BitData=" + teal32}, 1,
       "cannot write " + scratch_.Path("no/such.icns")},
  };
  for (const tooltest::Refusal& c : cases) {
    // The rows hold only what follows the subcommand, so it is put in front here.
    std::vector<std::string> args = {"make"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::string shown = testing::PrintToString(args);
    ToolRun run = RunIconqox(args);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_THAT(run.err, HasSubstr("iconqox make: ")) << shown;
    EXPECT_THAT(run.err, HasSubstr(c.reason)) << shown;
    EXPECT_EQ(run.errLines(), 1) << run.err;
    EXPECT_EQ(run.out, "") << shown;
    // The rows share this path, so a file left behind by one would make the later ones fail too;
    // the row shown tells where it began.
    EXPECT_FALSE(tooltest::FileExists(out)) << shown;
    // The ".partial" name is checked too, so that a refused run leaves no half-written file beside
    // the target.
    EXPECT_FALSE(tooltest::FileExists(out + ".partial")) << shown;
  }
}

}  // namespace
