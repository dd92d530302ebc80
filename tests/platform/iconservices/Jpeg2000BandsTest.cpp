// JPEG 2000 members decoded in bands of rows, by decoders side by side, against their whole
// decoding: the same pixels at every band count, and the irreversible wavelet left whole.
#include "platform/iconservices/ImagePayloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testkit/IconFamilyBuilder.h"
#include "testkit/TestData.h"
#include "tests/platform/iconservices/TestInputs.h"

namespace {

using icnstest::Bytes;
using icnstest::ReadFileBytes;
using icnstest::TestInputDir;

struct Payload {
  std::string what;
  Bytes bytes;
  int side;
};

// The coded test files, and the real file's 256 and 512 members where the shared data is.
std::vector<Payload> Payloads() {
  std::vector<Payload> payloads;
  for (const auto& [file, side] : {std::pair<const char*, int>{"rgba-16.j2k", 16},
                                   {"rgba-32.jp2", 32},
                                   {"grey-16.j2k", 16},
                                   {"grey-alpha-16.jp2", 16}}) {
    payloads.push_back({file, ReadFileBytes(TestInputDir() + "/coded/" + file), side});
  }
  const std::string real = testsupport::SharedDataFile("icns/odd_jp2_icnv_7zicon.icns");
  if (!real.empty()) {
    const Bytes family = ReadFileBytes(real);
    // 'ic08' and 'ic09' elements at their offsets in the file (8 bytes of header each).
    for (const auto& [offset, length, side] : {std::tuple<size_t, size_t, int>{30768, 11462, 256},
                                               {42230, 30168, 512}}) {
      if (family.size() >= offset + length) {
        payloads.push_back({"real " + std::to_string(side),
                            Bytes(family.begin() + long(offset) + 8,
                                  family.begin() + long(offset + length)),
                            side});
      }
    }
  }
  return payloads;
}

Bytes Decode(const Payload& payload, int bands, int threads, int* bandsDecoded) {
  Bytes argb(size_t(payload.side) * size_t(payload.side) * 4, 0xEE);
  EXPECT_EQ(iconservices::DecodeJpeg2000ImageInBands(payload.bytes.data(), payload.bytes.size(),
                                                     payload.side, argb.data(), bands, threads,
                                                     bandsDecoded),
            noErr);
  return argb;
}

TEST(Jpeg2000Bands, GiveThePixelsOfTheWholeDecoding) {
  for (const Payload& payload : Payloads()) {
    SCOPED_TRACE(payload.what);
    ASSERT_FALSE(payload.bytes.empty());
    int decoded = 0;
    const Bytes whole = Decode(payload, 1, 1, &decoded);
    EXPECT_EQ(decoded, 1);
    EXPECT_NE(whole, Bytes(whole.size(), 0xEE)) << "nothing decoded";
    for (int bands : {2, 3, 5, 7, 16}) {
      for (int threads : {1, 2}) {
        SCOPED_TRACE(std::to_string(bands) + " bands, " + std::to_string(threads) + " threads");
        EXPECT_EQ(Decode(payload, bands, threads, &decoded), whole);
        EXPECT_EQ(decoded, bands);
      }
    }
  }
}

// The 9/7 wavelet's bands are not known to match its whole decoding to the bit: with the
// coding style marker asking for it, the member is decoded whole, whatever the bands asked.
TEST(Jpeg2000Bands, TheIrreversibleWaveletIsDecodedWhole) {
  Bytes payload = ReadFileBytes(TestInputDir() + "/coded/rgba-16.j2k");
  const Bytes cod = {0xFF, 0x52};
  const auto found = std::search(payload.begin(), payload.end(), cod.begin(), cod.end());
  ASSERT_NE(found, payload.end());
  const size_t transform = size_t(found - payload.begin()) + 13;
  ASSERT_LT(transform, payload.size());
  ASSERT_EQ(payload[transform], 1);
  payload[transform] = 0;
  const Payload irreversible{"9/7", payload, 16};
  int decoded = -1;
  const Bytes whole = Decode(irreversible, 1, 1, &decoded);
  EXPECT_EQ(Decode(irreversible, 4, 1, &decoded), whole);
  EXPECT_EQ(decoded, 1);
}

}  // namespace
