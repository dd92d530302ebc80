/*
 * Checks how PictureReader and PictureWriter open a host picture, walk its pixels and let go of
 * it. GetPictureEditor takes a reference and a description lock, then fills in format, size, row
 * bytes and cursor from either a bitmap context or a gd image record. Opening again, opening on
 * null, rendering or destroying the editor gives these back, and a writer also clears the
 * picture's cache. A desktop reader whose lock is refused may work on a drawn copy instead. The
 * tests follow this through lock, reference and cache counts, so an editor that outlives its
 * picture's last unlock is closed first by opening it on null.
 */
#include <gd.h>
#include <gtest/gtest.h>

#include <string>

#include "CoreGraphics.h"
#include "tests/support/ConsoleRecordFaults.h"
#include "tests/support/PictureTest.h"

namespace {

using host::AppKind;
using host::Rgba;
using testsupport::PictureHost;

class PictureEditorTest : public testsupport::PictureTest {
 protected:
  long Calls(const char* entryPoint) { return host().CallCount(entryPoint); }
};

TEST_F(PictureEditorTest, PicturesWithoutAlphaOpenInEveryContextLayout) {
  // The six layouts that the editor accepts for a picture without alpha. The number arrives in
  // pixelFormat unchanged.
  for (int info = 1; info <= 6; ++info) {
    SCOPED_TRACE(info);
    Restart(PictureHost{AppKind::Desktop, 2015.0, {{"pictureAlphaInfo", std::to_string(info)}}});
    // Width and height differ so that a mix-up of the two would show.
    REALpicture p = REALNewPicture(3, 2, 32);
    auto context = static_cast<CGContextRef>(Pic(p)->store().storage());
    {
      PictureReader reader;
      // The two flags ask for reading and for writing, in that order.
      ASSERT_TRUE(reader.GetPictureEditor(p, true, false));
      EXPECT_EQ(reader.pixelFormat, info);
      EXPECT_EQ(reader.width, 3);
      EXPECT_EQ(reader.height, 2);
      // The row length is taken from the context, which may pad its rows, and not worked out as 3
      // * 4.
      EXPECT_EQ(reader.rowBytes, int32_t(CGBitmapContextGetBytesPerRow(context)));
      EXPECT_EQ(reader.cursor, CGBitmapContextGetData(context));
      EXPECT_EQ(reader.picture, p);
      // One reference is the test's own and the other belongs to the reader.
      EXPECT_EQ(Pic(p)->pluginRefs(), 2);
      EXPECT_TRUE(Pic(p)->descriptionLocked());
      EXPECT_TRUE(IsDesktop);
      uint8_t r, g, b;
      reader.ReadPixel(r, g, b);
      // A new picture is white, so the three channels add up to 765 whatever their order in
      // memory.
      EXPECT_EQ(r + g + b, 3 * 255);
    }
    // Leaving the block destroyed the reader, which gave back both its lock and its reference.
    EXPECT_FALSE(Pic(p)->descriptionLocked());
    EXPECT_EQ(Pic(p)->pluginRefs(), 1);
    EXPECT_EQ(Pic(p)->cacheClears(), 0);  // a reader leaves the cache alone
    REALUnlockObject(p);
  }
}

TEST_F(PictureEditorTest, PicturesWithAlphaNeedAPremultipliedContext) {
  for (int info = 1; info <= 6; ++info) {
    SCOPED_TRACE(info);
    Restart(PictureHost{AppKind::Desktop, 2015.0,
                        {{"pictureAlphaInfoWithAlpha", std::to_string(info)}}});
    REALpicture p = NewPictureWithAlpha(2, 2);
    PictureReader reader;
    // Layouts 1 and 2 hold premultiplied colours. The other four open for a picture without alpha
    // but not for one with it.
    const bool premultiplied = info == 1 || info == 2;
    EXPECT_EQ(reader.GetPictureEditor(p, true, false), premultiplied);
    // A refused open leaves the format at 0, with which the pixel operations write nothing.
    EXPECT_EQ(reader.pixelFormat, premultiplied ? info : 0);
    if (!premultiplied) {
      EXPECT_EQ(reader.picture, nullptr);
      EXPECT_FALSE(Pic(p)->descriptionLocked());
      EXPECT_EQ(Pic(p)->pluginRefs(), 1);
      EXPECT_EQ(Calls("pluginPictureGraphicsGetter"), 0);  // no copy for pictures with alpha
    }
    // The reader was declared in this scope and would be destroyed after the unlock below, when
    // the picture may be gone.
    reader.GetPictureEditor(nullptr, true, false);  // lets go before the picture does
    REALUnlockObject(p);
  }
}

TEST_F(PictureEditorTest, TwentyFourBitContextIsRefusedAndUnlocked) {
  // Layout 0 is outside the accepted range of 1 to 6.
  Restart(PictureHost{AppKind::Desktop, 2015.0, {{"pictureAlphaInfo", "0"}}});
  REALpicture p = REALNewPicture(2, 2, 32);
  {
    PictureReader reader;
    EXPECT_FALSE(reader.GetPictureEditor(p, true, false));
    EXPECT_FALSE(reader.descriptionLocked);
  }
  // The host granted this lock and the layout was refused afterwards. That does not lead to a
  // second try on a drawn copy, which would have needed another lock.
  EXPECT_EQ(Calls("REALLockPictureDescription"), 1);
  // The unlock comes from the failed open itself, so the destructor must not add a second one.
  EXPECT_EQ(Calls("unlockPictureDescription"), 1);
  EXPECT_FALSE(Pic(p)->descriptionLocked());
  REALUnlockObject(p);
}

TEST_F(PictureEditorTest, ReopeningReleasesTheFirstPicture) {
  REALpicture first = REALNewPicture(2, 2, 32);
  REALpicture second = REALNewPicture(2, 2, 32);
  {
    PictureWriter writer;
    ASSERT_TRUE(writer.GetPictureEditor(first, false, true));
    // Opening the second picture closes the first: cache cleared, description unlocked, reference
    // dropped.
    ASSERT_TRUE(writer.GetPictureEditor(second, false, true));
    EXPECT_EQ(Pic(first)->cacheClears(), 1);
    EXPECT_FALSE(Pic(first)->descriptionLocked());
    EXPECT_EQ(Pic(first)->pluginRefs(), 1);
    EXPECT_EQ(writer.picture, second);

    PictureReader reader;
    ASSERT_TRUE(reader.GetPictureEditor(first, true, false));
    // The writer lets go of the second picture before the reader takes it, so the one cache clear
    // counted there belongs to the writer.
    writer.GetPictureEditor(nullptr, false, true);
    ASSERT_TRUE(reader.GetPictureEditor(second, true, false));
    EXPECT_EQ(Pic(first)->cacheClears(), 1);  // the reader clears nothing
    EXPECT_EQ(Pic(second)->cacheClears(), 1);  // the writer's release
  }
  EXPECT_EQ(host::LockedPictureCount(), 0);
  REALUnlockObject(first);
  REALUnlockObject(second);
}

// The usual writer gives its own reference back after opening; reopening on that same picture
// must not let the release free it before the open looks at it.
TEST_F(PictureEditorTest, ReopeningOnThePictureOnlyTheEditorHoldsKeepsItAlive) {
  for (AppKind kind : {AppKind::Desktop, AppKind::Console}) {
    SCOPED_TRACE(int(kind));
    Restart(PictureHost{kind});
    REALpicture p = REALNewPicture(2, 2, 32);
    PictureWriter writer;
    ASSERT_TRUE(writer.GetPictureEditor(p, false, true));
    // From here the editor's reference is the only one that keeps the picture alive.
    REALUnlockObject(p);
    ASSERT_TRUE(writer.GetPictureEditor(p, false, true));
    EXPECT_EQ(writer.picture, p);
    EXPECT_EQ(Pic(p)->pluginRefs(), 1);
    // The lock of the first open has been given back, so the two opens do not add up to two locks.
    EXPECT_EQ(Pic(p)->descriptionLocks(), 1);
    EXPECT_EQ(Pic(p)->cacheClears(), 1);  // the first open's release
    writer.WritePixel(1, 2, 3);
    // Rendering hands the picture to the caller with one reference, which the test then has to
    // unlock.
    REALpicture result = writer.RenderPictureWriter();
    ASSERT_EQ(result, p);
    EXPECT_EQ(Pic(result)->pluginRefs(), 1);
    EXPECT_EQ(Pic(result)->Pixel(0, 0), (Rgba{1, 2, 3, 255}));
    REALUnlockObject(result);
  }
}

TEST_F(PictureEditorTest, DesktopReaderFallsBackToADrawnCopyAndAWriterDoesNot) {
  REALpicture p = REALNewPicture(3, 2, 32);
  // The two marked pixels are the first and the last, so the copy is checked for both its start
  // and its extent.
  Pic(p)->SetPixel(0, 0, Rgba{10, 20, 30, 255});
  Pic(p)->SetPixel(2, 1, Rgba{40, 50, 60, 255});
  {
    // The refusal meets the lock on the picture itself. The lock on the drawn copy then succeeds,
    // and the reader opens that instead.
    host().InjectFailure("REALLockPictureDescription", 1);
    PictureReader reader;
    ASSERT_TRUE(reader.GetPictureEditor(p, true, false));
    EXPECT_NE(reader.picture, p);
    EXPECT_EQ(Pic(reader.picture)->pluginRefs(), 1);  // the reader's own; ours was given back
    EXPECT_EQ(host().Counter("drawPicture"), 1);
    EXPECT_EQ(reader.width, 3);
    uint8_t r, g, b;
    reader.ReadPixel(r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
    reader.NextRow();
    reader.ReadPixel(r, g, b);
    reader.ReadPixel(r, g, b);
    // The third read in row 1 reaches pixel (2, 1), the last of the 3 by 2 picture.
    reader.ReadPixel(r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{40, 50, 60}));
  }
  {
    host().InjectFailure("REALLockPictureDescription", 1);
    PictureWriter writer;
    // What a writer put into a copy would not reach the caller's picture, so a refused lock ends
    // the open.
    EXPECT_FALSE(writer.GetPictureEditor(p, false, true));
    EXPECT_EQ(writer.picture, nullptr);
    // The earlier failure was used up by the open before, so the next lock needs its own.
    host().InjectFailure("REALLockPictureDescription", 1);
    EXPECT_FALSE(writer.GetPictureEditor(p, true, true));  // writing wins over reading
    EXPECT_EQ(Calls("newPicture"), 2);  // ours and the reader's copy, none for the writer
  }
  REALUnlockObject(p);
}

TEST_F(PictureEditorTest, ReaderOfAPictureWithAlphaIsNeverCopied) {
  REALpicture p = NewPictureWithAlpha(2, 2);
  host().InjectFailure("REALLockPictureDescription", 1);
  PictureReader reader;
  EXPECT_FALSE(reader.GetPictureEditor(p, true, false));
  EXPECT_EQ(reader.picture, nullptr);
  // The count is 0 because the picture with alpha was itself made through another entry point.
  EXPECT_EQ(Calls("newPicture"), 0);  // a copy would drop the alpha channel
  EXPECT_EQ(Calls("pluginPictureGraphicsGetter"), 0);
  EXPECT_FALSE(Pic(p)->descriptionLocked());
  EXPECT_EQ(Pic(p)->pluginRefs(), 1);
  REALUnlockObject(p);
}

// A host that cannot say whether a picture has alpha: the picture is taken as having none, so a
// context layout only pictures without alpha may have opens.
TEST_F(PictureEditorTest, NoHasAlphaChannelAnswerMeansNoAlpha) {
  // Layout 3 is refused for a picture known to have alpha, so a successful open shows which way
  // the missing answer was taken.
  Restart(PictureHost{AppKind::Desktop, 2015.0, {{"pictureAlphaInfoWithAlpha", "3"}}});
  host().Withhold("REALGetPropValueBool");
  REALpicture p = NewPictureWithAlpha(2, 2);
  PictureReader reader;
  EXPECT_TRUE(reader.GetPictureEditor(p, true, false));
  EXPECT_EQ(reader.pixelFormat, 3);
  // And a refused lock leads to the drawn copy, as for any picture without alpha.
  host().InjectFailure("REALLockPictureDescription", 1);
  EXPECT_TRUE(reader.GetPictureEditor(p, true, false));
  EXPECT_NE(reader.picture, p);
  EXPECT_EQ(host().Counter("drawPicture"), 1);
  // The drawn copy is held by the reader alone, and opening on null releases it.
  reader.GetPictureEditor(nullptr, true, false);
  REALUnlockObject(p);
}

TEST_F(PictureEditorTest, CopyWithoutTheHostsDrawPictureStaysAsTheHostMadeIt) {
  // With method loading gone the host cannot be asked to draw, and the copy falls back to OwnCopy.
  host().Withhold("REALLoadObjectMethod");
  REALpicture p = REALNewPicture(1, 1, 32);
  Pic(p)->SetPixel(0, 0, Rgba{10, 20, 30, 255});
  host().InjectFailure("REALLockPictureDescription", 1);
  PictureReader reader;
  ASSERT_TRUE(reader.GetPictureEditor(p, true, false));  // OwnCopy refuses bitmap contexts
  uint8_t r, g, b;
  reader.ReadPixel(r, g, b);
  // White instead of 10, 20, 30: the open succeeds on a new picture into which nothing was drawn.
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 255, 255}));
  reader.GetPictureEditor(nullptr, true, false);
  REALUnlockObject(p);
}

