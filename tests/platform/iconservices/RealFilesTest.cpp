// Icon files written by other tools: every member of each is read, and what is read is checked
// against facts established without this reader (element offsets from a separate walk, members
// of the same picture in other codings, the standard colour table, transparent corners).
#include "tests/platform/iconservices/GuardedRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "testkit/TestData.h"

namespace {

using namespace icnstest;

std::string DataDir() { return testsupport::SharedDataDir() + "/icns/"; }

// The length counts the element's 8-byte header: 'ics#' at 8 with length 72 holds 64 bytes of
// payload and ends at 80, where 'ics8' starts.
struct StoredElement {
  const char* type;
  size_t offset;
  size_t length;
};

struct RealFile {
  const char* name;
  size_t size;
  std::vector<StoredElement> elements;
};

// Within a file the elements join up without gaps, and the last one ends at the file's size: in
// the first file 31188 + 16392 = 47580.
const std::vector<RealFile>& RealFiles() {
  static const std::vector<RealFile> files = {
      {"classic_genericjavaapp.icns", 47580,
       {{"ics#", 8, 72}, {"ics8", 80, 264}, {"is32", 344, 692}, {"s8mk", 1036, 264},
        {"ICN#", 1300, 264}, {"icl8", 1564, 1032}, {"il32", 2596, 2215}, {"l8mk", 4811, 1032},
        {"it32", 5843, 25345}, {"t8mk", 31188, 16392}}},
      {"classic_legacy_qt.icns", 6712,
       {{"ich8", 8, 2312}, {"icl8", 2320, 1032}, {"ics8", 3352, 264}, {"icm8", 3616, 200},
        {"ich4", 3816, 1160}, {"icl4", 4976, 520}, {"ics4", 5496, 136}, {"icm4", 5632, 104},
        {"ich#", 5736, 584}, {"ICN#", 6320, 264}, {"ics#", 6584, 72}, {"icm#", 6656, 56}}},
      {"modern_iconutil_squeak.icns", 243826,
       {{"ic12", 8, 3513}, {"ic07", 3521, 7598}, {"ic13", 11119, 16983}, {"ic08", 28102, 16983},
        {"ic04", 45085, 725}, {"ic14", 45810, 41427}, {"ic09", 87237, 41427},
        {"ic05", 128664, 2172}, {"ic10", 130836, 111066}, {"ic11", 241902, 1606},
        {"info", 243508, 318}}},
      {"modern_png_toc_qt.icns", 38792,
       {{"TOC ", 8, 64}, {"ic07", 72, 2998}, {"ic08", 3070, 5343}, {"ic09", 8413, 8305},
        {"ic10", 16718, 18225}, {"icp4", 34943, 653}, {"icp5", 35596, 1300},
        {"icp6", 36896, 1896}}},
      {"odd_jp2_icnv_7zicon.icns", 72410,
       {{"is32", 8, 473}, {"s8mk", 481, 264}, {"il32", 745, 1721}, {"l8mk", 2466, 1032},
        {"it32", 3498, 10878}, {"t8mk", 14376, 16392}, {"ic08", 30768, 11462},
        {"ic09", 42230, 30168}, {"icnV", 72398, 12}}},
  };
  return files;
}

OSType Type(const char* code) { return FourCC({code[0], code[1], code[2], code[3], 0}); }

// Answered length by type, from the member catalogue; types not listed are answered as stored.
const std::map<std::string, size_t>& AnsweredLengths() {
  // Colour members are answered at four bytes a pixel, so 'it32' with a side of 128 gives 65536.
  // 8-bit members and masks take one byte a pixel, and the '#' types hold an image and a mask of
  // one bit a pixel, so 'ics#' gives 2 * 32 = 64.
  static const std::map<std::string, size_t> lengths = {
      {"is32", 1024},   {"il32", 4096},    {"ih32", 9216},    {"it32", 65536},  {"s8mk", 256},
      {"l8mk", 1024},   {"h8mk", 2304},    {"t8mk", 16384},   {"ics#", 64},     {"ICN#", 256},
      {"ich#", 576},    {"icm#", 48},      {"ics4", 128},     {"icl4", 512},    {"ich4", 1152},
      {"icm4", 96},     {"ics8", 256},     {"icl8", 1024},    {"ich8", 2304},   {"icm8", 192},
      {"ic04", 1024},   {"ic05", 4096},    {"ic07", 65536},   {"ic08", 262144}, {"ic09", 1048576},
      {"ic10", 4194304}, {"ic11", 4096},   {"ic12", 16384},   {"ic13", 262144}, {"ic14", 1048576},
      {"icp4", 1024},   {"icp5", 4096},    {"icp6", 16384}};
  return lengths;
}

class RealFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const RealFile& file : RealFiles()) {
      Bytes bytes = ReadFileBytes(DataDir() + file.name);
      if (bytes.empty()) GTEST_SKIP() << testsupport::SharedDataMissing("icns/" + std::string(file.name));
      files_[file.name] = std::move(bytes);
    }
    // Taken before the test body runs, so a difference in TearDown is a handle that the body left
    // behind.
    handlesBefore_ = platform::LiveHandleCount();
  }
  void TearDown() override {
    if (!files_.empty()) {
      EXPECT_EQ(platform::LiveHandleCount(), handlesBefore_) << "handles leaked";
    }
  }

  const Bytes& File(const std::string& name) { return files_.at(name); }

  // A failed read is reported with EXPECT, since ASSERT can't be used in a function that returns a
  // value; the caller then goes on with whatever the output handle holds.
  Bytes Member(const std::string& file, OSType type) {
    OwnedHandle family(File(file)), out;
    EXPECT_EQ(GetIconFamilyData(family.get(), type, out.get()), noErr) << file << " " << TypeName(type);
    return out.bytes();
  }

 private:
  std::map<std::string, Bytes> files_;
  long handlesBefore_ = 0;
};

