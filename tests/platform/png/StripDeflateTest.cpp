// The strip compressor's pieces make one zlib stream that other inflaters take: libdeflate's
// (which also checks the Adler-32) for the stream alone, libpng's for whole PNG files.
#include "platform/png/StripDeflate.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/png/PngCodec.h"
#include "testkit/PngFiles.h"
#include "tests/platform/png/RowPicture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Flat runs, a ramp, noise, and a block of noise that comes back later: the repeats reach back
// across the cuts between strips.
Bytes Sample(size_t size) {
  Bytes bytes(size);
  uint32_t noise = 2463534242u;
  for (size_t i = 0; i < size; ++i) {
    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
    const size_t part = (i / 5000) % 4;
    bytes[i] = part == 0 ? 0 : part == 1 ? uint8_t(i / 7) : part == 2 ? uint8_t(noise) : bytes[i - 9000];
  }
  return bytes;
}

Bytes Compress(const Bytes& data, unsigned strips) {
  Bytes out(pngcodec::StripsBound(data.size(), strips));
  const size_t coded = pngcodec::CompressInStrips(data.data(), data.size(), strips, out.data(), out.size());
  out.resize(coded);
  return out;
}

// libdeflate's reading of a zlib stream, which must be exactly size bytes long.
bool Inflate(const Bytes& stream, size_t size, Bytes* data) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  data->assign(size + 1, 0);
  size_t got = 0;
  const bool ok = libdeflate_zlib_decompress(d, stream.data(), stream.size(), data->data(), data->size(),
                                             &got) == LIBDEFLATE_SUCCESS;
  libdeflate_free_decompressor(d);
  data->resize(got);
  return ok && got == size;
}

TEST(StripDeflate, EveryStripCountInflatesToTheInputAroundTheCuts) {
  // Sizes that cut into strips of a byte or none, at the window's edge, and unevenly.
  for (const size_t size : {size_t(0), size_t(1), size_t(3), size_t(5), size_t(32767), size_t(32768),
                            size_t(32769), size_t(65537), size_t(4 * 32768 + 3), size_t(1000003)}) {
    const Bytes data = Sample(size);
    for (unsigned strips = 1; strips <= pngcodec::kMaxStrips; ++strips) {
      SCOPED_TRACE(std::to_string(size) + " bytes in " + std::to_string(strips) + " strips");
      const Bytes stream = Compress(data, strips);
      ASSERT_FALSE(stream.empty());
      Bytes back;
      ASSERT_TRUE(Inflate(stream, size, &back));
      EXPECT_TRUE(back == data);
    }
  }
}

TEST(StripDeflate, StripsReferBackAcrossTheirCuts) {
  // 20 KB of noise, then the same again and again: a strip that could not see the bytes before
  // it would spell its first copy out in full.
  Bytes data(20000);
  uint32_t noise = 88172645u;
  for (uint8_t& b : data) {
    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
    b = uint8_t(noise);
  }
  while (data.size() < 400000) data.insert(data.end(), data.begin(), data.begin() + 20000);
  const size_t one = Compress(data, 1).size(), four = Compress(data, 4).size();
  EXPECT_GT(one, 20000u);
  EXPECT_LT(four, one + 3 * 200) << "one stream " << one << " bytes, four strips " << four;
}

TEST(StripDeflate, AStripWithoutItsCompressorFailsTheWhole) {
  const Bytes data = Sample(300001);
  for (int failing = 1; failing <= 4; ++failing) {
    pngcodec::FailStripCompressorAfter(failing);
    Bytes out(pngcodec::StripsBound(data.size(), 4));
    EXPECT_EQ(pngcodec::CompressInStrips(data.data(), data.size(), 4, out.data(), out.size()), 0u)
        << "compressor " << failing;
    pngcodec::FailStripCompressorAfter(0);
  }
  // Too little room is refused before anything is coded.
  Bytes small(100);
  EXPECT_EQ(pngcodec::CompressInStrips(data.data(), data.size(), 2, small.data(), small.size()), 0u);
}

using pngtest::Picture;
using pngtest::PictureRow;

Bytes Encode(const Picture& picture, unsigned strips) {
  Bytes png;
  const pngcodec::EncodeResult result =
      pngcodec::EncodePng(picture.width, picture.height, picture.channels, &PictureRow,
                          const_cast<Picture*>(&picture), {pngcodec::Filter::kNone, 4, strips}, true, &png);
  return result == pngcodec::EncodeResult::kEncoded ? png : Bytes();
}

// What libpng reads from png, as RGBA.
Bytes ExpectedRgba(const Picture& p) {
  Bytes rgba;
  for (size_t i = 0; i < p.bytes.size(); i += size_t(p.channels)) {
    rgba.insert(rgba.end(), &p.bytes[i], &p.bytes[i] + 3);
    rgba.push_back(p.channels == pngcodec::Channels::kRgba ? p.bytes[i + 3] : 255);
  }
  return rgba;
}

TEST(StripDeflate, PngFilesInStripsReadBackInLibpng) {
  struct Case {
    uint32_t width, height;
    pngcodec::Channels channels;
  };
  // Around the size where strips start, uneven rows, and a picture whose rows cut unevenly.
  for (const Case c : {Case{256, 256, pngcodec::Channels::kRgba}, Case{257, 255, pngcodec::Channels::kRgba},
                       Case{512, 512, pngcodec::Channels::kRgba}, Case{517, 339, pngcodec::Channels::kRgb},
                       Case{1, 32767, pngcodec::Channels::kRgb}}) {
    Picture picture{c.width, c.height, c.channels, Sample(size_t(c.width) * c.height * size_t(c.channels))};
    const Bytes expected = ExpectedRgba(picture);
    for (const unsigned strips : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in " +
                   std::to_string(strips) + " strips");
      const Bytes png = Encode(picture, strips);
      ASSERT_FALSE(png.empty());
      uint32_t w = 0, h = 0;
      Bytes rgba;
      ASSERT_TRUE(icnstest::LibpngPixels(png, false, &w, &h, &rgba));
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
      EXPECT_TRUE(rgba == expected);
    }
  }
}

TEST(StripDeflate, PngWriterFallsBackToOneStreamWhenStripsCannotBeCoded) {
  Picture picture{600, 500, pngcodec::Channels::kRgba, Sample(size_t(600) * 500 * 4)};
  const Bytes oneStream = Encode(picture, 1);
  pngcodec::FailStripCompressorAfter(2);
  const Bytes fallback = Encode(picture, 3);
  pngcodec::FailStripCompressorAfter(0);
  // The same file as one libdeflate stream at the same level, which libpng reads.
  EXPECT_TRUE(fallback == oneStream);
  uint32_t w = 0, h = 0;
  Bytes rgba;
  ASSERT_TRUE(icnstest::LibpngPixels(fallback, false, &w, &h, &rgba));
  EXPECT_TRUE(rgba == ExpectedRgba(picture));
}

TEST(StripDeflate, OnlyPicturesLargeEnoughAreCut) {
  EXPECT_EQ(pngcodec::StripCountFor((192 * 4 + 1) * 192), 1u);
  const unsigned large = pngcodec::StripCountFor((1024 * 4 + 1) * 1024);
  EXPECT_GE(large, 1u);
  EXPECT_LE(large, pngcodec::kMaxStrips);
}

}  // namespace