TEST_F(PictureEditorTest, ConsolePicturesAreReachedThroughTheRowTable) {
  Restart(PictureHost{AppKind::Console});
  // Two wide and three high, so a row is 8 bytes and there are enough rows to see the order of the
  // table.
  REALpicture p = REALNewPicture(2, 3, 32);
  auto* image = static_cast<gdImagePtr>(Pic(p)->store().storage());
  PictureWriter writer;
  ASSERT_TRUE(writer.GetPictureEditor(p, false, true));
  EXPECT_TRUE(IsConsole);
  EXPECT_FALSE(IsDesktop);
  // Format 8 stands for console pictures and lies outside the six context layouts.
  EXPECT_EQ(writer.pixelFormat, 8);
  EXPECT_EQ(writer.rowBytes, 8);
  EXPECT_EQ(writer.rowTable, reinterpret_cast<uint32_t**>(image->tpixels));
  EXPECT_EQ(writer.cursor, reinterpret_cast<unsigned char*>(image->tpixels[0]));
  for (int y = 0; y < 3; ++y) {
    // Before each row is written the cursor must stand at that row's own block, since the blocks
    // need not follow one another.
    EXPECT_EQ(writer.cursor, reinterpret_cast<unsigned char*>(image->tpixels[y])) << y;
    writer.WritePixel(uint8_t(y), 0, 0);
    writer.WritePixelAlpha(255, 0, 0, uint8_t(y));
    writer.NextRow();
  }
  // Three steps on a picture of three rows bring the cursor back to row 0.
  EXPECT_EQ(writer.cursor, reinterpret_cast<unsigned char*>(image->tpixels[0]));
  // WritePixel with red 2 puts the 2 in the third byte from the right and leaves the top byte 0.
  EXPECT_EQ(image->tpixels[2][0], 0x00020000);
  // An alpha of 255 is halved to 127, or 0x7F in the top byte, and the blue value 2 ends up in the
  // lowest.
  EXPECT_EQ(image->tpixels[2][1], 0x7F000002);
  // The writer closes first, so the lock count taken next is not mixed up with its work.
  writer.GetPictureEditor(nullptr, false, true);

  // A reader goes straight to the console record too, with no copy and one lock.
  const long locks = Calls("REALLockPictureDescription");
  PictureReader direct;
  ASSERT_TRUE(direct.GetPictureEditor(p, true, false));
  EXPECT_EQ(direct.picture, p);
  EXPECT_EQ(Calls("REALLockPictureDescription"), locks + 1);
  direct.GetPictureEditor(nullptr, true, false);
  REALUnlockObject(p);

  // Pictures with alpha take the same road.
  REALpicture withAlpha = NewPictureWithAlpha(2, 2);
  PictureReader reader;
  EXPECT_TRUE(reader.GetPictureEditor(withAlpha, true, false));
  EXPECT_EQ(reader.pixelFormat, 8);
  reader.GetPictureEditor(nullptr, true, false);
  REALUnlockObject(withAlpha);
}