// Box-filtered to half (or a quarter) of the side, each of the four bytes on its own.
Bytes Reduce(const Bytes& pixels, int side, int factor) {
  const int out = side / factor;
  Bytes reduced(size_t(out) * out * 4);
  for (int y = 0; y < out; ++y)
    for (int x = 0; x < out; ++x)
      for (int k = 0; k < 4; ++k) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx)
            sum += pixels[((size_t(y) * factor + dy) * side + size_t(x) * factor + dx) * 4 + k];
        // Half the divisor is added so that the division rounds to nearest: for factor 2, a sum of
        // 43 gives (43 + 2) / 4 = 11, where plain division would give 10.
        reduced[(size_t(y) * out + x) * 4 + k] = uint8_t((sum + factor * factor / 2) / (factor * factor));
      }
  return reduced;
}

// Mean difference of red, green and blue over the pixels whose opacity is at least 250.
double ColourDifference(const Bytes& a, const Bytes& b, const Bytes& opacity) {
  // a and b hold four bytes a pixel and opacity one, so i counts pixels. Byte 0 of a pixel is its
  // opacity and is left out of the sum.
  double sum = 0;
  long count = 0;
  for (size_t i = 0; i < opacity.size(); ++i) {
    if (opacity[i] < 250) continue;
    for (int k = 1; k < 4; ++k) sum += std::abs(a[i * 4 + k] - b[i * 4 + k]);
    count += 3;
  }
  EXPECT_GT(count, 300) << "too few opaque pixels to compare";
  // A compared pixel adds 3 to the count, so the check above needs more than 100 of them. With
  // none, the huge result fails the caller's upper bound instead of dividing by zero.
  return count ? sum / double(count) : 1e9;
}

// The arguments aren't alike: a has four bytes a pixel with opacity first, b has one opacity byte
// a pixel. The length of b sets how many pixels are compared, so it mustn't be empty.
double AlphaDifference(const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (size_t i = 0; i < b.size(); ++i) sum += std::abs(a[i * 4] - b[i]);
  return sum / double(b.size());
}

