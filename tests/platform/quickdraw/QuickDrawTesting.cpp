/*
 * Gives the QuickDraw tests their reference tables and pixel access. Standard tables are parsed
 * from CSV files, a test's own tables are laid out by hand in a handle, and pixels are coded and
 * decoded directly in a world's row bytes. SetPixel and GetPixel share one layout at each depth,
 * so a value written reads back, except that 16 bits keep only five bits a channel.
 */
#include "QuickDrawTesting.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "testkit/TestData.h"

namespace qdtest {

std::vector<TableEntry> StandardTableFromData(int id) {
  const std::string path =
      testsupport::RepositoryDataDir() + "/cluts/clut" + std::to_string(id) + ".csv";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string line;
  std::getline(in, line);  // header
  std::vector<TableEntry> entries;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    int index;
    char comma;
    TableEntry e;
    fields >> index >> comma >> e.r8 >> comma >> e.g8 >> comma >> e.b8 >> comma >> e.r16 >>
        comma >> e.g16 >> comma >> e.b16;
    // The index column must count up from 0, so that a row's position in the vector is its index;
    // a gap or a malformed row throws.
    if (!fields || index != int(entries.size())) throw std::runtime_error("bad row in " + path);
    entries.push_back(e);
  }
  return entries;
}

CTabHandle MakeTable(const std::vector<RGBColor>& colors) {
  // 8 bytes of header and 8 an entry: two colours take 24 bytes, with ctSize 1, as it holds the
  // last index. The caller must dispose the handle.
  Handle h = NewHandleClear(Size(8 + 8 * colors.size()));
  auto* table = reinterpret_cast<ColorTable*>(*h);
  table->ctSize = int16_t(colors.size() - 1);
  for (size_t i = 0; i < colors.size(); ++i) {
    ColorSpec spec{int16_t(i), colors[i]};
    std::memcpy(*h + 8 + 8 * i, &spec, sizeof spec);
  }
  return reinterpret_cast<CTabHandle>(h);
}

uint32_t GetPixel(const ScopedWorld& world, int depth, int x, int y) {
  const UInt8* row = world.row(y);
  switch (depth) {
    case 16: {
      const uint32_t v = uint32_t(row[2 * x] << 8) | row[2 * x + 1];
      // Repeating the high bits takes 31 to 0xFF and 16 to 0x84.
      auto widen = [](uint32_t c) { return (c << 3) | (c >> 2); };
      return widen((v >> 10) & 31) << 16 | widen((v >> 5) & 31) << 8 | widen(v & 31);
    }
    case 24: return uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
    case 32: return uint32_t(row[4 * x + 1]) << 16 | uint32_t(row[4 * x + 2]) << 8 | row[4 * x + 3];
    default: {
      const int perByte = 8 / depth;
      // The leftmost pixel sits in the highest bits: at depth 4, x = 0 shifts by 4 and x = 1 by 0.
      const int shift = 8 - depth * (x % perByte + 1);
      return (row[x / perByte] >> shift) & ((1u << depth) - 1);
    }
  }
}

void SetPixel(const ScopedWorld& world, int depth, int x, int y, uint32_t value) {
  UInt8* row = world.row(y);
  switch (depth) {
    case 16: {
      const uint32_t v = ((value >> 19) & 31) << 10 | ((value >> 11) & 31) << 5 | ((value >> 3) & 31);
      row[2 * x] = UInt8(v >> 8), row[2 * x + 1] = UInt8(v);
      break;
    }
    case 24:
      row[3 * x] = UInt8(value >> 16), row[3 * x + 1] = UInt8(value >> 8), row[3 * x + 2] = UInt8(value);
      break;
    case 32:
      row[4 * x] = 0xAB;  // the x byte: whatever it holds, the colour is R, G, B
      row[4 * x + 1] = UInt8(value >> 16), row[4 * x + 2] = UInt8(value >> 8), row[4 * x + 3] = UInt8(value);
      break;
    default: {
      const int perByte = 8 / depth;
      const int shift = 8 - depth * (x % perByte + 1);
      const unsigned mask = ((1u << depth) - 1) << shift;
      row[x / perByte] = UInt8((row[x / perByte] & ~mask) | ((value << shift) & mask));
    }
  }
}

}  // namespace qdtest
