#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/EntryPoints.h"
#include "host/pictures/Graphics.h"
#include "host/pictures/Picture.h"
#include "tests/support/ApplicationKindTest.h"

namespace {

using host::AppKind;
using host::Picture;
using host::Rgba;

const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// Every case runs on the desktop (pixman) and in a console application (libgd).
class DrawPictureTest : public testsupport::ApplicationKindTest<> {
 protected:
  std::string PluginPath() const override { return ""; }

  // Draws through the method the plug-in loads from the target's graphics object.
  void Draw(Picture* target, Picture* source, int32_t x, int32_t y, int32_t w, int32_t h,
            int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    auto graphicsOf = reinterpret_cast<hostapi::pluginPictureGraphicsGetter>(
        HostResolveEntryPoint("pluginPictureGraphicsGetter"));
    auto load = reinterpret_cast<hostapi::REALLoadObjectMethod>(
        HostResolveEntryPoint("REALLoadObjectMethod"));
    REALgraphics g = graphicsOf(target->handleAs<REALpicture>());
    ASSERT_NE(g, nullptr);
    auto draw = reinterpret_cast<hostapi::GraphicsDrawPictureMethod>(
        load(g, hostapi::kDrawPictureDeclaration));
    ASSERT_NE(draw, nullptr);
    draw(g, source ? source->handleAs<REALpicture>() : nullptr, x, y, w, h, sx, sy, sw, sh);
    Release(g);
  }

  Picture* New(int32_t w, int32_t h, bool alpha = false) {
    Picture* p = Picture::Create(w, h, alpha);
    made_.push_back(p);
    return p;
  }
  void TearDown() override {
    for (Picture* p : made_) Release(p->handle());
    ApplicationKindTest::TearDown();
  }
  static void Release(REALobject o) {
    reinterpret_cast<hostapi::REALUnlockObject>(HostResolveEntryPoint("REALUnlockObject"))(o);
  }