TEST_F(RealFilesTest, EveryMemberIsReadAtItsCatalogueLength) {
  for (const RealFile& file : RealFiles()) {
    const Bytes& bytes = File(file.name);
    // The offsets below hold for a file of this exact size, so a different copy must stop the test
    // before it is cut up.
    ASSERT_EQ(bytes.size(), file.size) << file.name;
    for (const StoredElement& e : file.elements) {
      SCOPED_TRACE(std::string(file.name) + " " + e.type);
      const Bytes stored(bytes.begin() + long(e.offset + 8), bytes.begin() + long(e.offset + e.length));
      Bytes member;
      ASSERT_EQ(ReadGuarded(bytes, Type(e.type), &member), noErr);
      EXPECT_EQ(member, Member(file.name, Type(e.type))) << "the handle call answers the same";
      const auto known = AnsweredLengths().find(e.type);
      // In these files that leaves 'TOC ', 'info' and 'icnV', which must come back untouched.
      if (known == AnsweredLengths().end()) {
        EXPECT_EQ(member, stored);
        continue;
      }
      // For 's8mk' 264 - 8 = 256 equals the answered length, so its bytes must match below. 'is32'
      // in the first file stores 684 bytes and answers 1024, so here just its length is checked,
      // and its picture is left to the tests that compare codings.
      EXPECT_EQ(member.size(), known->second);
      // Members stored at their full length are the stored bytes; the others were decoded.
      if (stored.size() == known->second) {
        EXPECT_EQ(member, stored);
      }
    }
  }
}

// Equality is asked where both codings are lossless. Elsewhere the pictures were scaled or coded
// with loss, so the mean difference per byte, out of 255, gets a limit instead.
TEST_F(RealFilesTest, CodedMembersAgreeWithOtherCodingsOfTheSamePicture) {
  // The 'ARGB' planes and the PNG of one 32-pixel picture in the same file.
  EXPECT_EQ(Member("modern_iconutil_squeak.icns", kIcon32PixelARGBData),
            Member("modern_iconutil_squeak.icns", kIcon32PixelDoubleARGBData));

  // JPEG 2000 at 256 pixels against the run-length colour and the mask at 128.
  const std::string odd = "odd_jp2_icnv_7zicon.icns";
  const Bytes jp2 = Member(odd, kIcon256PixelARGBData);
  const Bytes halved = Reduce(jp2, 256, 2);
  const Bytes thumbnailMask = Member(odd, kThumbnail8BitMask);
  EXPECT_LT(AlphaDifference(halved, thumbnailMask), 5.0);
  EXPECT_LT(ColourDifference(halved, Member(odd, kThumbnail32BitData), thumbnailMask), 18.0);
  const Bytes jp2Large = Reduce(Member(odd, kIcon512PixelARGBData), 512, 2);
  // A member with its own alpha needs no separate mask: channel 0 of the reference picture gives
  // one opacity byte a pixel, the form ColourDifference expects.
  EXPECT_LT(ColourDifference(jp2Large, jp2, Channel(jp2, 0)), 4.0);
  EXPECT_LT(AlphaDifference(jp2Large, Channel(jp2, 0)), 2.0);

  // Run-length 128 pixels reduced to 32 against the run-length 32.
  const std::string classic = "classic_genericjavaapp.icns";
  EXPECT_LT(ColourDifference(Reduce(Member(classic, kThumbnail32BitData), 128, 4),
                             Member(classic, kLarge32BitData), Member(classic, kLarge8BitMask)),
            18.0);

  // PNG at 1024 pixels halved against the PNG at 512.
  const std::string png = "modern_png_toc_qt.icns";
  const Bytes p512 = Member(png, kIcon512PixelARGBData);
  const Bytes p1024 = Reduce(Member(png, kIcon1024PixelARGBData), 1024, 2);
  EXPECT_LT(ColourDifference(p1024, p512, Channel(p512, 0)), 2.0);
  EXPECT_LT(AlphaDifference(p1024, Channel(p512, 0)), 1.0);
}