TEST_F(PictureEditorTest, IncompleteConsoleRecordsAreRefusedAndUnlocked) {
  Restart(PictureHost{AppKind::Console});
  REALpicture p = REALNewPicture(3, 2, 32);
  for (const auto& fault : testsupport::kConsoleRecordFaults) {
    SCOPED_TRACE(fault.what);
    // The counters run on through the loop, so both are noted before every fault.
    const long locks = Calls("REALLockPictureDescription");
    const long unlocks = Calls("unlockPictureDescription");
    {
      testsupport::ConsoleRecordChange change(Pic(p));
      fault.apply(change.image());
      // The reader is declared after the change and so is destroyed before it, while the record is
      // still the faulty one.
      PictureReader reader;
      EXPECT_FALSE(reader.GetPictureEditor(p, true, false));
      EXPECT_EQ(reader.picture, nullptr);
      EXPECT_FALSE(reader.descriptionLocked);
      EXPECT_EQ(reader.pixelFormat, 0);
    }
    EXPECT_EQ(Calls("REALLockPictureDescription"), locks + 1);
    // The host granted the lock and the editor turned the record down, so the editor owes the
    // unlock.
    EXPECT_EQ(Calls("unlockPictureDescription"), unlocks + 1);
    EXPECT_FALSE(Pic(p)->descriptionLocked());
    EXPECT_EQ(Pic(p)->pluginRefs(), 1);
  }
  // The same picture as it was made opens.
  PictureReader reader;
  // Opens after the loop, which shows that the refusals came from the faults and left no lock
  // behind.
  EXPECT_TRUE(reader.GetPictureEditor(p, true, false));
  reader.GetPictureEditor(nullptr, true, false);
  REALUnlockObject(p);
}

