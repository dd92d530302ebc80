// The PNG coder of the stand-ins, held to libpng: what the fast reader decodes must equal
// libpng's simplified reader pixel for pixel, what it declines must be every file it cannot
// decode exactly, and what the writer makes must read back in libpng.
#include "platform/png/PngCodec.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/iconservices/ImagePayloads.h"
#include "testkit/PngFiles.h"
#include "tests/platform/png/RowPicture.h"

namespace {

using Bytes = std::vector<uint8_t>;

using icnstest::LibpngFile;
using icnstest::LibpngPixels;
using Options = icnstest::PngOptions;

// Parsing and decoding are separate steps, and false from either means the fast reader declined
// the file. The sizes are written only once parsing has succeeded, and the buffer is then sized
// from them with no padding, so the row stride is width * 4. The size_t casts keep the products
// out of 32-bit arithmetic. After a failed decode the pixels are not to be used.
bool FastPixels(const Bytes& file, bool argb, uint32_t* width, uint32_t* height, Bytes* pixels) {
  pngcodec::FastPng png;
  if (!pngcodec::ParseFastPng(file.data(), file.size(), &png)) return false;
  *width = png.width;
  *height = png.height;
  pixels->assign(size_t(png.width) * png.height * 4, 0);
  return pngcodec::DecodeFastPng(png, argb ? pngcodec::PixelOrder::kArgb : pngcodec::PixelOrder::kRgba,
                                 pixels->data(), size_t(png.width) * 4);
}

// One named row of the reader tests' tables. The name goes into SCOPED_TRACE, so a failure inside
// the loops tells which set of options made the file.
struct Kind {
  const char* name;
  Options options;
};

TEST(PngFastReader, DecodesTheCommonKindsAsLibpngDoes) {
  // Options not passed in keep their defaults, so a row differs from another only in what its
  // arguments say. A small idatBytes spreads the compressed data over more IDAT chunks, which the
  // reader has to join again.
  auto with = [](int colorType, int filters, bool transparency, size_t idatBytes) {
    Options o;
    o.colorType = colorType;
    o.filters = filters;
    o.transparency = transparency;
    o.idatBytes = idatBytes;
    return o;
  };
  const Kind kinds[] = {
      {"rgba, every filter", with(PNG_COLOR_TYPE_RGB_ALPHA, PNG_ALL_FILTERS, false, 8192)},
      {"rgba, sub", with(PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_SUB, false, 8192)},
      {"rgba, up", with(PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_UP, false, 8192)},
      {"rgba, average", with(PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_AVG, false, 8192)},
      {"rgba, paeth", with(PNG_COLOR_TYPE_RGB_ALPHA, PNG_FILTER_PAETH, false, 8192)},
      {"rgba, many IDATs", with(PNG_COLOR_TYPE_RGB_ALPHA, PNG_ALL_FILTERS, false, 100)},
      {"rgb", with(PNG_COLOR_TYPE_RGB, PNG_ALL_FILTERS, false, 8192)},
      {"rgb, paeth, tRNS colour", with(PNG_COLOR_TYPE_RGB, PNG_FILTER_PAETH, true, 300)},
      {"grey", with(PNG_COLOR_TYPE_GRAY, PNG_ALL_FILTERS, false, 8192)},
      {"grey, tRNS", with(PNG_COLOR_TYPE_GRAY, PNG_FILTER_SUB, true, 8192)},
      {"grey and alpha", with(PNG_COLOR_TYPE_GRAY_ALPHA, PNG_ALL_FILTERS, false, 8192)},
      {"palette", with(PNG_COLOR_TYPE_PALETTE, PNG_ALL_FILTERS, false, 8192)},
      {"palette, tRNS", with(PNG_COLOR_TYPE_PALETTE, PNG_FILTER_UP, true, 8192)},
  };
  for (const Kind& kind : kinds) {
    // The height is side + 2, so a mix-up of width and height shows in every case. Side 1 gives
    // rows whose only pixel has no left neighbour, the edge case of the sub, average and Paeth
    // filters, while 67 gives rows long enough for any work done in blocks to leave a remainder.
    for (const int side : {1, 3, 67}) {
      SCOPED_TRACE(std::string(kind.name) + ", side " + std::to_string(side));
      const Bytes file = LibpngFile(side, side + 2, kind.options);
      ASSERT_FALSE(file.empty());
      for (const bool argb : {false, true}) {
        uint32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        Bytes expected, decoded;
        // The libpng result comes first and is asserted, so a file that libpng itself cannot read
        // is reported as a bad fixture and not as a fault of the fast reader.
        ASSERT_TRUE(LibpngPixels(file, argb, &w1, &h1, &expected));
        ASSERT_TRUE(FastPixels(file, argb, &w2, &h2, &decoded)) << "the fast reader declined it";
        EXPECT_EQ(w2, w1);
        EXPECT_EQ(h2, h1);
        EXPECT_EQ(decoded, expected);
      }
    }
  }
}

TEST(PngFastReader, LeavesEverythingElseToLibpng) {
  auto with = [](int colorType, int depth, int interlace) {
    Options o;
    o.colorType = colorType;
    o.depth = depth;
    o.interlace = interlace;
    return o;
  };
  // Each of these changes one option and leaves the rest at their defaults, so a refusal can only
  // come from the gamma value or from the one extra chunk.
  Options gamma;
  gamma.gamma = 1.0;
  Options iccp, chrm, critical;
  iccp.extraChunk = "iCCP";
  chrm.extraChunk = "cHRM";
  critical.extraChunk = "ABCD";
  const Kind kinds[] = {
      {"16-bit rgba", with(PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE)},
      {"16-bit grey", with(PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE)},
      {"interlaced rgba", with(PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7)},
      {"4-bit palette", with(PNG_COLOR_TYPE_PALETTE, 4, PNG_INTERLACE_NONE)},
      {"1-bit grey", with(PNG_COLOR_TYPE_GRAY, 1, PNG_INTERLACE_NONE)},
      {"gamma 1.0, which libpng corrects", gamma},
      {"an ICC profile", iccp},
      {"chromaticities", chrm},
      {"an unknown critical chunk", critical},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const Bytes file = LibpngFile(16, 16, kind.options);
    ASSERT_FALSE(file.empty());
    pngcodec::FastPng png;
    // The refusal has to come from the parse, before any pixels are decoded, because that is the
    // point where a caller can still hand the untouched file to libpng.
    EXPECT_FALSE(pngcodec::ParseFastPng(file.data(), file.size(), &png));
    // The member decoder still reads them, through libpng.
    uint32_t w = 0, h = 0;
    // DecodePngImage is told the side but not the size of the buffer, so the caller must supply
    // side * side * 4 bytes: 16 * 16 * 4 = 1024 here.
    Bytes expected, decoded(16 * 16 * 4);
    // A file that libpng refuses too has no reference pixels, so the comparison is skipped for it.
    // The pixels are requested as ARGB because that is the order DecodePngImage is compared in.
    if (LibpngPixels(file, true, &w, &h, &expected)) {
      ASSERT_EQ(iconservices::DecodePngImage(file.data(), file.size(), 16, decoded.data()), noErr);
      EXPECT_EQ(decoded, expected);
    }
  }
}

// Every byte of a small file changed, and the file cut at every length: the member decoder
// answers as libpng alone would, and with the same pixels when it decodes.
TEST(PngFastReader, DamagedFilesGetLibpngsAnswer) {
  // Short IDAT chunks put more lengths, types and checksums into the file, so more of the damage
  // lands on chunk structure and not just on compressed data. The picture is tiny because every
  // byte adds three damaged copies of the file.
  Options o;
  o.idatBytes = 64;
  const Bytes good = LibpngFile(6, 6, o);
  ASSERT_FALSE(good.empty());
  std::vector<Bytes> damaged;
  for (size_t at = 0; at < good.size(); ++at) {
    // The lowest and the highest bit fail in different ways. In the first byte of a chunk length,
    // for example, 0x80 pushes the length past the PNG limit of 2^31 - 1, while 0x01 adds 2^24 to
    // it or takes that away.
    for (const uint8_t flip : {0x01, 0x80}) {
      Bytes file = good;
      file[at] ^= flip;
      damaged.push_back(file);
    }
    // The cut keeps the first at bytes, so the series starts with an empty file and ends one byte
    // short of the whole.
    damaged.push_back(Bytes(good.begin(), good.begin() + long(at)));
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    // Each byte position adds three cases in a fixed order, so the number leads back to the
    // damage: i / 3 is the position and i % 3 is 0 for the 0x01 flip, 1 for the 0x80 flip and 2
    // for the cut. Case 50 is the file cut to 16 bytes.
    SCOPED_TRACE("case " + std::to_string(i));
    const Bytes& file = damaged[i];
    uint32_t w = 0, h = 0;
    Bytes expected;
    // A file that libpng reads at some other size counts as unreadable, since DecodePngImage is
    // asked for side 6 and must then answer paramErr.
    const bool libpngReads = LibpngPixels(file, true, &w, &h, &expected) && w == 6 && h == 6;
    Bytes decoded(6 * 6 * 4);
    const OSErr status = iconservices::DecodePngImage(file.data(), file.size(), 6, decoded.data());
    ASSERT_EQ(status, libpngReads ? noErr : paramErr);
    if (libpngReads) {
      EXPECT_EQ(decoded, expected);
    }
  }
}

using pngtest::Picture;
using pngtest::PictureRow;

TEST(PngWriter, EveryFilterAndLevelReadsBackInLibpng) {
  for (const auto channels : {pngcodec::Channels::kRgb, pngcodec::Channels::kRgba}) {
    for (const uint32_t side : {1u, 5u, 70u}) {
      // The value of the channels enum is also the number of bytes in a pixel, 3 or 4, which is
      // why it can size the buffer here and step through the pixels below.
      Picture picture{side, side + 1, channels, Bytes(size_t(side) * (side + 1) * size_t(channels))};
      // The first 40 bytes are a flat run and the rest climbs by 4 or 5 a byte, wrapping at 256:
      // byte 40 is 1240 / 7 = 177 and byte 41 is 181. At side 1 the whole picture is zero.
      for (size_t i = 0; i < picture.bytes.size(); ++i) picture.bytes[i] = uint8_t(i < 40 ? 0 : i * 31 / 7);
      for (const auto filter : {pngcodec::Filter::kNone, pngcodec::Filter::kSub, pngcodec::Filter::kUp,
                                pngcodec::Filter::kAverage, pngcodec::Filter::kPaeth,
                                pngcodec::Filter::kAdaptive, pngcodec::Filter::kNoneOrUp,
                                pngcodec::Filter::kNoneSubUp, pngcodec::Filter::kNoneSubUpPaeth}) {
        // These are the ends of libdeflate's range and two levels between them. Level 0 stores the
        // data uncompressed, so it checks the framing without any matching.
        for (const int level : {0, 1, 6, 12}) {
          SCOPED_TRACE("channels " + std::to_string(int(channels)) + " side " + std::to_string(side) +
                       " filter " + std::to_string(int(filter)) + " level " + std::to_string(level));
          Bytes png;
          // The remaining settings are tied to the level to save further loops. The strip count is
          // 3 only at level 12, the next setting is 3 only at level 1, the last is true at 6 and
          // 12, and the sRGB chunk is requested only at 6. A change to the list of levels
          // therefore changes what these settings are tested with.
          ASSERT_EQ(pngcodec::EncodePng(picture.width, picture.height, channels, &PictureRow, &picture,
                                        {filter, level, level == 12 ? 3u : 1u, level == 1 ? 3u : 1u,
                                         level == 6 || level == 12},
                                        level == 6, &png),
                    pngcodec::EncodeResult::kEncoded);
          uint32_t w = 0, h = 0;
          Bytes rgba;
          ASSERT_TRUE(LibpngPixels(png, false, &w, &h, &rgba));
          ASSERT_EQ(w, picture.width);
          ASSERT_EQ(h, picture.height);
          Bytes expected;
          // The expected RGBA is built from the source picture and not from either reader. A
          // three-channel pixel gets alpha 255.
          for (size_t i = 0; i < picture.bytes.size(); i += size_t(channels)) {
            expected.insert(expected.end(), &picture.bytes[i], &picture.bytes[i] + 3);
            expected.push_back(channels == pngcodec::Channels::kRgba ? picture.bytes[i + 3] : 255);
          }
          EXPECT_EQ(rgba, expected);
          // The sRGB chunk follows the header when asked for.
          EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), level == 6 ? "sRGB" : "IDAT");
          // And the fast reader takes what the writer makes.
          Bytes fast;
          ASSERT_TRUE(FastPixels(png, false, &w, &h, &fast));
          EXPECT_EQ(fast, expected);
        }
      }
    }
  }
}