TEST_F(RealFilesTest, RunLengthColourMatchesTheIndexedMemberThroughTheStandardTable) {
  // Entries start black, and rows that don't parse as four numbers with an index from 0 to 255 are
  // passed over, so a gap in the file can show up as a colour difference.
  std::vector<std::array<int, 3>> table(256);
  std::ifstream csv(testsupport::RepositoryDataDir() + "/cluts/clut72.csv");
  ASSERT_TRUE(csv) << "colour table 72 missing";
  std::string line;
  std::getline(csv, line);
  int index, r, g, b;
  while (std::getline(csv, line)) {
    if (std::sscanf(line.c_str(), "%d,%d,%d,%d", &index, &r, &g, &b) == 4 && index >= 0 && index < 256)
      table[size_t(index)] = {r, g, b};
  }
  const std::string classic = "classic_genericjavaapp.icns";
  const struct {
    OSType colour, indexed, mask;
  } pairs[] = {{kSmall32BitData, kSmall8BitData, kSmall8BitMask},
               {kLarge32BitData, kLarge8BitData, kLarge8BitMask}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(TypeName(pair.colour));
    const Bytes indices = Member(classic, pair.indexed);
    // Expanded to the four-byte layout with byte 0 left at 0, which ColourDifference doesn't read.
    Bytes expanded(indices.size() * 4);
    for (size_t i = 0; i < indices.size(); ++i)
      for (int k = 0; k < 3; ++k) expanded[i * 4 + 1 + k] = uint8_t(table[indices[i]][size_t(k)]);
    // An 8-bit index is the nearest of 256 colours: a few steps off, never a different picture.
    EXPECT_LT(ColourDifference(Member(classic, pair.colour), expanded, Member(classic, pair.mask)), 10.0);
  }
}

TEST_F(RealFilesTest, AlphaMembersHaveTransparentCorners) {
  for (const RealFile& file : RealFiles()) {
    for (const StoredElement& e : file.elements) {
      const std::string type = e.type;
      // Picks 'ic07' or 'icp4' but not 'icl8', 'ics#' or 'icnV': the third character must be a
      // digit or 'p'.
      const bool alpha = type.compare(0, 2, "ic") == 0 && (std::isdigit(uint8_t(type[2])) || type[2] == 'p');
      if (!alpha) continue;
      SCOPED_TRACE(std::string(file.name) + " " + type);
      const Bytes pixels = Member(file.name, Type(e.type));
      // The side is worked back from the length: 4096 bytes are 1024 pixels, so 32. The check
      // below confirms a square before the corners, here 0, 31, 992 and 1023, are used as indices.
      const size_t side = size_t(std::lround(std::sqrt(double(pixels.size() / 4))));
      ASSERT_EQ(side * side * 4, pixels.size());
      for (size_t corner : {size_t(0), side - 1, side * (side - 1), side * side - 1})
        EXPECT_EQ(pixels[corner * 4], 0) << "corner " << corner;
    }
  }
}

TEST_F(RealFilesTest, EveryMemberRoundTripsThroughAFamilyOfOurOwn) {
  for (const RealFile& file : RealFiles()) {
    SCOPED_TRACE(file.name);
    OwnedHandle ours;
    std::vector<std::pair<OSType, Bytes>> members;
    for (const StoredElement& e : file.elements) {
      // A table of contents lists the types and lengths of the file it came from, which wouldn't
      // be true of this family.
      if (std::string(e.type) == "TOC ") continue;
      members.emplace_back(Type(e.type), Member(file.name, Type(e.type)));
      OwnedHandle member(members.back().second);
      ASSERT_EQ(SetIconFamilyData(ours.get(), members.back().first, member.get()), noErr);
    }
    // Reading waits until the whole family is written, so a later write that damaged an earlier
    // member would show.
    for (const auto& [type, bytes] : members) {
      OwnedHandle out;
      ASSERT_EQ(GetIconFamilyData(ours.get(), type, out.get()), noErr);
      EXPECT_EQ(out.bytes(), bytes) << TypeName(type);
    }
  }
}

