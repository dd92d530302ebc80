// The PNG writer's row filters held to their plain forms: the candidates' sums and the filtered
// bytes must be the same whether a row is taken 16 bytes at a time or one byte at a time, over
// row lengths around the block size, pixel sizes, and bytes that sit on the signed edges.
#include "platform/png/RowFilters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using pngcodec::Filter;
using pngcodec::RowSums;

struct Rows {
  Bytes row, above;
};

enum class Pattern { kRandom, kEdgeBytes, kEdgeRuns, kFlat };

const char* Name(Pattern p) {
  switch (p) {
    case Pattern::kRandom: return "random";
    case Pattern::kEdgeBytes: return "edge bytes";
    case Pattern::kEdgeRuns: return "edge runs";
    default: return "flat";
  }
}

// Bytes whose residuals land on 0, 0x7F, 0x80 and 0x81 and whose Paeth distances tie often.
const uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF};

Rows MakeRows(Pattern pattern, size_t length, uint32_t seed) {
  uint32_t noise = seed * 2654435761u + 1;
  auto next = [&noise] {
    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
    return noise;
  };
  Rows rows{Bytes(length), Bytes(length)};
  for (Bytes* bytes : {&rows.row, &rows.above}) {
    size_t runLeft = 0;
    uint8_t runByte = 0;
    for (uint8_t& byte : *bytes) {
      switch (pattern) {
        case Pattern::kRandom:
          byte = uint8_t(next() >> 24);
          break;
        case Pattern::kEdgeBytes:
          byte = kEdges[next() % sizeof kEdges];
          break;
        case Pattern::kEdgeRuns:
          if (runLeft == 0) runLeft = 1 + next() % 40, runByte = kEdges[next() % sizeof kEdges];
          --runLeft;
          byte = runByte;
          break;
        case Pattern::kFlat:
          byte = bytes == &rows.row ? 0xFF : 0x80;
          break;
      }
    }
  }
  return rows;
}

void ExpectSameSums(const RowSums& expected, const RowSums& actual) {
  EXPECT_EQ(expected.none, actual.none);
  EXPECT_EQ(expected.sub, actual.sub);
  EXPECT_EQ(expected.up, actual.up);
  EXPECT_EQ(expected.average, actual.average);
  EXPECT_EQ(expected.paeth, actual.paeth);
}

TEST(PngRowFilters, BlocksGiveThePlainSumsAndBytes) {
  const Filter choices[] = {Filter::kNoneOrUp, Filter::kNoneSubUp, Filter::kNoneSubUpPaeth,
                            Filter::kAdaptive};
  const Filter filters[] = {Filter::kNone, Filter::kSub, Filter::kUp, Filter::kAverage,
                            Filter::kPaeth};
  for (size_t bpp : {1, 2, 3, 4, 6, 8}) {
    for (size_t length : {size_t(1), bpp, size_t(15), size_t(16), size_t(17), bpp + 16,
                          size_t(31), size_t(32), size_t(33), size_t(47), size_t(4096 + 13)}) {
      for (Pattern pattern : {Pattern::kRandom, Pattern::kEdgeBytes, Pattern::kEdgeRuns,
                              Pattern::kFlat}) {
        SCOPED_TRACE("bpp " + std::to_string(bpp) + ", " + std::to_string(length) + " bytes, " +
                     Name(pattern));
        // Rows exactly as long as they are, so that a read past either end is caught.
        const Rows rows = MakeRows(pattern, length, uint32_t(bpp * 100000 + length));
        for (Filter choice : choices) {
          SCOPED_TRACE("choice " + std::to_string(int(choice)));
          ExpectSameSums(
              pngcodec::scalar::SumRow(choice, rows.row.data(), rows.above.data(), length, bpp, 1),
              pngcodec::SumRow(choice, rows.row.data(), rows.above.data(), length, bpp, 1));
        }
        for (Filter filter : filters) {
          SCOPED_TRACE("filter " + std::to_string(int(filter)));
          Bytes expected(length), apart(length), inPlace = rows.row, plainInPlace = rows.row;
          pngcodec::scalar::FilterRow(filter, rows.row.data(), rows.above.data(), length, bpp,
                                      expected.data());
          pngcodec::FilterRow(filter, rows.row.data(), rows.above.data(), length, bpp, apart.data());
          pngcodec::FilterRow(filter, inPlace.data(), rows.above.data(), length, bpp, inPlace.data());
          pngcodec::scalar::FilterRow(filter, plainInPlace.data(), rows.above.data(), length, bpp,
                                      plainInPlace.data());
          EXPECT_EQ(expected, apart);
          EXPECT_EQ(expected, inPlace);
          EXPECT_EQ(expected, plainInPlace);
        }
      }
    }
  }
}

