#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/pictures/PicturePng.h"
#include "testkit/IconFamilyBuilder.h"
#include "testkit/PngFiles.h"
#include "tests/support/HostTest.h"

namespace {

using host::Picture;
using host::PngAlpha;
using host::Rgba;

class PicturePngTest : public testsupport::HostTest {
 protected:
  std::string PluginPath() const override { return ""; }
  void SetUp() override {
    HostTest::SetUp();
    // mkstemps overwrites the six X's in place, so the name has to be a writable array. The 4 is
    // the length of the ".png" suffix it must leave alone.
    char name[] = "/tmp/picture-png-XXXXXX.png";
    const int fd = mkstemps(name, 4);
    ASSERT_GE(fd, 0);
    // Only the reserved name is wanted; the tests reopen the file by path.
    close(fd);
    path_ = name;
  }
  void TearDown() override {
    std::remove(path_.c_str());
    HostTest::TearDown();
  }
  std::string path_;
};

TEST_F(PicturePngTest, MaskIsSavedAsAlphaAndReadBackAsEitherForm) {
  Picture* picture = Picture::Create(2, 1, false);
  picture->TakeFromPlugin();
  picture->SetPixel(0, 0, Rgba{10, 20, 30, 255});
  picture->SetPixel(1, 0, Rgba{40, 50, 60, 255});
  // A mask level is the inverse of alpha: 191 is saved as 255 - 191 = 64. Pixel 0 has no mask
  // level set and stays opaque.
  picture->Mask(true)->SetPixel(1, 0, Rgba{191, 191, 191, 255});  // mostly clear
  std::string error;
  ASSERT_TRUE(host::SavePicturePng(*picture, path_, &error)) << error;
  picture->HostRelease();

  Picture* alpha = host::LoadPicturePng(path_, PngAlpha::AlphaChannel, &error);
  ASSERT_NE(alpha, nullptr) << error;
  EXPECT_TRUE(alpha->hasAlpha());
  EXPECT_EQ(alpha->Pixel(0, 0), (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(alpha->Pixel(1, 0).a, 64);
  alpha->HostRelease();

  Picture* masked = host::LoadPicturePng(path_, PngAlpha::Mask, &error);
  ASSERT_NE(masked, nullptr) << error;
  EXPECT_FALSE(masked->hasAlpha());
  // With the mask form the colour comes back whole and with alpha 255, and the transparency is
  // found only in the mask level.
  EXPECT_EQ(masked->Pixel(1, 0), (Rgba{40, 50, 60, 255}));
  EXPECT_EQ(masked->MaskLevel(1, 0), 191);
  EXPECT_EQ(masked->MaskLevel(0, 0), 0);
  masked->HostRelease();
}

TEST_F(PicturePngTest, PicturesWithoutMaskOrAlphaAreSavedOpaque) {
  Picture* picture = Picture::Create(1, 1, false);
  picture->TakeFromPlugin();
  std::string error;
  ASSERT_TRUE(host::SavePicturePng(*picture, path_, &error)) << error;
  picture->HostRelease();
  Picture* loaded = host::LoadPicturePng(path_, PngAlpha::AlphaChannel, &error);
  ASSERT_NE(loaded, nullptr) << error;
  // No pixel was set, so this also fixes that a new picture starts out white.
  EXPECT_EQ(loaded->Pixel(0, 0), (Rgba{255, 255, 255, 255}));
  loaded->HostRelease();
}

// Rows taken for a later save make the very file the picture itself makes: opaque, masked
// and alpha pictures, one small and one past the size where rows are coded in strips.
TEST_F(PicturePngTest, CapturedRowsSaveTheSameFileAsThePicture) {
  struct Case {
    int32_t width, height;
    bool alpha, mask;
  } cases[] = {{1, 1, false, false}, {5, 3, false, true}, {300, 280, true, false},
               {260, 300, false, true}, {257, 256, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Picture* picture = Picture::Create(c.width, c.height, c.alpha);
    picture->TakeFromPlugin();
    Picture* mask = c.mask ? picture->Mask(true) : nullptr;
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        picture->SetPixel(x, y, Rgba{uint8_t(x), uint8_t(y * 3), uint8_t(x ^ y), uint8_t(x + y)});
        if (mask != nullptr) {
          const uint8_t level = uint8_t((x * y) >> 4);
          mask->SetPixel(x, y, Rgba{level, level, level, 255});
        }
      }
    }
    std::string error;
    ASSERT_TRUE(host::SavePicturePng(*picture, path_, &error)) << error;
    const std::vector<uint8_t> direct = icnstest::ReadFileBytes(path_);
    host::PngRows rows;
    ASSERT_TRUE(host::CapturePngRows(*picture, path_, &rows, &error)) << error;
    picture->HostRelease();  // the rows need nothing of the picture
    ASSERT_TRUE(host::SavePngRows(&rows, path_, &error)) << error;
    EXPECT_TRUE(rows.bytes.empty()) << "the coded rows are given back";
    EXPECT_EQ(icnstest::ReadFileBytes(path_), direct);
  }
}

TEST_F(PicturePngTest, UnreadableFilesGiveAnError) {
  std::FILE* f = std::fopen(path_.c_str(), "wb");
  std::fputs("not a png", f);
  std::fclose(f);
  std::string error;
  EXPECT_EQ(host::LoadPicturePng(path_, PngAlpha::Drop, &error), nullptr);
  EXPECT_NE(error.find(path_), std::string::npos);
  // Cleared so that the next check proves the second failure wrote a message of its own.
  error.clear();
  EXPECT_EQ(host::LoadPicturePng("/nonexistent/x.png", PngAlpha::Drop, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

// Files of every kind load with libpng's pixels, whether the fast reader or libpng reads them.
TEST_F(PicturePngTest, EveryKindOfFileLoadsWithLibpngsPixels) {
  struct Kind {
    const char* name;
    int colorType, depth, interlace;
    bool transparency;
  };
  const Kind kinds[] = {
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, false},
      {"rgb with a clear colour", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, true},
      {"palette with alphas", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, true},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, false},
      {"16-bit rgba (libpng)", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE, false},
      {"interlaced rgb (libpng)", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, false},
      {"2-bit grey (libpng)", PNG_COLOR_TYPE_GRAY, 2, PNG_INTERLACE_NONE, false},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    icnstest::PngOptions options;
    options.colorType = kind.colorType;
    options.depth = kind.depth;
    options.interlace = kind.interlace;
    options.transparency = kind.transparency;
    const icnstest::Bytes file = icnstest::LibpngFile(9, 5, options);
    ASSERT_FALSE(file.empty());
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    uint32_t width = 0, height = 0;
    icnstest::Bytes expected;
    ASSERT_TRUE(icnstest::LibpngPixels(file, false, &width, &height, &expected));
    std::string error;
    Picture* loaded = host::LoadPicturePng(path_, PngAlpha::AlphaChannel, &error);
    ASSERT_NE(loaded, nullptr) << error;
    ASSERT_EQ(loaded->width(), 9);
    ASSERT_EQ(loaded->height(), 5);
    // libpng's pixels as a picture with alpha holds them.
    Picture* reference = Picture::Create(9, 5, true);
    reference->TakeFromPlugin();
    for (int32_t y = 0; y < 5; ++y) {
      std::vector<Rgba> row;
      for (size_t x = 0; x < 9; ++x) {
        // Four bytes a pixel, rows packed without padding: x = 2, y = 1 starts at byte (1 * 9 + 2)
        // * 4 = 44.
        const uint8_t* p = &expected[(size_t(y) * 9 + x) * 4];
        row.push_back(Rgba{p[0], p[1], p[2], p[3]});
      }
      // The expected pixels go through a Picture too, so any change that storing with alpha makes
      // to a colour applies to both sides of the comparison.
      reference->WriteRow(0, y, 9, row.data());
    }
    for (int32_t y = 0; y < 5; ++y) {
      for (int32_t x = 0; x < 9; ++x) {
        EXPECT_EQ(loaded->Pixel(x, y), reference->Pixel(x, y)) << x << ", " << y;
      }
    }
    reference->HostRelease();
    loaded->HostRelease();
  }
}

}  // namespace
