/*
 * Checks the three ways of getting one host picture's pixels into another: FixSize, OwnCopy and
 * GraphicsDrawPicture. Each test builds pictures in a simulated host, calls one function, then
 * compares pixels, reference counts, lock counts and host call counts. The default host gives
 * bitmap context pictures, while tests that copy rows restart it as a console host first, because
 * OwnCopy works on gd images. Restart has to come before pictures are made and entry points
 * withheld, as it sets up the host they belong to. Pictures are unlocked by hand at the end of a
 * test.
 */
#include <gd.h>
#include <gtest/gtest.h>

#include "plugin/picture/PictureCopy.h"
#include "tests/support/ConsoleRecordFaults.h"
#include "tests/support/PictureTest.h"

namespace {

using host::AppKind;
using host::Rgba;
using testsupport::PictureHost;

const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

class PictureCopyTest : public testsupport::PictureTest {
 protected:
  long Calls(const char* entryPoint) { return host().CallCount(entryPoint); }

  // A console picture whose every pixel word is distinct.
  REALpicture Numbered(int32_t side, uint32_t seed) {
    // The storage is cast to a gd image without a check, so the host must already be running as a
    // console one.
    REALpicture p = REALNewPicture(side, side, 32);
    auto* image = static_cast<gdImagePtr>(Pic(p)->store().storage());
    // Words count up row by row from the seed: with side 16 and seed 0, pixel (15, 15) holds 15 *
    // 16 + 15 = 255.
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x) image->tpixels[y][x] = int(seed + uint32_t(y * side + x));
    return p;
  }
  static gdImagePtr Gd(REALpicture p) { return static_cast<gdImagePtr>(Pic(p)->store().storage()); }
};

TEST_F(PictureCopyTest, FixSizeKeepsAPictureOfTheSizeAndDrawsOtherSizes) {
  REALpicture source = REALNewPicture(32, 32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) Pic(source)->SetPixel(x, y, x < 16 ? kRed : kBlue);

  // A picture already of the wanted size comes back as itself with one more reference, so the
  // caller unlocks the result in both cases without asking which it got.
  REALpicture same = FixSize(source, 32);
  EXPECT_EQ(same, source);
  EXPECT_EQ(Pic(source)->pluginRefs(), 2);
  REALUnlockObject(same);

  REALpicture half = FixSize(source, 16);
  ASSERT_NE(half, nullptr);
  ASSERT_NE(half, source);
  EXPECT_EQ(Pic(half)->width(), 16);
  EXPECT_EQ(Pic(half)->height(), 16);
  EXPECT_EQ(host().Counter("drawPicture"), 1);
  // The whole source went in: red on the left half, blue on the right.
  EXPECT_EQ(Pic(half)->Pixel(0, 0), kRed);
  // Halving moves the colour edge from column 16 to column 8. The samples at columns 6 and 9 keep
  // clear of it, so blending at the edge cannot upset them.
  EXPECT_EQ(Pic(half)->Pixel(6, 15), kRed);
  EXPECT_EQ(Pic(half)->Pixel(9, 0), kBlue);
  EXPECT_EQ(Pic(half)->Pixel(15, 15), kBlue);
  EXPECT_EQ(Pic(half)->pluginRefs(), 1);
  REALUnlockObject(half);
  REALUnlockObject(source);
  EXPECT_EQ(FixSize(nullptr, 16), nullptr);
}

TEST_F(PictureCopyTest, FixSizeWithoutTheSourceSizeDrawsAnEmptySource) {
  // Without this entry point FixSize cannot see that the source is 4 by 4 already, so it takes the
  // drawing road even though the sizes agree.
  host().Withhold("REALGetPropValueInt");
  REALpicture source = REALNewPicture(4, 4, 32);
  Pic(source)->Fill(kRed);
  REALpicture fixed = FixSize(source, 4);  // Width and Height count as 0
  ASSERT_NE(fixed, nullptr);
  EXPECT_NE(fixed, source);
  EXPECT_EQ(host().Counter("drawPicture"), 1);
  // White is what a new picture starts with. Drawing a source of no size adds no red to it.
  EXPECT_EQ(Pic(fixed)->Pixel(0, 0), kWhite);
  REALUnlockObject(fixed);
  REALUnlockObject(source);
}