// Every left, above and corner byte: pixels of 4096 bytes, the first holding left (row) and
// corner (above), the second the bytes filtered against them, 16 left values x 256 above values
// for one corner a row.
TEST(PngRowFilters, PaethGivesThePlainBytesForEveryNeighbourTriple) {
  constexpr size_t kPixel = 4096;
  Bytes row(2 * kPixel), above(2 * kPixel), expected(2 * kPixel), actual(2 * kPixel);
  size_t wrongRows = 0;
  for (int corner = 0; corner < 256; ++corner) {
    for (int leftBase = 0; leftBase < 256; leftBase += 16) {
      for (size_t j = 0; j < kPixel; ++j) {
        row[j] = uint8_t(leftBase + j / 256);
        above[j] = uint8_t(corner);
        above[kPixel + j] = uint8_t(j % 256);
        row[kPixel + j] = uint8_t(j * 7 + corner);
      }
      pngcodec::scalar::FilterRow(Filter::kPaeth, row.data(), above.data(), row.size(), kPixel,
                                  expected.data());
      pngcodec::FilterRow(Filter::kPaeth, row.data(), above.data(), row.size(), kPixel, actual.data());
      if (expected != actual) ++wrongRows;
    }
  }
  EXPECT_EQ(wrongRows, 0u);
}

// Worked by hand: 32 bytes of 80 FF 01 10 under a row of zeros, one byte a pixel. Up and None
// tie, and None, the earlier, is chosen.
TEST(PngRowFilters, SumsAreMagnitudesOfTheResidualsTakenAsSigned) {
  Bytes row, above(32, 0);
  for (int i = 0; i < 8; ++i) row.insert(row.end(), {0x80, 0xFF, 0x01, 0x10});
  for (bool plain : {true, false}) {
    const RowSums sums = (plain ? pngcodec::scalar::SumRow : pngcodec::SumRow)(
        Filter::kAdaptive, row.data(), above.data(), row.size(), 1, 1);
    EXPECT_EQ(sums.none, 8u * (128 + 1 + 1 + 16));
    EXPECT_EQ(sums.up, sums.none);
    // 80, then 7F, 02, 0F within each group and 70 across groups.
    EXPECT_EQ(sums.sub, 128u + 8 * (127 + 2 + 15) + 7 * 112);
    // Zeros above: Paeth predicts the left byte.
    EXPECT_EQ(sums.paeth, sums.sub);
    // 80, then FF - 40, 01 - 7F, 10 - 00 within each group and 80 - 08 across.
    EXPECT_EQ(sums.average, 128u + 8 * (65 + 126 + 16) + 7 * 120);
    const RowSums noneOrUp = (plain ? pngcodec::scalar::SumRow : pngcodec::SumRow)(
        Filter::kNoneOrUp, row.data(), above.data(), row.size(), 1, 1);
    EXPECT_EQ(noneOrUp.sub, pngcodec::kNotSummed);
    EXPECT_EQ(noneOrUp.average, pngcodec::kNotSummed);
    EXPECT_EQ(noneOrUp.paeth, pngcodec::kNotSummed);
  }
  EXPECT_EQ(pngcodec::ChooseFilter(Filter::kAdaptive, row.data(), above.data(), row.size(), 1, 1),
            Filter::kNone);
}

}  // namespace
