// A pixel's alpha through its mask's level, for every alpha and every level, at every position
// of a row (the vector steps and the tail).
#include "host/pictures/MaskedAlpha.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::Rgba;

TEST(MaskedAlpha, EveryAlphaUnderEveryLevelRoundsAsTheFormula) {
  // 65536 pairs and three more, so that the last pixels take the tail.
  const size_t count = 256 * 256 + 3;
  std::vector<Rgba> pixels(count), levels(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t alpha = uint8_t(i >> 8), level = uint8_t(i);
    pixels[i] = Rgba{uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29), alpha};
    levels[i] = Rgba{level, uint8_t(255 - level), uint8_t(i * 3), uint8_t(i * 5)};
  }
  const std::vector<Rgba> before = pixels;
  host::ApplyMaskLevels(pixels.data(), levels.data(), count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t a = before[i].a, inverse = 255u - levels[i].r;
    const Rgba expected{before[i].r, before[i].g, before[i].b, uint8_t((a * inverse + 127) / 255)};
    ASSERT_EQ(pixels[i], expected) << "alpha " << a << ", level " << int(levels[i].r) << " at " << i;
  }
}

TEST(MaskedAlpha, RowsOfEveryShortLengthStopAtTheirEnd) {
  for (size_t count = 0; count <= 9; ++count) {
    std::vector<Rgba> pixels(count + 1, Rgba{1, 2, 3, 200}), levels(count + 1, Rgba{55, 0, 0, 0});
    host::ApplyMaskLevels(pixels.data(), levels.data(), count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(pixels[i], (Rgba{1, 2, 3, 157})) << count << " " << i;
    EXPECT_EQ(pixels[count], (Rgba{1, 2, 3, 200})) << "written past " << count;
  }
}

}  // namespace