TEST_F(PictureCopyTest, FixSizeGivesNullWhenTheHostMakesNoPicture) {
  REALpicture source = REALNewPicture(4, 4, 32);
  // Set after the source exists, so the failure meets the picture that FixSize asks for.
  host().InjectFailure("newPicture", 1);
  EXPECT_EQ(FixSize(source, 8), nullptr);
  REALUnlockObject(source);
}

TEST_F(PictureCopyTest, OwnCopyCopiesConsolePicturesRowForRow) {
  Restart(PictureHost{AppKind::Console});
  // The seeds lie far enough apart that no word occurs in both pictures: the source holds
  // 0x01000000 to 0x010000FF, the destination 0 to 255. A row left uncopied would therefore show.
  REALpicture from = Numbered(16, 0x01000000);
  REALpicture to = Numbered(16, 0);
  // Rows of a gd image are separate blocks: the copy must follow the row table.
  ASSERT_NE(Gd(from)->tpixels[1], Gd(from)->tpixels[0] + 16);
  EXPECT_TRUE(OwnCopy(to, from, 16, 16, 16, 16));
  for (int32_t y = 0; y < 16; ++y) {
    // Sixteen pixels of four bytes each. Rows are compared one at a time because they are separate
    // blocks.
    ASSERT_EQ(std::memcmp(Gd(to)->tpixels[y], Gd(from)->tpixels[y], 16 * 4), 0) << y;
  }
  // The pixels were changed behind the host's back, so its cached form of the destination has to
  // be dropped, once.
  EXPECT_EQ(Pic(to)->cacheClears(), 1);
  EXPECT_EQ(host::LockedPictureCount(), 0);
  REALUnlockObject(from);
  REALUnlockObject(to);
}

TEST_F(PictureCopyTest, OwnCopyRefusesOtherSizes) {
  Restart(PictureHost{AppKind::Console});
  REALpicture small = Numbered(16, 0);
  REALpicture big = Numbered(32, 0x01000000);
  // Asked to scale: nothing is locked, touched or cleared.
  EXPECT_FALSE(OwnCopy(small, big, 16, 16, 32, 32));
  // The size arguments differ from each other, which is enough to refuse before either picture is
  // looked at.
  EXPECT_EQ(Calls("REALLockPictureDescription"), 0);
  EXPECT_EQ(Pic(small)->cacheClears(), 0);
  // Pictures of different sizes: refused, the destination as it was, its cache cleared.
  EXPECT_FALSE(OwnCopy(small, big, 16, 16, 16, 16));
  EXPECT_EQ(Gd(small)->tpixels[0][0], 0);
  // The last word of the small picture as it was numbered: 15 * 16 + 15.
  EXPECT_EQ(Gd(small)->tpixels[15][15], 255);
  EXPECT_EQ(Pic(small)->cacheClears(), 1);
  // More rows than either picture has: refused before any row is read.
  REALpicture other = Numbered(16, 0x01000000);
  // The four sizes agree here, so the refusal has to come from comparing 17 with the 16 rows and
  // columns in the records.
  EXPECT_FALSE(OwnCopy(small, other, 17, 17, 17, 17));
  EXPECT_EQ(Gd(small)->tpixels[0][0], 0);
  EXPECT_EQ(host::LockedPictureCount(), 0);
  EXPECT_FALSE(OwnCopy(nullptr, other, 16, 16, 16, 16));
  REALUnlockObject(small);
  REALUnlockObject(big);
  REALUnlockObject(other);
}

