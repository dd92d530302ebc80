// CopyBits between depths and tables: scaling, colour matching, dithering, clipping.
#include <cstring>

#include "QuickDrawTesting.h"

namespace qdtest {
namespace {

// A world's description: depth, colour table (a standard id, or colours of its own, or none)
// and pixels as GetPixel numbers them.
struct Picture {
  short depth;
  short tableId;
  std::vector<RGBColor> colors;
  int width, height;
  std::vector<uint32_t> pixels;
};

// A world made from a description; its table handle is disposed once the world has its copy.
struct WorldOf {
  // Initialisers run in declaration order: table gets its null, then Table(p) fills it while the
  // arguments for world are built. By the time the body runs, table holds the handle to dispose,
  // or null.
  explicit WorldOf(const Picture& p) : world(p.depth, MakeRect(p.width, p.height), Table(p)) {
    if (table) {
      // GetCTable's tables go back through DisposeCTable, while MakeTable's are plain handles from
      // NewHandleClear. The fixture counts both kinds, so one left over fails the test.
      if (p.tableId)
        QuickDraw().DisposeCTable(table);
      else
        DisposeHandle(reinterpret_cast<Handle>(table));
    }
    // Pixels run row by row: with a width of 4, i = 6 lands at column 2, row 1. An empty list
    // writes nothing and leaves the world as it was made, which is how the tests get a blank
    // destination.
    for (size_t i = 0; i < p.pixels.size(); ++i)
      SetPixel(world, p.depth, int(i) % p.width, int(i) / p.width, p.pixels[i]);
  }
  CTabHandle Table(const Picture& p) {
    table = p.tableId ? QuickDraw().GetCTable(p.tableId) : p.colors.empty() ? nullptr : MakeTable(p.colors);
    return table;
  }
  std::vector<uint32_t> Pixels(const Picture& p) const {
    std::vector<uint32_t> out;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) out.push_back(GetPixel(world, p.depth, x, y));
    return out;
  }
  // Must stay declared before world: otherwise its null initialiser would run after Table(p) had
  // stored the handle, and the body would have nothing to dispose.
  CTabHandle table = nullptr;
  ScopedWorld world;
};

struct CopyCase {
  const char* name;
  Picture source;
  Picture destination;  // its pixels are the expected result
  // Dither example: in flat grey 0x80 the first pixel is nearer white (index 0) and leaves an
  // error of -127. 7/16 of that brings the next to about 72, nearer black (index 1), whose own
  // error lifts the third to about 160, white again. Hence 0, 1, 0, 1, where srcCopy gives 0
  // throughout.
  short mode;
};

// Red, green and blue each have one full channel and so lie equally far from black. With white,
// green, red, blue as the table, black ties between indices 1, 2 and 3, and the expected answer is
// 1.
const RGBColor kBlack{0, 0, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF}, kRed{0xFFFF, 0, 0},
    kGreen{0, 0xFFFF, 0}, kBlue{0, 0, 0xFFFF};

// The scaled results can be worked by hand. Reducing averages by covered area: three greys 30, 90,
// 210 onto two pixels give (30 + 90 / 2) / 1.5 = 50 (0x32) and (90 / 2 + 210) / 1.5 = 170 (0xAA).
// Enlarging takes the source pixel under each centre: three onto four puts the centres at 0.375,
// 1.125, 1.875 and 2.625, so pixels 0, 1, 1, 2.
const CopyCase kCases[] = {
    {"DirectExactAtOneToOne", {32, 0, {}, 3, 1, {0x123456, 0xFFFFFF, 0x000000}},
     {24, 0, {}, 3, 1, {0x123456, 0xFFFFFF, 0x000000}}, srcCopy},
    {"DirectToThirtyTwo", {24, 0, {}, 2, 1, {0xFEDCBA, 0x010203}},
     {32, 0, {}, 2, 1, {0xFEDCBA, 0x010203}}, ditherCopy},
    {"SixteenBitsKeepFiveBitsAChannel", {24, 0, {}, 4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080}},
     {16, 0, {}, 4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848484}}, srcCopy},
    {"ReducingAveragesTheArea", {32, 0, {}, 2, 2, {0x000000, 0xFFFFFF, 0xFF0000, 0x0000FF}},
     {24, 0, {}, 1, 1, {0x804080}}, srcCopy},
    {"ReducingWeighsPartlyCoveredPixels", {24, 0, {}, 3, 1, {0x1E1E1E, 0x5A5A5A, 0xD2D2D2}},
     {24, 0, {}, 2, 1, {0x323232, 0xAAAAAA}}, srcCopy},
    {"EnlargingReplicatesPixels", {24, 0, {}, 2, 1, {0x111111, 0x222222}},
     {24, 0, {}, 4, 1, {0x111111, 0x111111, 0x222222, 0x222222}}, srcCopy},
    {"EnlargingTakesThePixelUnderTheCentre", {24, 0, {}, 3, 1, {0x111111, 0x222222, 0x333333}},
     {24, 0, {}, 4, 1, {0x111111, 0x222222, 0x222222, 0x333333}}, srcCopy},
    {"EnlargingIndicesInTwoDimensions", {8, 72, {}, 2, 2, {1, 2, 3, 4}},
     {8, 72, {}, 4, 4, {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}}, srcCopy},
    {"IndicesGoToTheNearestColourOfAnotherTable", {8, 72, {}, 3, 1, {35, 0, 255}},
     {8, 40, {}, 3, 1, {170, 0, 255}}, srcCopy},
    {"DirectColourToTheFourBitTable", {24, 0, {}, 4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x646464}},
     {4, 68, {}, 4, 1, {3, 8, 6, 13}}, srcCopy},
    {"ThirtyTwoBitsToTheEightBitTableIgnoreTheFirstByte",
     {32, 0, {}, 5, 1, {0xFFFFFF, 0xFF0000, 0x00FFFF, 0x000000, 0xEE0000}},
     {8, 72, {}, 5, 1, {0, 35, 180, 255, 215}}, ditherCopy},
    {"FlatGreyToOneBitWithoutDithering", {24, 0, {}, 4, 1, {0x808080, 0x808080, 0x808080, 0x808080}},
     {1, 33, {}, 4, 1, {0, 0, 0, 0}}, srcCopy},
    {"FlatGreyToOneBitWithDithering", {24, 0, {}, 4, 1, {0x808080, 0x808080, 0x808080, 0x808080}},
     {1, 33, {}, 4, 1, {0, 1, 0, 1}}, ditherCopy},
    {"IndicesBetweenTablesOfEqualColoursAreKept", {1, 0, {kBlack, kBlack}, 2, 1, {1, 0}},
     {1, 0, {kBlack, kBlack}, 2, 1, {1, 0}}, srcCopy},
    // Ramps whose dithered pixels depend on each of the four diffusion weights (7 right, 3
    // below left, 5 below, 1 below right, in sixteenths): any other order gives other pixels.
    {"GreyRampToOneBitDiffusesIntoTheNextRows",
     {24, 0, {}, 5, 3, {0x0A0A0A, 0x323232, 0x5A5A5A, 0x828282, 0xAAAAAA,
                        0x1E1E1E, 0x464646, 0x6E6E6E, 0x969696, 0xBEBEBE,
                        0x323232, 0x5A5A5A, 0x828282, 0xAAAAAA, 0xD2D2D2}},
     {1, 33, {}, 5, 3, {1, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0}}, ditherCopy},
    {"DarkGreyRampToTheFourBitTableWithDithering",
     {24, 0, {}, 4, 3, {0x0A0A0A, 0x141414, 0x1E1E1E, 0x282828, 0x1E1E1E, 0x282828,
                        0x323232, 0x3C3C3C, 0x323232, 0x3C3C3C, 0x464646, 0x505050}},
     {4, 68, {}, 4, 3, {15, 15, 14, 15, 14, 14, 14, 14, 14, 15, 14, 14}}, ditherCopy},
    {"EqualColoursInOneTableTieToTheLowerIndex", {1, 0, {kBlack, kBlack}, 2, 1, {1, 0}},
     {1, 0, {kBlack, kWhite}, 2, 1, {0, 0}}, srcCopy},
    {"EqualDistancesTieToTheLowerIndex", {24, 0, {}, 1, 1, {0x000000}},
     {2, 0, {kWhite, kGreen, kRed, kBlue}, 1, 1, {1}}, srcCopy},
    {"EqualDistancesTieToTheLowerIndexWhateverTheColour", {24, 0, {}, 1, 1, {0x000000}},
     {1, 0, {kRed, kGreen}, 1, 1, {0}}, ditherCopy},
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyBitsCases : public QuickDrawTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyBitsCases, GivesTheExpectedPixels) {
  const CopyCase& c = GetParam();
  WorldOf source(c.source);
  // Same size, depth and table as the expected picture but no pixels, so the expected values are
  // never in the world before the copy.
  Picture blank = c.destination;
  blank.pixels.clear();
  WorldOf destination(blank);
  ASSERT_EQ(source.world.status(), noErr);
  ASSERT_EQ(destination.world.status(), noErr);
  const Rect sr = MakeRect(c.source.width, c.source.height);
  const Rect dr = MakeRect(c.destination.width, c.destination.height);
  QuickDraw().CopyBits(source.world.bits(), destination.world.bits(), &sr, &dr, c.mode, nullptr);
  EXPECT_EQ(QuickDraw().QDError(), noErr);
  EXPECT_EQ(destination.Pixels(c.destination), c.destination.pixels);
}

