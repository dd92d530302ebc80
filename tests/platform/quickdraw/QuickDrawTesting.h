// What the QuickDraw tests share: a fixture that checks that no world, colour table or handle
// outlives a test, the standard tables as the shared data files give them, and reading and
// writing pixels in each depth's layout (written here from the layout, not taken from the
// module).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MemoryManager.h"
#include "QuickDraw.h"
#include "testkit/QuickDrawLibrary.h"

namespace qdtest {

using testsupport::QuickDraw;
using testsupport::ScopedWorld;

class QuickDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QuickDraw().GetGWorld(&port_, &device_);
    worlds_ = platform::LiveGWorldCount();
    tables_ = platform::LiveColorTableCount();
    handles_ = platform::LiveHandleCount();
  }
  void TearDown() override {
    QuickDraw().SetGWorld(port_, device_);
    QuickDraw().ForeColor(blackColor);
    QuickDraw().BackColor(whiteColor);
    EXPECT_EQ(platform::LiveGWorldCount(), worlds_) << "worlds leaked";
    EXPECT_EQ(platform::LiveColorTableCount(), tables_) << "colour tables leaked";
    EXPECT_EQ(platform::LiveHandleCount(), handles_) << "handles leaked";
  }

 private:
  CGrafPtr port_ = nullptr;
  GDHandle device_ = nullptr;
  long worlds_ = 0, tables_ = 0, handles_ = 0;
};

struct TableEntry {
  int r8, g8, b8, r16, g16, b16;
};

// The rows of data/cluts/clut<id>.csv, index order.
std::vector<TableEntry> StandardTableFromData(int id);

// A colour table handle, as an application would build one.
CTabHandle MakeTable(const std::vector<RGBColor>& colors);

// A pixel as a number: the index at depths 1 to 8, 0xRRGGBB at depths 16, 24 and 32 (16 bits
// give 5 bits a channel, widened by repeating the high bits).
uint32_t GetPixel(const ScopedWorld& world, int depth, int x, int y);
void SetPixel(const ScopedWorld& world, int depth, int x, int y, uint32_t value);

inline Rect MakeRect(int width, int height) { return Rect{0, 0, int16_t(height), int16_t(width)}; }

}  // namespace qdtest
