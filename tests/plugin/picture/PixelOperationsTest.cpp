// The inline pixel operations on an editor pointed at a buffer of our own: no host involved.
#include <gd.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin/picture/PictureEditor.h"

namespace {

// The console record fields the editor reads are where libgd keeps them.
static_assert(offsetof(gdImage, pixels) == kConsolePaletteRowsOffset, "palette rows");
// The editor finds these fields by fixed offsets instead of through gd.h. A libgd that lays out
// gdImage otherwise stops the build here, before a wrong field could be read.
static_assert(offsetof(gdImage, sx) == kConsoleWidthOffset, "width");
static_assert(offsetof(gdImage, sy) == kConsoleHeightOffset, "height");
static_assert(offsetof(gdImage, trueColor) == kConsoleTrueColorOffset, "true-colour flag");
static_assert(offsetof(gdImage, tpixels) == kConsoleRowTableOffset, "row table");

// An editor on two pixels of memory, as GetPictureEditor would leave it.
struct Pointed {
  // Sets the fields by hand and makes the cursor and the base address equal, as they are at the
  // start of an opened picture.
  explicit Pointed(int32_t format) {
    editor.pixelFormat = format;
    editor.cursor = editor.baseAddress = bytes;
    editor.width = 2;
    editor.height = 1;
    editor.rowBytes = 8;
  }
  // Reads the first pixel as a native word, which is how console pixels are stored. The copy by
  // memcpy avoids aliasing trouble.
  uint32_t Word() const {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
  }
  // Gives the first pixel's four bytes in memory order, which is what the context layouts define.
  std::vector<int> Bytes() const { return std::vector<int>(bytes, bytes + 4); }
  size_t Advanced() const { return size_t(editor.cursor - bytes); }

