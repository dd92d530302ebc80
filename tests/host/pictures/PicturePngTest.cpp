#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/pictures/PicturePng.h"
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
    char name[] = "/tmp/picture-png-XXXXXX.png";
    const int fd = mkstemps(name, 4);
    ASSERT_GE(fd, 0);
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
  EXPECT_EQ(loaded->Pixel(0, 0), (Rgba{255, 255, 255, 255}));
  loaded->HostRelease();
}

TEST_F(PicturePngTest, UnreadableFilesGiveAnError) {
  std::FILE* f = std::fopen(path_.c_str(), "wb");
  std::fputs("not a png", f);
  std::fclose(f);
  std::string error;
  EXPECT_EQ(host::LoadPicturePng(path_, PngAlpha::Drop, &error), nullptr);
  EXPECT_NE(error.find(path_), std::string::npos);
  error.clear();
  EXPECT_EQ(host::LoadPicturePng("/nonexistent/x.png", PngAlpha::Drop, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