  std::vector<Picture*> made_;
};

TEST_P(DrawPictureTest, ScalesTheSourceRectangleIntoTheDestinationRectangle) {
  // Source 2 x 2: red, blue on top; blue, red below. Its right column drawn 2 x 4 at (1, 0).
  Picture* source = New(2, 2);
  source->SetPixel(0, 0, kRed);
  source->SetPixel(1, 0, kBlue);
  source->SetPixel(0, 1, kBlue);
  source->SetPixel(1, 1, kRed);
  Picture* target = New(4, 4);
  Draw(target, source, 1, 0, 2, 4, 1, 0, 1, 2);
  // The outer rows are the source's own colours; the rows between may be blended.
  for (int32_t y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(target->Pixel(0, y), kWhite);
    EXPECT_EQ(target->Pixel(3, y), kWhite);
  }
  for (int32_t x = 1; x < 3; ++x) {
    EXPECT_EQ(target->Pixel(x, 0), kBlue);
    EXPECT_EQ(target->Pixel(x, 3), kRed);
  }
  EXPECT_EQ(host().Counter("drawPicture"), 1);
}

TEST_P(DrawPictureTest, ReductionAveragesTheSource) {
  // 4 x 1 of two white and two black pixels into 2 x 1: one white, one black; into 1 x 1: grey.
  Picture* source = New(4, 1);
  source->SetPixel(2, 0, Rgba{0, 0, 0, 255});
  source->SetPixel(3, 0, Rgba{0, 0, 0, 255});
  Picture* two = New(2, 1);
  Draw(two, source, 0, 0, 2, 1, 0, 0, 4, 1);
  EXPECT_EQ(two->Pixel(0, 0), kWhite);
  EXPECT_EQ(two->Pixel(1, 0), (Rgba{0, 0, 0, 255}));
  Picture* one = New(1, 1);
  Draw(one, source, 0, 0, 1, 1, 0, 0, 4, 1);
  EXPECT_NEAR(one->Pixel(0, 0).r, 128, 2);
}

// Patterns that alias when sampled, reduced by whole and non-whole ratios, to different sizes
// across and down and to one pixel: each pixel is the exact area average of what it covers,
// rounded to the nearest level. Sampling would give the patterns' own 0 and 255. Alpha may
// also be the rounded average as the target's store keeps it (a console picture holds 7 bits).
TEST_P(DrawPictureTest, ReductionsAreTheAreaAverageOfPatternsThatAlias) {
  struct Size {
    int32_t fromWidth, fromHeight, toWidth, toHeight;
  } sizes[] = {{32, 32, 16, 16},   {32, 32, 20, 20},  {32, 32, 24, 24},   {128, 128, 64, 64},
               {128, 128, 48, 48}, {128, 128, 20, 20}, {128, 128, 1, 1},  {1024, 1024, 1, 1},
               {1024, 1024, 20, 20}, {48, 48, 5, 3},   {33, 17, 10, 4},   {20, 30, 3, 7},
               {64, 32, 20, 1},    {1, 40, 1, 3},     {40, 1, 3, 1}};
  struct Pattern {
    const char* name;
    bool alpha;
    Rgba (*at)(int32_t x, int32_t y);
  } patterns[] = {
      {"checkerboard", false,
       [](int32_t x, int32_t y) {
         const uint8_t v = (x + y) % 2 ? 255 : 0;
         return Rgba{v, v, v, 255};
       }},
      {"thin lines", false,  // black lines across every third column and every fifth row
       [](int32_t x, int32_t y) {
         const uint8_t v = (x % 3 == 0 || y % 5 == 0) ? 0 : 255;
         return Rgba{v, uint8_t(255 - v), 255, 255};
       }},
      {"opaque dots", true,  // one opaque white pixel in each 2 x 2, the rest clear
       [](int32_t x, int32_t y) {
         return Rgba{255, 255, 255, uint8_t(x % 2 == 0 && y % 2 == 0 ? 255 : 0)};
       }},
  };
  // The part of source pixel i that destination pixel d covers, along an axis reduced from
  // `from` to `to` pixels.
  auto overlap = [](int32_t i, int32_t d, int32_t from, int32_t to) {
    const double lo = double(d) * from / to, hi = double(d + 1) * from / to;
    return std::max(0.0, std::min(hi, double(i + 1)) - std::max(lo, double(i)));
  };
  const double kRounded = 0.51;  // half a level, and a hair for fixed-point weights
  Picture* scratch = New(1, 1, true);
  auto kept = [scratch](double alpha) {
    scratch->SetPixel(0, 0, Rgba{255, 255, 255, uint8_t(std::lround(alpha))});
    return scratch->Pixel(0, 0).a;
  };
  for (const Pattern& pattern : patterns) {
    for (const Size& size : sizes) {
      SCOPED_TRACE(std::string(pattern.name) + " " + std::to_string(size.fromWidth) + " x " +
                   std::to_string(size.fromHeight) + " -> " + std::to_string(size.toWidth) +
                   " x " + std::to_string(size.toHeight));
      Picture* source = New(size.fromWidth, size.fromHeight, pattern.alpha);
      for (int32_t y = 0; y < size.fromHeight; ++y)
        for (int32_t x = 0; x < size.fromWidth; ++x) source->SetPixel(x, y, pattern.at(x, y));
      Picture* target = New(size.toWidth, size.toHeight, pattern.alpha);
      Draw(target, source, 0, 0, size.toWidth, size.toHeight, 0, 0, size.fromWidth,
           size.fromHeight);
      const double xScale = double(size.fromWidth) / size.toWidth;
      const double yScale = double(size.fromHeight) / size.toHeight;
      int wrong = 0;
      for (int32_t dy = 0; dy < size.toHeight; ++dy) {
        for (int32_t dx = 0; dx < size.toWidth; ++dx) {
          // Alpha, and colours weighted by alpha, summed over the covered area.
          double a = 0, r = 0, g = 0, b = 0;
          const int32_t x0 = int32_t(dx * xScale), y0 = int32_t(dy * yScale);
          for (int32_t y = y0; y < size.fromHeight && y < (dy + 1) * yScale; ++y) {
            for (int32_t x = x0; x < size.fromWidth && x < (dx + 1) * xScale; ++x) {
              const double w = overlap(x, dx, size.fromWidth, size.toWidth) *
                               overlap(y, dy, size.fromHeight, size.toHeight);
              const Rgba p = pattern.at(x, y);
              a += w * p.a;
              r += w * p.a * p.r;
              g += w * p.a * p.g;
              b += w * p.a * p.b;
            }
          }
          const double want[] = {r / a, g / a, b / a, a / (xScale * yScale)};
          const Rgba p = target->Pixel(dx, dy);
          const int got[] = {p.r, p.g, p.b, p.a};
          for (int c = 0; c < 4; ++c) {
            const bool near =
                std::fabs(got[c] - want[c]) <= kRounded || (c == 3 && got[c] == kept(want[c]));
            if (near || ++wrong > 3) continue;
            ADD_FAILURE() << "at " << dx << "," << dy << " channel " << c << ": " << got[c]
                          << " where the average is " << want[c];
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Scaling weights sum to one: a uniform picture comes out as exactly its colour at any size,
// reduced or enlarged, square or not, with or without an alpha channel of its own.
TEST_P(DrawPictureTest, UniformColoursScaleExactly) {
  struct Size {
    int32_t from, to;
  } sizes[] = {{48, 1}, {32, 20}, {128, 16}, {16, 128}, {1024, 20}, {512, 1}, {3, 7}};
  const Rgba colours[] = {{60, 100, 140, 255}, {0, 0, 0, 255}, {255, 255, 255, 255},
                          {1, 254, 127, 255}, {17, 83, 201, 255}};
  for (const Size& size : sizes) {
    Picture* sources[] = {New(size.from, size.from), New(size.from, size.from, true)};
    Picture* target = New(size.to, size.to);
    Picture* oblong = New(size.to, size.from);  // one axis scaled, the other kept
    for (Picture* source : sources) {
      for (const Rgba& colour : colours) {
        SCOPED_TRACE(std::to_string(size.from) + " -> " + std::to_string(size.to) +
                     (source->hasAlpha() ? " with alpha" : "") + ", colour " +
                     std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
                     std::to_string(colour.b));
        source->Fill(colour);
        Draw(target, source, 0, 0, size.to, size.to, 0, 0, size.from, size.from);
        Draw(oblong, source, 0, 0, size.to, size.from, 0, 0, size.from, size.from);
        int wrong = 0;
        for (Picture* drawn : {target, oblong}) {
          for (int32_t y = 0; y < drawn->height() && wrong < 3; ++y) {
            for (int32_t x = 0; x < drawn->width() && wrong < 3; ++x) {
              const Rgba got = drawn->Pixel(x, y);
              if (got == colour) continue;
              ++wrong;
              ADD_FAILURE() << drawn->width() << " x " << drawn->height() << " at " << x << ","
                            << y << ": " << int(got.r) << "," << int(got.g) << ","
                            << int(got.b) << "," << int(got.a);
            }
          }
        }
      }
    }
  }
}

TEST_P(DrawPictureTest, TheSourceMaskAndAlphaGoAlong) {
  Picture* masked = New(2, 1);
  masked->Fill(kRed);
  masked->Mask(true)->SetPixel(0, 0, kWhite);  // left pixel clear
  Picture* target = New(2, 1);
  target->Fill(kBlue);
  Draw(target, masked, 0, 0, 2, 1, 0, 0, 2, 1);
  EXPECT_EQ(target->Pixel(0, 0), kBlue);
  EXPECT_EQ(target->Pixel(1, 0), kRed);
  EXPECT_EQ(target->mask(), nullptr);  // drawing leaves the target's own mask alone

  Picture* withAlpha = New(2, 1, true);
  withAlpha->SetPixel(1, 0, kRed);  // left pixel stays clear
  target->Fill(kBlue);
  Draw(target, withAlpha, 0, 0, 2, 1, 0, 0, 2, 1);
  EXPECT_EQ(target->Pixel(0, 0), kBlue);
  EXPECT_EQ(target->Pixel(1, 0), kRed);
}

TEST_P(DrawPictureTest, DefaultSourceSizeAndEmptyOrMissingSourcesDrawWhatTheySay) {
  Picture* source = New(2, 2);
  source->Fill(kRed);
  Picture* target = New(2, 2);
  Draw(target, source, 0, 0, 2, 2, 1, 1, -10000, -10000);  // the rest of the source: one pixel
  EXPECT_EQ(target->Pixel(0, 0), kRed);
  EXPECT_EQ(target->Pixel(1, 1), kRed);

  target->Fill(kWhite);
  Draw(target, source, 0, 0, 2, 2, 0, 0, 0, 0);
  Draw(target, source, 0, 0, 0, 2, 0, 0, 2, 2);
  Draw(target, source, 0, 0, 2, 2, 5, 5, 2, 2);  // wholly outside the source
  Draw(target, nullptr, 0, 0, 2, 2, 0, 0, 2, 2);
  EXPECT_EQ(target->Pixel(0, 0), kWhite);
  EXPECT_EQ(target->Pixel(1, 1), kWhite);

  // A destination far larger than the target: only the part that lands in it is worked out.
  const int32_t huge = 1 << 24;
  Draw(target, source, 0, 0, huge, huge, 0, 0, 2, 2);
  EXPECT_EQ(target->Pixel(0, 0), kRed);
  EXPECT_EQ(target->Pixel(1, 1), kRed);
  target->Fill(kWhite);
  Draw(target, source, -huge, -huge, huge, huge, 0, 0, 2, 2);  // ends where the target starts
  EXPECT_EQ(target->Pixel(0, 0), kWhite);
}

// A whole opaque picture drawn at its own size is drawn from a snapshot of its pixels, a part
// of one from a converted copy: both give the same pixels, whatever layout the source keeps.
TEST_P(DrawPictureTest, WholeOpaquePicturesDrawAsTheirPartsDo) {
  for (uint32_t alphaInfo = 0; alphaInfo <= 6; ++alphaInfo) {
    SCOPED_TRACE(alphaInfo);
    Picture* source = Picture::CreateIn(host::StoreKind::BitmapContext, 3, 2, false, alphaInfo);
    ASSERT_NE(source, nullptr);
    made_.push_back(source);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x)
        source->SetPixel(x, y, Rgba{uint8_t(40 * x + 7), uint8_t(90 * y + 3),
                                    uint8_t(x * y + 200), 255});
    Picture* whole = New(5, 4);
    Picture* parts = New(5, 4);
    Draw(whole, source, 1, 1, 3, 2, 0, 0, 3, 2);
    Draw(parts, source, 1, 1, 1, 2, 0, 0, 1, 2);
    Draw(parts, source, 2, 1, 2, 2, 1, 0, 2, 2);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(whole->Pixel(x, y), parts->Pixel(x, y)) << x << "," << y;
    EXPECT_EQ(whole->Pixel(3, 2), source->Pixel(2, 1));
  }
}

// libgd pictures drawn at their own size skip the area sums: they must give what the sums
// give where each destination pixel still covers one source pixel (rows doubled), also for
// clear and faint pixels blended over the target.
TEST_P(DrawPictureTest, ConsolePicturesAtTheirOwnSizeDrawAsTheAreaSumsDo) {
  auto console = [this](int32_t w, int32_t h, bool alpha) {
    Picture* p = Picture::CreateIn(host::StoreKind::Console, w, h, alpha, 0);
    made_.push_back(p);
    return p;
  };
  Picture* source = console(3, 2, true);
  const uint8_t alphas[] = {0, 1, 128, 254, 255, 77};
  for (int32_t i = 0; i < 6; ++i)
    source->SetPixel(i % 3, i / 3, Rgba{uint8_t(50 * i), uint8_t(200 - 30 * i), 99, alphas[i]});
  Picture* own = console(3, 2, false);
  Picture* doubled = console(3, 4, false);
  own->Fill(Rgba{10, 200, 30, 255});
  doubled->Fill(Rgba{10, 200, 30, 255});
  Draw(own, source, 0, 0, 3, 2, 0, 0, 3, 2);
  Draw(doubled, source, 0, 0, 3, 4, 0, 0, 3, 2);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 3; ++x)
      EXPECT_EQ(doubled->Pixel(x, y), own->Pixel(x, y / 2)) << x << "," << y;
  EXPECT_EQ(own->Pixel(1, 1), (Rgba{200, 80, 99, 255}));  // the opaque pixel as it was
}

TEST_P(DrawPictureTest, PicturesOfDifferentStoresStillDraw) {
  Picture* other = Picture::CreateIn(GetParam() == AppKind::Desktop ? host::StoreKind::Console
                                                                    : host::StoreKind::BitmapContext,
                                     1, 1, false, 6);
  made_.push_back(other);
  other->Fill(kBlue);
  Picture* target = New(2, 2);
  Draw(target, other, 0, 0, 2, 2, 0, 0, 1, 1);
  EXPECT_EQ(target->Pixel(1, 1), kBlue);
}

INSTANTIATE_TEST_SUITE_P(Stores, DrawPictureTest,
                         testsupport::DesktopAndConsole(), testsupport::ApplicationKindName);

}  // namespace