TEST_F(PictureEditorTest, ApplicationKindIsToldOnceFromTheClassReferences) {
  const struct {
    AppKind kind;
    bool desktop;
  } cases[] = {{AppKind::Desktop, true}, {AppKind::Console, false}, {AppKind::Web, false}};
  // Restarting gives a host of another kind and fresh counts, so the kind has to be worked out
  // anew in each round.
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    Restart(PictureHost{c.kind});
    REALpicture p = REALNewPicture(1, 1, 32);
    PictureReader reader;
    ASSERT_TRUE(reader.GetPictureEditor(p, true, false));
    // The first open asks for three object types. The answer is kept, so the second open below
    // leaves the count at 3.
    EXPECT_EQ(Calls("pluginObjectType"), 3);
    EXPECT_EQ(IsDesktop, c.desktop);
    // A web application counts as console here, as its pictures are reached in the same way.
    EXPECT_EQ(IsConsole, !c.desktop);
    ASSERT_TRUE(reader.GetPictureEditor(p, true, false));
    EXPECT_EQ(Calls("pluginObjectType"), 3);
    reader.GetPictureEditor(nullptr, true, false);
    REALUnlockObject(p);
  }
}

// A desktop application whose pictures are of the console kind: every typed lock is refused.
TEST_F(PictureEditorTest, OlderHostsUnlockARefusedDescriptionAllTheSame) {
  const struct {
    double version;
    // Versions below 2012 expect an unlock even after a refused lock, one for each of the two
    // tries. From 2012.0 on none is due.
    long unlocks;
  } cases[] = {{2011.5, 2}, {2012.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Restart(PictureHost{AppKind::Desktop, c.version, {{"pictureStore", "console"}}});
    REALpicture p = REALNewPicture(2, 2, 32);
    PictureReader reader;
    EXPECT_FALSE(reader.GetPictureEditor(p, true, false));  // the copy is refused as well
    // One lock is tried on the picture and one on its drawn copy, and both are refused.
    EXPECT_EQ(Calls("REALLockPictureDescription"), 2);
    EXPECT_EQ(Calls("unlockPictureDescription"), c.unlocks);
    EXPECT_EQ(host::LockedPictureCount(), 0);
    REALUnlockObject(p);
  }
}

TEST_F(PictureEditorTest, RenderPictureWriterLeavesExactlyOneReferenceWithTheCaller) {
  REALpicture made = REALNewPicture(2, 1, 32);
  REALpicture result = nullptr;
  long clearsAfterRender = 0, callsAfterRender = 0;
  {
    PictureWriter writer;
    ASSERT_TRUE(writer.GetPictureEditor(made, false, true));
    // Gives away the test's reference, so the one left after rendering is the one handed over by
    // the writer.
    REALUnlockObject(made);  // the writer holds its own
    writer.WritePixel(1, 2, 3);
    writer.WritePixel(4, 5, 6);
    writer.NextRow();
    result = writer.RenderPictureWriter();
    EXPECT_EQ(writer.picture, nullptr);
    // The first render closed the writer, so a second has no picture to hand out and must not give
    // another reference.
    EXPECT_EQ(writer.RenderPictureWriter(), nullptr);  // closed now
    clearsAfterRender = Pic(result)->cacheClears();
    // The sum is taken while the writer still exists. Comparing it after the block catches a
    // release done twice by the destructor.
    callsAfterRender = Calls("REALUnlockObject") + Calls("REALPictureClearCache") +
                       Calls("unlockPictureDescription");
  }
  ASSERT_EQ(result, made);
  // Both counts are 1, so neither the writer nor the host keeps a hold besides the caller's.
  EXPECT_EQ(Pic(result)->refCount(), 1);
  EXPECT_EQ(Pic(result)->pluginRefs(), 1);
  EXPECT_EQ(clearsAfterRender, 2);  // one for the caller, one as the writer let go
  EXPECT_EQ(Calls("REALUnlockObject") + Calls("REALPictureClearCache") +
                Calls("unlockPictureDescription"),
            callsAfterRender);  // the destructor did nothing more
  EXPECT_FALSE(Pic(result)->descriptionLocked());
  EXPECT_EQ(Pic(result)->Pixel(1, 0), (Rgba{4, 5, 6, 255}));
  REALUnlockObject(result);
}

TEST_F(PictureEditorTest, NullPictureOpensNothing) {
  PictureReader reader;
  EXPECT_FALSE(reader.GetPictureEditor(nullptr, true, false));
  // Null is turned down before the host is asked for a lock.
  EXPECT_EQ(Calls("REALLockPictureDescription"), 0);
  EXPECT_EQ(reader.RenderPictureWriter(), nullptr);
}

}  // namespace