TEST_F(RealFilesTest, WritingIntoAFamilyWithATableOfContentsKeepsItTrue) {
  OwnedHandle family(File("modern_png_toc_qt.icns"));
  // The file already has a 128-pixel member, which is replaced, while the 16-pixel type is new and
  // gets appended; both paths have to update the table.
  OwnedHandle raw(TestImage(128, 3)), small(TestImage(16, 4));
  ASSERT_EQ(SetIconFamilyData(family.get(), kIcon128PixelARGBData, raw.get()), noErr);
  ASSERT_EQ(SetIconFamilyData(family.get(), kIcon16PixelARGBData, small.get()), noErr);
  // Walked here by hand: the table first, then the elements it must list.
  const Bytes bytes = family.bytes();
  ASSERT_EQ(BigEndian32At(bytes, 4), bytes.size());
  ASSERT_EQ(BigEndian32At(bytes, 8), kIconFamilyTableOfContentsType);
  const size_t tableEnd = 8 + BigEndian32At(bytes, 12);
  // The first entry is at 16, after the family's header and the table's own. An entry is 8 bytes,
  // the type and full length of an element, in file order.
  size_t entry = 16, at = tableEnd;
  while (at < bytes.size()) {
    ASSERT_LT(entry, tableEnd) << "an element missing from the table";
    EXPECT_EQ(BigEndian32At(bytes, entry), BigEndian32At(bytes, at));
    EXPECT_EQ(BigEndian32At(bytes, entry + 4), BigEndian32At(bytes, at + 4));
    at += BigEndian32At(bytes, at + 4);
    entry += 8;
  }
  // Ending exactly here means the table has no entries left over for elements that aren't there.
  EXPECT_EQ(entry, tableEnd);
  EXPECT_EQ(tableEnd, 8u + 8 + 8 * 8) << "seven elements plus the appended one";
  OwnedHandle out;
  ASSERT_EQ(GetIconFamilyData(family.get(), kIcon128PixelARGBData, out.get()), noErr);
  EXPECT_EQ(out.bytes(), TestImage(128, 3));
}

TEST_F(RealFilesTest, DamagedJpeg2000IsRefused) {
  const Bytes& file = File("odd_jp2_icnv_7zicon.icns");
  const Bytes payload(file.begin() + 30768 + 8, file.begin() + 30768 + 11462);
  Bytes forged = payload;
  // The codestream's size marker (after the boxes before 'jp2c'), made to claim 65535 pixels.
  const Bytes siz = {0xFF, 0x4F, 0xFF, 0x51};
  const auto found = std::search(forged.begin(), forged.end(), siz.begin(), siz.end());
  ASSERT_NE(found, forged.end());
  // The two markers take 4 bytes, and the segment's length and capabilities 2 each, so the width
  // starts 8 bytes in, followed by the height. Both are 4 bytes with the high byte first: 00 00 FF
  // FF is 65535.
  const size_t xsiz = size_t(found - forged.begin()) + 8;
  forged[xsiz] = forged[xsiz + 4] = 0;
  forged[xsiz + 1] = forged[xsiz + 5] = 0;
  forged[xsiz + 2] = forged[xsiz + 6] = 0xFF;
  forged[xsiz + 3] = forged[xsiz + 7] = 0xFF;
  const struct {
    const char* what;
    OSType type;
    Bytes payload;
  } cases[] = {
      {"in a member of another size", kIcon512PixelARGBData, payload},
      {"cut in half", kIcon256PixelARGBData, Bytes(payload.begin(), payload.begin() + long(payload.size() / 2))},
      {"claiming another size", kIcon256PixelARGBData, forged},
      {"in an indexed member", kLarge8BitData, payload},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadGuarded(Family({{c.type, c.payload}}), c.type), paramErr) << c.what;
  }
  Bytes pixels;
  // The untouched payload, wrapped the same way, has to be read, which shows that the refusals
  // come from the damage and not from the wrapping.
  ASSERT_EQ(ReadGuarded(Family({{kIcon256PixelARGBData, payload}}), kIcon256PixelARGBData, &pixels), noErr);
  EXPECT_EQ(pixels, Member("odd_jp2_icnv_7zicon.icns", kIcon256PixelARGBData));
}

}  // namespace
