// The decoder's samples to ARGB bytes: the clamp at both ends of the 32-bit range (where
// saturating packs could wrap), the scaling of other precisions, and rows whose length is no
// multiple of the vector width.
#include "platform/iconservices/Jpeg2000Samples.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

using iconservices::InterleaveArgb;
using iconservices::SampleFormat;
using iconservices::SamplesToBytes;

constexpr size_t kLengths[] = {0, 1, 15, 16, 17, 31, 33, 64, 1029};

TEST(Jpeg2000Samples, EightBitSamplesAreClampedAtEveryPositionOfARow) {
  const int32_t edges[] = {INT32_MIN, -65536, -32769, -32768, -256, -1, 0, 1,
                           127,       128,    254,    255,    256,  32767, 32768, 65535,
                           65536,     INT32_MAX};
  for (size_t length : kLengths) {
    SCOPED_TRACE(length);
    std::vector<int32_t> samples(length);
    for (size_t x = 0; x < length; ++x) samples[x] = edges[(x * 7) % std::size(edges)];
    std::vector<uint8_t> out(length + 1, 0xA5);
    SamplesToBytes(samples.data(), length, SampleFormat{8, false}, out.data());
    for (size_t x = 0; x < length; ++x) {
      const int32_t v = samples[x];
      ASSERT_EQ(out[x], v < 0 ? 0 : v > 255 ? 255 : v) << "sample " << v << " at " << x;
    }
    EXPECT_EQ(out[length], 0xA5) << "written past the row";
  }
}

TEST(Jpeg2000Samples, OtherPrecisionsScaleToTheFullByteWithRounding) {
  struct Case {
    SampleFormat format;
    int32_t sample;
    uint8_t expected;
  };
  const Case cases[] = {
      {{1, false}, 0, 0},        {{1, false}, 1, 255},      {{1, false}, 2, 255},
      {{4, false}, 8, 136},      {{12, false}, 4095, 255},  {{12, false}, 2048, 128},
      {{16, false}, 32768, 128}, {{16, false}, 65535, 255}, {{16, false}, -5, 0},
      {{8, true}, -128, 0},      {{8, true}, 0, 128},       {{8, true}, 127, 255},
      {{8, true}, 300, 255},     {{16, true}, -32768, 0},   {{16, true}, 32767, 255},
  };
  for (const Case& c : cases) {
    uint8_t out = 0xA5;
    SamplesToBytes(&c.sample, 1, c.format, &out);
    EXPECT_EQ(out, c.expected) << c.format.precision << (c.format.isSigned ? "-bit signed " : "-bit ")
                               << c.sample;
  }
}

TEST(Jpeg2000Samples, PlanesInterleaveAsArgbAtEveryLength) {
  for (size_t length : kLengths) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> planes[4];
    for (int p = 0; p < 4; ++p) {
      planes[p].resize(length);
      for (size_t x = 0; x < length; ++x) planes[p][x] = uint8_t(x * 4 + p * 61 + 3);
    }
    std::vector<uint8_t> argb(length * 4 + 1, 0xA5);
    InterleaveArgb(planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data(), length,
                   argb.data());
    for (size_t x = 0; x < length; ++x) {
      for (int p = 0; p < 4; ++p) ASSERT_EQ(argb[x * 4 + p], planes[p][x]) << x << " " << p;
    }
    EXPECT_EQ(argb[length * 4], 0xA5) << "written past the row";
  }
}

}  // namespace