// A small smooth picture scaled up (linear steps between its pixels), with a clear corner:
// unfiltered rows repeat nothing deflate can find, so only a filter keeps such a file small.
Picture UpscaledGradient(uint32_t side, uint32_t scale) {
  Picture picture{side, side, pngcodec::Channels::kRgba, Bytes(size_t(side) * side * 4)};
  // The slopes keep every value inside a byte, so the cast below never wraps. The largest source
  // coordinate is 299 / 9, about 33.2, which gives red 206, green 100 and blue 222.
  auto source = [](double x, double y, int channel) {
    return channel == 0 ? 40 + 5 * x : channel == 1 ? 200 - 3 * y : channel == 2 ? 90 + 2 * (x + y) : 255;
  };
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      // Dividing as doubles makes the steps between source pixels: at scale 4, x = 1 is 0.25, so
      // red is 41.25 and is stored as 41.
      const double sx = double(x) / scale, sy = double(y) / scale;
      const bool clear = x + y < side / 4;
      for (int c = 0; c < 4; ++c) {
        picture.bytes[(size_t(y) * side + x) * 4 + size_t(c)] = clear ? 0 : uint8_t(source(sx, sy, c));
      }
    }
  }
  return picture;
}

TEST(PngWriter, UpscaledGradientsStayWithinATenthOfLibpngsDefaults) {
  // Coded in one stream: up to 256 x 256 pixels and above it.
  for (const uint32_t side : {128u, 300u}) {
    SCOPED_TRACE("side " + std::to_string(side));
    // The integer division gives scales of 4 and 9, so both sizes stretch a source of about 32
    // pixels a side.
    const Picture picture = UpscaledGradient(side, side / 32);
    const Bytes reference =
        icnstest::LibpngDefaultFile(side, side, 4, picture.bytes.data());
    ASSERT_FALSE(reference.empty());
    Bytes png, unfiltered;
    // The row callback takes a plain void pointer, hence the const_cast. PictureRow only reads
    // through it, so the picture stays unchanged for the later comparison.
    ASSERT_EQ(pngcodec::EncodePng(side, side, picture.channels, &PictureRow, const_cast<Picture*>(&picture),
                                  pngcodec::DefaultEncodeSettings(side, side), false, &png),
              pngcodec::EncodeResult::kEncoded);
    EXPECT_LE(double(png.size()), 1.10 * double(reference.size()))
        << png.size() << " bytes against libpng's " << reference.size();
    uint32_t w = 0, h = 0;
    Bytes rgba;
    ASSERT_TRUE(LibpngPixels(png, false, &w, &h, &rgba));
    EXPECT_TRUE(rgba == picture.bytes);
    // The picture is one that unfiltered rows code badly.
    pngcodec::EncodeSettings none = pngcodec::DefaultEncodeSettings(side, side);
    // Only the filter differs from the defaults, so the extra size comes from the missing filter
    // alone. This keeps the 1.10 bound meaningful: a writer that stopped filtering would exceed
    // it.
    none.filter = pngcodec::Filter::kNone;
    ASSERT_EQ(pngcodec::EncodePng(side, side, picture.channels, &PictureRow, const_cast<Picture*>(&picture),
                                  none, false, &unfiltered),
              pngcodec::EncodeResult::kEncoded);
    EXPECT_GT(double(unfiltered.size()), 1.5 * double(reference.size()));
  }
}

// ADD_FAILURE records the failure and carries on, so a wrong call is reported without ending the
// loop over the sizes. It touches neither the context, which is null here, nor the row.
void NeverCalled(void*, uint32_t, uint8_t*) { ADD_FAILURE() << "rows read for a picture that cannot be coded"; }

TEST(PngWriter, RefusesSizesItCannotHoldBeforeReadingARow) {
  struct Case {
    uint32_t width, height;
  };
  // A zero side gets the same answer as one that is too long. 32768 is one past the longest side,
  // and the last two cases have sides within that limit but too many bytes in all: 20000 rows of
  // 20000 * 4 + 1 bytes come to about 1.6 billion.
  for (const Case c : {Case{0, 10}, Case{10, 0}, Case{32768, 1}, Case{1, 32768}, Case{32767, 32767},
                       Case{20000, 20000}}) {
    Bytes png;
    EXPECT_EQ(pngcodec::EncodePng(c.width, c.height, pngcodec::Channels::kRgba, &NeverCalled, nullptr,
                                  {pngcodec::Filter::kNone, 6}, false, &png),
              pngcodec::EncodeResult::kTooLarge)
        << c.width << " x " << c.height;
  }
}

}  // namespace