TEST_F(PictureCopyTest, OwnCopyRefusesIncompleteConsoleRecordsOnEitherSide) {
  Restart(PictureHost{AppKind::Console});
  REALpicture from = Numbered(4, 0x01000000);
  REALpicture to = Numbered(4, 0);
  for (const auto& fault : testsupport::kConsoleRecordFaults) {
    // Both sides are spoilt in turn, since a check on one record says nothing about the other.
    for (bool spoilSource : {true, false}) {
      SCOPED_TRACE(std::string(fault.what) +
                   (spoilSource ? " in the source" : " in the destination"));
      // The destination lives through the whole loop and its count keeps growing, so the test
      // looks at the difference.
      const long clears = Pic(to)->cacheClears();
      {
        // The change lasts for this block. The pixel checks after it read the row table again and
        // need the record whole.
        testsupport::ConsoleRecordChange change(Pic(spoilSource ? from : to));
        fault.apply(change.image());
        EXPECT_FALSE(OwnCopy(to, from, 4, 4, 4, 4));
        EXPECT_EQ(host::LockedPictureCount(), 0);
      }
      EXPECT_EQ(Gd(to)->tpixels[0][0], 0);
      EXPECT_EQ(Gd(to)->tpixels[3][3], 15);
      // A refusal that comes after the sizes agreed still clears the destination's cache once.
      EXPECT_EQ(Pic(to)->cacheClears(), clears + 1);
    }
  }
  EXPECT_TRUE(OwnCopy(to, from, 4, 4, 4, 4));  // the records as they were made
  EXPECT_EQ(Gd(to)->tpixels[3][3], 0x01000000 + 15);
  REALUnlockObject(from);
  REALUnlockObject(to);
}

TEST_F(PictureCopyTest, OwnCopyAlwaysRefusesBitmapContextPictures) {
  REALpicture from = REALNewPicture(4, 4, 32);
  REALpicture to = REALNewPicture(4, 4, 32);
  // Red against the destination's white makes any copied pixel visible.
  Pic(from)->Fill(kRed);
  EXPECT_FALSE(OwnCopy(to, from, 4, 4, 4, 4));
  EXPECT_EQ(Pic(to)->Pixel(0, 0), kWhite);
  EXPECT_EQ(host::LockedPictureCount(), 0);
  REALUnlockObject(from);
  REALUnlockObject(to);
}

TEST_F(PictureCopyTest, OwnCopyOnOlderHostsUnlocksRefusedDescriptions) {
  // This host is older than version 2012, where a refused description lock still has to be
  // unlocked.
  Restart(PictureHost{AppKind::Desktop, 2011.0});
  REALpicture from = REALNewPicture(4, 4, 32);
  REALpicture to = REALNewPicture(4, 4, 32);
  EXPECT_FALSE(OwnCopy(to, from, 4, 4, 4, 4));
  // One unlock, with no lock left over, answers the refused description.
  EXPECT_EQ(Calls("unlockPictureDescription"), 1);
  EXPECT_EQ(host::LockedPictureCount(), 0);
  REALUnlockObject(from);
  REALUnlockObject(to);
}

TEST_F(PictureCopyTest, GraphicsDrawPictureWithANullSourceGivesTheGraphicsBack) {
  REALpicture to = REALNewPicture(4, 4, 32);
  EXPECT_FALSE(GraphicsDrawPicture(to, nullptr, 4, 4, 4, 4));
  // The destination's graphics object is fetched before the null source is noticed, so it has to
  // be released on this way out too.
  EXPECT_EQ(Calls("pluginPictureGraphicsGetter"), 1);
  EXPECT_EQ(host::LiveObjectsByClass().count("Graphics"), 0u);
  REALUnlockObject(to);
}

TEST_F(PictureCopyTest, GraphicsDrawPictureFallsBackToOwnCopy) {
  Restart(PictureHost{AppKind::Console, 2011.0});
  // Without method loading the host's drawing cannot be reached, which leaves OwnCopy to do the
  // work.
  host().Withhold("REALLoadObjectMethod");
  REALpicture from = Numbered(4, 7);
  REALpicture to = REALNewPicture(4, 4, 32);
  EXPECT_TRUE(GraphicsDrawPicture(to, from, 4, 4, 4, 4));
  // Seed 7 plus the offset of pixel (3, 3), 3 * 4 + 3 = 15, gives 22.
  EXPECT_EQ(Gd(to)->tpixels[3][3], 7 + 15);
  EXPECT_EQ(host().Counter("drawPicture"), 0);
  // The older host was asked for its own drawing function, which is not called.
  const auto& asked = host().lookups();
  EXPECT_NE(std::find(asked.begin(), asked.end(), "RuntimeGraphicsDrawPicture"), asked.end());
  EXPECT_FALSE(GraphicsDrawPicture(to, from, 2, 2, 4, 4));  // the fallback never scales
  REALUnlockObject(from);
  REALUnlockObject(to);
}

}  // namespace