INSTANTIATE_TEST_SUITE_P(DepthsAndModes, CopyBitsCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using CopyBits = QuickDrawTest;

TEST_F(CopyBits, IndicesExpandToTheHighBytesOfTheTableAndMatchBackExactly) {
  struct Table {
    short depth, id;
  } tables[] = {{1, 33}, {4, 68}, {8, 40}, {8, 72}};
  for (const Table& t : tables) {
    const std::vector<TableEntry> entries = StandardTableFromData(t.id);
    const int n = 1 << t.depth;
    Picture indexed{t.depth, t.id, {}, n, 1, {}};
    for (int i = 0; i < n; ++i) indexed.pixels.push_back(uint32_t(i));
    WorldOf source(indexed);
    for (short depth : {short(24), short(32)}) {
      SCOPED_TRACE("table " + std::to_string(t.id) + " to depth " + std::to_string(depth));
      ScopedWorld direct(depth, MakeRect(n, 1));
      const Rect r = MakeRect(n, 1);
      QuickDraw().CopyBits(source.world.bits(), direct.bits(), &r, &r, srcCopy, nullptr);
      for (int i = 0; i < n; ++i) {
        const auto& e = entries[size_t(i)];
        EXPECT_EQ(GetPixel(direct, depth, i, 0), uint32_t(e.r8 << 16 | e.g8 << 8 | e.b8)) << i;
        if (depth == 32) {
          EXPECT_EQ(direct.row(0)[4 * i], 0) << "the first byte is written 0";
        }
      }
      // A colour found exactly in the table leaves no error to diffuse, so dithering must give the
      // same indices as the plain copy. The round trip also needs every entry to stay distinct
      // when reduced to 8 bits a channel, or the lower of two equal ones would come back.
      for (short mode : {srcCopy, ditherCopy}) {
        Picture back = indexed;
        back.pixels.clear();
        WorldOf again(back);
        QuickDraw().CopyBits(direct.bits(), again.world.bits(), &r, &r, mode, nullptr);
        EXPECT_EQ(again.Pixels(indexed), indexed.pixels) << "mode " << mode;
      }
    }
  }
}

// Share of black pixels in columns [x0, x1) of a 1-bit world.
double BlackShare(const ScopedWorld& world, int x0, int x1, int height) {
  int black = 0;
  for (int y = 0; y < height; ++y)
    for (int x = x0; x < x1; ++x) black += int(GetPixel(world, 1, x, y));
  return double(black) / ((x1 - x0) * height);
}

TEST_F(CopyBits, GreyGradientToOneBitIsDiffusedOnlyWhenDithering) {
  const int width = 256, height = 16;
  ScopedWorld gradient(24, MakeRect(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SetPixel(gradient, 24, x, y, uint32_t(x * 0x010101));
  const Rect r = MakeRect(width, height);
  CTabHandle bw = QuickDraw().GetCTable(33);

  ScopedWorld plain(1, r, bw), dithered(1, r, bw);
  // The worlds took their own copies, so the table can go before either CopyBits call.
  QuickDraw().DisposeCTable(bw);
  QuickDraw().CopyBits(gradient.bits(), plain.bits(), &r, &r, srcCopy, nullptr);
  QuickDraw().CopyBits(gradient.bits(), dithered.bits(), &r, &r, ditherCopy, nullptr);

  // Plain copy: a hard edge, black up to grey 127 and white from 128 on, in every row.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(GetPixel(plain, 1, x, y), x < 128 ? 1u : 0u) << x;

  // Diffused: each band of columns is black in proportion to its darkness.
  int changes = 0;
  // Starts at column 1 because each pixel is compared with its left neighbour. The hard edge of
  // the plain copy would give one change a row, 16 in all; the test asks for more than 320.
  for (int y = 0; y < height; ++y)
    for (int x = 1; x < width; ++x) changes += GetPixel(dithered, 1, x, y) != GetPixel(dithered, 1, x - 1, y);
  EXPECT_GT(changes, 20 * height);
  for (int band = 0; band < width; band += 32) {
    // The mean grey of columns band to band + 31 is band + 15.5. For band 0 that gives 1 - 15.5 /
    // 255, about 0.94 black, and for band 224 about 0.06. The tolerance of 0.06 is some 30 of a
    // band's 512 pixels.
    const double darkness = 1.0 - (band + 15.5) / 255.0;
    EXPECT_NEAR(BlackShare(dithered, band, band + 32, height), darkness, 0.06) << "band " << band;
  }
}

TEST_F(CopyBits, BlackAndWhiteTakeTheCurrentPortsColours) {
  ScopedWorld bw(1, MakeRect(2, 1));
  SetPixel(bw, 1, 0, 0, 1);  // black, then white
  ScopedWorld out(24, MakeRect(2, 1));
  const Rect r = MakeRect(2, 1);
  const RGBColor fore{0xC8FF, 0x1000, 0x0000}, back{0x0000, 0x2000, 0xC8FF};
  // The colours go to the current port. Neither bw nor out is made current here, yet the copy must
  // use them: index 1 (black) takes the foreground and index 0 (white) the background.
  QuickDraw().RGBForeColor(&fore);
  QuickDraw().RGBBackColor(&back);
  QuickDraw().CopyBits(bw.bits(), out.bits(), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(GetPixel(out, 24, 0, 0), 0xC81000u);
  EXPECT_EQ(GetPixel(out, 24, 1, 0), 0x0020C8u);

  // With black on white again, the colours come through unchanged.
  QuickDraw().ForeColor(blackColor);
  QuickDraw().BackColor(whiteColor);
  ScopedWorld grey(24, MakeRect(1, 1));
  SetPixel(grey, 24, 0, 0, 0x806040);
  const Rect one = MakeRect(1, 1);
  QuickDraw().CopyBits(grey.bits(), out.bits(), &one, &one, srcCopy, nullptr);
  EXPECT_EQ(GetPixel(out, 24, 0, 0), 0x806040u);
}

TEST_F(CopyBits, CopiesAreClippedToBothPixelMaps) {
  ScopedWorld source(8, MakeRect(2, 1));
  SetPixel(source, 8, 0, 0, 7);
  SetPixel(source, 8, 1, 0, 9);
  ScopedWorld destination(8, MakeRect(4, 1));
  std::memset(destination.row(0), 42, 4);

  // Half of the source rectangle lies left of the source: those pixels are left alone.
  const Rect sr{0, -2, 1, 2}, dr = MakeRect(4, 1);
  // Both rectangles are 4 wide (a Rect is top, left, bottom, right), so nothing is scaled.
  // Destination columns 0 and 1 correspond to source columns -2 and -1, which do not exist;
  // columns 2 and 3 take source pixels 0 and 1.
  QuickDraw().CopyBits(source.bits(), destination.bits(), &sr, &dr, srcCopy, nullptr);
  const UInt8 expected[] = {42, 42, 7, 9};
  EXPECT_EQ(std::memcmp(destination.row(0), expected, 4), 0);

  // A destination rectangle hanging over both ends writes only inside.
  const Rect whole = MakeRect(2, 1), wide{-1, -3, 2, 5};
  // The scale comes from the whole 8-wide rectangle, not from its visible part. Column 0 is the
  // fourth of the eight, its centre at 3.5 * 2 / 8 = 0.875 and so in source pixel 0; column 1 is
  // at 1.125, in pixel 1, as are the rest.
  QuickDraw().CopyBits(source.bits(), destination.bits(), &whole, &wide, srcCopy, nullptr);
  const UInt8 stretched[] = {7, 9, 9, 9};
  EXPECT_EQ(std::memcmp(destination.row(0), stretched, 4), 0);
}

TEST_F(CopyBits, RectanglesAreInTheBoundsOwnCoordinates) {
  ScopedWorld source(24, Rect{10, 20, 11, 22});
  // SetPixel counts from the world's own corner, so x = 1 is column 21 in the bounds' coordinates,
  // the one sr picks out.
  SetPixel(source, 24, 1, 0, 0xABCDEF);
  ScopedWorld destination(24, Rect{-5, -5, -4, -3});
  const Rect sr{10, 21, 11, 22}, dr{-5, -5, -4, -4};
  QuickDraw().CopyBits(source.bits(), destination.bits(), &sr, &dr, srcCopy, nullptr);
  EXPECT_EQ(GetPixel(destination, 24, 0, 0), 0xABCDEFu);
  EXPECT_EQ(GetPixel(destination, 24, 1, 0), 0u);
}

TEST_F(CopyBits, OverlappingCopyWithinOneWorldReadsTheOriginalPixels) {
  ScopedWorld world(8, MakeRect(4, 1));
  const UInt8 start[] = {1, 2, 3, 4};
  std::memcpy(world.row(0), start, 4);
  const Rect sr{0, 0, 1, 3}, dr{0, 1, 1, 4};
  // Copied in place from left to right, pixel 0 would spread and give 1, 1, 1, 1. The expected
  // result needs each source pixel read before it is overwritten.
  QuickDraw().CopyBits(world.bits(), world.bits(), &sr, &dr, srcCopy, nullptr);
  const UInt8 shifted[] = {1, 1, 2, 3};
  EXPECT_EQ(std::memcmp(world.row(0), shifted, 4), 0);
}

TEST_F(CopyBits, RefusedCallsLeaveTheDestinationAlone) {
  ScopedWorld source(24, MakeRect(1, 1)), destination(24, MakeRect(1, 1));
  SetPixel(source, 24, 0, 0, 0xFFFFFF);
  const Rect r = MakeRect(1, 1), empty{0, 0, 0, 0};
  int notABitMap = 0;
  RgnHandle mask = reinterpret_cast<RgnHandle>(&notABitMap);
  const BitMap* madeUp = reinterpret_cast<const BitMap*>(&notABitMap);
  GWorldPtr gone;
  ASSERT_EQ(QuickDraw().NewGWorld(&gone, 24, &r, nullptr, nullptr, 0), noErr);
  // Fetched while the world is alive: after DisposeGWorld the pointer is one the module once gave
  // out, but it no longer names a world.
  const BitMap* stale = QuickDraw().GetPortBitMapForCopyBits(gone);
  QuickDraw().DisposeGWorld(gone);

  // Each call departs from a valid one in a single argument, so the paramErr can be put down to
  // that argument.
  struct Call {
    const char* what;
    const BitMap* src;
    const Rect *sr, *dr;
    short mode;
    RgnHandle mask;
  } calls[] = {
      {"srcOr", source.bits(), &r, &r, 1, nullptr},
      {"blend", source.bits(), &r, &r, 32, nullptr},
      {"mask region", source.bits(), &r, &r, srcCopy, mask},
      {"made-up bit map", madeUp, &r, &r, srcCopy, nullptr},
      {"disposed world", stale, &r, &r, srcCopy, nullptr},
      {"no source rectangle", source.bits(), nullptr, &r, srcCopy, nullptr},
  };
  for (const Call& c : calls) {
    QuickDraw().CopyBits(c.src, destination.bits(), c.sr, c.dr, c.mode, c.mask);
    EXPECT_EQ(QuickDraw().QDError(), paramErr) << c.what;
    EXPECT_EQ(GetPixel(destination, 24, 0, 0), 0u) << c.what;
  }
  QuickDraw().CopyBits(source.bits(), destination.bits(), &empty, &r, srcCopy, nullptr);
  QuickDraw().CopyBits(source.bits(), destination.bits(), &r, &empty, srcCopy, nullptr);
  EXPECT_EQ(GetPixel(destination, 24, 0, 0), 0u) << "empty rectangles copy nothing";
}

TEST_F(CopyBits, SixteenBitPixelsAreBigEndianFiveFiveFive) {
  ScopedWorld source(24, MakeRect(3, 1)), destination(16, MakeRect(3, 1));
  SetPixel(source, 24, 0, 0, 0xFF0000);
  SetPixel(source, 24, 1, 0, 0x00FF00);
  SetPixel(source, 24, 2, 0, 0x0000FF);
  const Rect r = MakeRect(3, 1);
  QuickDraw().CopyBits(source.bits(), destination.bits(), &r, &r, srcCopy, nullptr);
  // Full red is 31 << 10 = 0x7C00, full green 31 << 5 = 0x03E0 and full blue 0x001F, each stored
  // high byte first. Comparing raw bytes keeps GetPixel's own reading of the layout out of the
  // test.
  const UInt8 expected[] = {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F};
  EXPECT_EQ(std::memcmp(destination.row(0), expected, sizeof expected), 0);
}

TEST_F(CopyBits, SourceTooLargeToDecodeIsOutOfMemory) {
  // 128 MiB of pixels, within what a world may hold; decoded for the copy it would not fit.
  const Rect huge{0, 0, 32767, 32767}, one = MakeRect(1, 1);
  ScopedWorld source(1, huge), destination(24, one);
  ASSERT_EQ(source.status(), noErr);
  QuickDraw().CopyBits(source.bits(), destination.bits(), &huge, &one, srcCopy, nullptr);
  EXPECT_EQ(QuickDraw().QDError(), memFullErr);
  EXPECT_EQ(GetPixel(destination, 24, 0, 0), 0u);
  // The same source with a 1 x 1 rectangle: the size of the part copied is what counts, not the
  // size of the world.
  QuickDraw().CopyBits(source.bits(), destination.bits(), &one, &one, srcCopy, nullptr);
  EXPECT_EQ(QuickDraw().QDError(), noErr) << "a copy that fits still works";
  EXPECT_EQ(GetPixel(destination, 24, 0, 0), 0xFFFFFFu) << "index 0 of the 1-bit table is white";
}

}  // namespace
}  // namespace qdtest