  // The filler 0xEE is used by none of the colours below, so an untouched byte can be told from a
  // written one.
  alignas(4) unsigned char bytes[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  PictureEditor editor;
};

struct FormatCase {
  int32_t format;
  std::vector<int> written;       // WritePixel(10, 20, 30)
  std::vector<int> writtenAlpha;  // WritePixelAlpha(128, 10, 20, 30)
};

TEST(PixelOperations, BitmapContextFormatsStoreTheirMemoryOrder) {
  // Odd layouts keep the fourth byte behind the colours and even ones put it in front. WritePixel
  // fills it with 255, and WritePixelAlpha stores the alpha as given without multiplying the
  // colours by it.
  const FormatCase cases[] = {
      {1, {10, 20, 30, 255}, {10, 20, 30, 128}}, {2, {255, 10, 20, 30}, {128, 10, 20, 30}},
      {3, {10, 20, 30, 255}, {10, 20, 30, 128}}, {4, {255, 10, 20, 30}, {128, 10, 20, 30}},
      {5, {10, 20, 30, 255}, {10, 20, 30, 128}}, {6, {255, 10, 20, 30}, {128, 10, 20, 30}},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    Pointed write(c.format);
    write.editor.WritePixel(10, 20, 30);
    EXPECT_EQ(write.Bytes(), c.written);
    EXPECT_EQ(write.Advanced(), 4u);

    Pointed alpha(c.format);
    alpha.editor.WritePixelAlpha(128, 10, 20, 30);
    EXPECT_EQ(alpha.Bytes(), c.writtenAlpha);

    uint8_t r = 0, g = 0, b = 0;
    // Writing moved the cursor on by four, so it goes back to the start to read the same pixel.
    alpha.editor.cursor = alpha.bytes;
    alpha.editor.ReadPixel(r, g, b);
    // The colours come back as written although alpha was 128, so reading does not divide by it.
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(alpha.Advanced(), 4u);
  }
}

TEST(PixelOperations, ConsoleFormatIsOneNativeWordWithSevenBitTransparency) {
  Pointed write(8);
  write.editor.WritePixel(10, 20, 30);
  // 10, 20 and 30 are 0x0A, 0x14 and 0x1E, with red highest and a top byte of 0.
  EXPECT_EQ(write.Word(), 0x000A141Eu);
  EXPECT_EQ(write.Advanced(), 4u);

  // The top byte is the alpha halved and rounded down: 255 gives 0x7F, 128 gives 0x40, and both 1
  // and 0 give 0.
  const struct {
    uint8_t alpha;
    uint32_t word;
  } alphas[] = {{255, 0x7F0A141E}, {0, 0x000A141E}, {1, 0x000A141E}, {128, 0x400A141E}};
  for (const auto& c : alphas) {
    Pointed alpha(8);
    alpha.editor.WritePixelAlpha(c.alpha, 10, 20, 30);
    EXPECT_EQ(alpha.Word(), c.word) << int(c.alpha);
  }

  Pointed read(8);
  // 0xC8, 0x64 and 0x1E are 200, 100 and 30. The 0x7F on top must not leak into the colours.
  const uint32_t word = 0x7FC8641E;
  std::memcpy(read.bytes, &word, 4);
  uint8_t r, g, b;
  read.editor.ReadPixel(r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{200, 100, 30}));
  EXPECT_EQ(read.Advanced(), 4u);
}

TEST(PixelOperations, UnknownFormatsWriteNothingAndReadBlack) {
  // Format 0 is what a refused open leaves, 7 and 9 lie on either side of the console format, and
  // -1 covers negative values.
  for (int32_t format : {0, 7, 9, -1}) {
    SCOPED_TRACE(format);
    Pointed p(format);
    p.editor.WritePixel(10, 20, 30);
    p.editor.WritePixelAlpha(1, 2, 3, 4);
    EXPECT_EQ(p.Bytes(), (std::vector<int>{0xEE, 0xEE, 0xEE, 0xEE}));
    // The variables start at 9 so that the black has to be written by the read and cannot be left
    // over.
    uint8_t r = 9, g = 9, b = 9;
    p.editor.ReadPixel(r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
    // The cursor stays where it is through two writes and a read.
    EXPECT_EQ(p.Advanced(), 0u);
  }
}

// An editor on one row of three pixels, with a fourth that nothing may reach.
struct ThreePixelRow {
  explicit ThreePixelRow(int32_t format) {
    editor.pixelFormat = format;
    editor.cursor = editor.baseAddress = bytes;
    editor.width = 3;
    editor.height = 1;
    editor.rowBytes = 12;
    // The one-entry table gives the console format a row to start from. The context formats use
    // the base address and row bytes.
    table[0] = reinterpret_cast<uint32_t*>(bytes);
    editor.rowTable = table;
  }
  std::vector<int> Bytes() const { return std::vector<int>(bytes, bytes + 16); }
  size_t Advanced() const { return size_t(editor.cursor - bytes); }

  // Room for four pixels while the row takes three. The last four bytes must still be 0xEE at the
  // end.
  alignas(4) unsigned char bytes[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                        0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  uint32_t* table[1] = {};
  PictureEditor editor;
};

TEST(PixelOperations, RowOperationsWriteWhatThePixelOperationsWriteAndStopAtTheRowEnd) {
  // Four source pixels each: one more than the row takes.
  const unsigned char argb[] = {128, 10, 20, 30, 0, 40, 50, 60, 255, 70, 80, 90, 1, 2, 3, 4};
  const unsigned char rgb[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3};
  // The 99s between the samples would show up in the output if the step of 2 were ignored.
  const unsigned char grey[] = {0, 99, 100, 99, 255, 99, 7, 99};  // every second byte

  enum class Source { kColours, kColoursAndAlpha, kRgb, kGrey, kInvertedGrey };
  // Writes one pixel through the single-pixel operations, whose results serve as the yardstick for
  // the row operations.
  auto byPixel = [&](PictureEditor& e, Source source, int32_t i) {
    const unsigned char* p = argb + 4 * i;
    const unsigned char q = grey[2 * i];
    switch (source) {
      case Source::kColours: e.WritePixel(p[1], p[2], p[3]); break;
      case Source::kColoursAndAlpha: e.WritePixelAlpha(p[0], p[1], p[2], p[3]); break;
      case Source::kRgb: e.WritePixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]); break;
      case Source::kGrey: e.WritePixel(q, q, q); break;
      case Source::kInvertedGrey: e.WritePixel(255 - q, 255 - q, 255 - q); break;
    }
  };
  // From pixel i on, count pixels at once.
  auto byRow = [&](PictureEditor& e, Source source, int32_t i, int32_t count) {
    // The counts are passed on as they are, even when they exceed the row or the source, because
    // the row operation has to do the clipping.
    switch (source) {
      case Source::kColours: e.WriteRowFromARGB(argb + 4 * i, count, false); break;
      case Source::kColoursAndAlpha: e.WriteRowFromARGB(argb + 4 * i, count, true); break;
      case Source::kRgb: e.WriteRowFromRGB(rgb + 3 * i, count); break;
      case Source::kGrey: e.WriteGreyRow(grey + 2 * i, 2, count, false); break;
      case Source::kInvertedGrey: e.WriteGreyRow(grey + 2 * i, 2, count, true); break;
    }
  };
  // Formats 0 and 7 belong in the list too: there both ways must write nothing and leave the
  // cursor alone.
  for (int32_t format : {1, 2, 3, 4, 5, 6, 8, 0, 7}) {
    for (Source source : {Source::kColours, Source::kColoursAndAlpha, Source::kRgb, Source::kGrey,
                          Source::kInvertedGrey}) {
      SCOPED_TRACE(testing::Message() << "format " << format << ", source " << int(source));
      ThreePixelRow expected(format), got(format);
      for (int32_t i = 0; i < 3; ++i) byPixel(expected.editor, source, i);
      // One pixel, then more than the two the row has left.
      byRow(got.editor, source, 0, 1);
      // Asks for five pixels with two left in the row and three left in the source. The count has
      // to be cut to the row's rest before anything is read, and writing has to carry on from the
      // cursor.
      byRow(got.editor, source, 1, 5);
      EXPECT_EQ(got.Bytes(), expected.Bytes());
      EXPECT_EQ(got.Advanced(), expected.Advanced());
      // A full row takes nothing more, nor does a count below one.
      byRow(got.editor, source, 0, 1);
      // The count of -1 must not turn into a huge length or move the cursor back.
      byRow(got.editor, source, 0, -1);
      EXPECT_EQ(got.Bytes(), expected.Bytes());
      EXPECT_EQ(got.Advanced(), expected.Advanced());
    }
  }
}

TEST(PixelOperations, NextRowStepsByRowBytesOrRowTableAndWrapsToRowZero) {
  alignas(4) unsigned char rows[3][12] = {};
  PictureEditor context;
  context.pixelFormat = 6;
  context.baseAddress = context.cursor = rows[0];
  context.rowBytes = 12;
  context.height = 3;
  context.NextRow();
  EXPECT_EQ(context.cursor, rows[1]);
  context.NextRow();
  EXPECT_EQ(context.cursor, rows[2]);
  // The third step passes the last of three rows and returns to the base address.
  context.NextRow();
  EXPECT_EQ(context.cursor, rows[0]);

  // Console rows come from the row table and need not be in order in memory.
  uint32_t a[2], b[2];
  // The table lists b before a, so stepping by a fixed distance in memory would miss the second
  // row.
  uint32_t* table[] = {b, a};
  PictureEditor console;
  console.pixelFormat = 8;
  console.rowTable = table;
  console.baseAddress = console.cursor = reinterpret_cast<unsigned char*>(b);
  console.height = 2;
  console.NextRow();
  EXPECT_EQ(console.cursor, reinterpret_cast<unsigned char*>(a));
  console.NextRow();
  EXPECT_EQ(console.cursor, reinterpret_cast<unsigned char*>(b));
  // The row number itself is not wrapped. Two steps at height 2 leave it at 2 while the cursor is
  // back on table row 0.
  EXPECT_EQ(console.row, 2);
}

}  // namespace
