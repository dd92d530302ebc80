/*
 * Tests the host's pictures from the plug-in's side: the calls go through entry points looked up
 * by name, and the results are checked on the Picture object behind the handle as well as in the
 * description a lock fills in. A test makes a picture, locks it to reach its storage, unlocks it
 * and then releases it; that order matters, because releasing a picture that is still locked is
 * reported as a violation. Locks are counted both on the picture and across the host, and the host
 * also keeps named counters and a list of violations that the tests read back. Tests that need
 * another application kind, version or setting restart the host before they make their pictures.
 */
#include <gd.h>
#include <gtest/gtest.h>

#include "CoreGraphics.h"
#include "host/EntryPoints.h"
#include "host/pictures/Graphics.h"
#include "host/pictures/Picture.h"
#include "tests/support/HostTest.h"

namespace {

using host::AppKind;
using host::Picture;
using host::Rgba;

// The cast checks nothing, so the type given as Signature has to be the one that belongs to the
// name; a mismatch compiles and goes wrong only when the result is called.
template <class Signature>
Signature EntryPoint(const char* name) {
  return reinterpret_cast<Signature>(HostResolveEntryPoint(name));
}

// Wraps the entry points so that the tests read as plain calls. The wrappers keep no record of the
// pictures they hand out, so each test releases its own handles.
class HostPictureTest : public testsupport::HostTest {
 protected:
  std::string PluginPath() const override { return ""; }

  // Call this before making pictures, or after releasing those of the previous round, as the loop
  // over application kinds does. The default version is one where a refused lock is not kept; the
  // test for older hosts passes 2011.0 to get the other behaviour.
  void Restart(AppKind kind, double version = 2015.0,
               std::map<std::string, std::string> settings = {}) {
    host::Config config;
    config.kind = kind;
    config.version = version;
    config.settings = std::move(settings);
    RestartHost(config, "");
  }

  // Calls as the plug-in makes them.
  REALpicture NewPicture(int32_t w, int32_t h, int32_t depth = 32) {
    return EntryPoint<hostapi::newPicture>("newPicture")(w, h, depth);
  }
  // Asks for one storage type and fails if the picture's store is of another, while LockAny
  // accepts whatever type the store has and reports it in the description. Unlock gives back a
  // lock taken by either.
  RBBoolean Lock(REALpicture p, REALpictureDescription* d, int32_t type) {
    return EntryPoint<hostapi::REALLockPictureDescription>("REALLockPictureDescription")(p, d, type);
  }
  RBBoolean LockAny(REALpicture p, REALpictureDescription* d) {
    return EntryPoint<hostapi::lockPictureDescription>("lockPictureDescription")(p, d);
  }
  void Unlock(REALpicture p) {
    EntryPoint<hostapi::unlockPictureDescription>("unlockPictureDescription")(p);
  }
  // Despite its name, the entry point gives back a reference to the object and has nothing to do
  // with description locks, which only Unlock gives back.
  void Release(REALobject o) { EntryPoint<hostapi::REALUnlockObject>("REALUnlockObject")(o); }

  static Picture* Pic(REALpicture p) { return host::FindObjectAs<Picture>(p, "test"); }
};

// The expected type follows the application kind: 8 means the storage is a bitmap context, 10 that
// it is a gd image. The same 3 x 2 picture is checked through its properties, its pixels and its
// raw storage.
TEST_F(HostPictureTest, NewPicturesAreWhiteWithoutAlphaInTheStoreOfTheApplication) {
  struct Case {
    AppKind kind;
    int32_t type;
  } cases[] = {{AppKind::Desktop, 8}, {AppKind::Console, 10}, {AppKind::Web, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    Restart(c.kind);
    REALpicture p = NewPicture(3, 2);
    ASSERT_NE(p, nullptr);
    int32_t width = 0, height = 0;
    // Starts at 1 so that the 0 expected below must have been written by the call.
    RBBoolean alpha = 1;
    EXPECT_TRUE(EntryPoint<hostapi::REALGetPropValueInt>("REALGetPropValueInt")(p, "Width", &width));
    EXPECT_TRUE(EntryPoint<hostapi::REALGetPropValueInt>("REALGetPropValueInt")(p, "Height", &height));
    EXPECT_TRUE(EntryPoint<hostapi::REALGetPropValueBool>("REALGetPropValueBool")(p, "HasAlphaChannel", &alpha));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(alpha, 0);
    // The last pixel of the last row, so a fill that stopped short would show here.
    EXPECT_EQ(Pic(p)->Pixel(2, 1), (Rgba{255, 255, 255, 255}));

    REALpictureDescription d = {};
    ASSERT_TRUE(Lock(p, &d, c.type));
    EXPECT_EQ(d.type, c.type);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    if (c.type == 8) {
      auto context = static_cast<CGContextRef>(d.storage);
      EXPECT_EQ(CGBitmapContextGetAlphaInfo(context), kCGImageAlphaNoneSkipFirst);
      EXPECT_EQ(CGBitmapContextGetBitsPerPixel(context), 32u);
      EXPECT_EQ(CGBitmapContextGetWidth(context), 3u);
    } else {
      auto* image = static_cast<gdImagePtr>(d.storage);
      EXPECT_TRUE(image->trueColor);
      // A true-colour gd image keeps its pixels in tpixels and leaves the palette array null. The
      // array is indexed row first, so [1][2] is the pixel at x 2, y 1. The top byte holds gd's
      // alpha, where 0 means opaque, hence 0x00FFFFFF for opaque white.
      EXPECT_EQ(image->pixels, nullptr);
      EXPECT_EQ(image->tpixels[1][2], 0x00FFFFFF);
    }
    Unlock(p);
    Release(p);
  }
}

// The accepted 32767 and the refused 32768 pin the width limit from both sides. In each refused
// call only one argument is out of range, so a refusal can be traced to it.
TEST_F(HostPictureTest, NewPictureRefusesOtherDepthsAndSizes) {
  EXPECT_EQ(NewPicture(4, 4, 8), nullptr);
  EXPECT_EQ(NewPicture(0, 4), nullptr);
  EXPECT_EQ(NewPicture(4, -1), nullptr);
  EXPECT_EQ(NewPicture(32768, 1), nullptr);
  REALpicture widest = NewPicture(32767, 1);
  EXPECT_NE(widest, nullptr);
  Release(widest);
}

TEST_F(HostPictureTest, ContextAlphaInfoFollowsTheHostSettings) {
  // The values are CGImageAlphaInfo numbers passed as text: 0 is no alpha, which gives three bytes
  // or 24 bits a pixel, and 3 is kCGImageAlphaLast. Separate settings serve pictures without and
  // with alpha.
  Restart(AppKind::Desktop, 2015.0, {{"pictureAlphaInfo", "0"}, {"pictureAlphaInfoWithAlpha", "3"}});
  REALpicture plain = NewPicture(2, 2);
  Picture* withAlpha = Picture::Create(2, 2, true);
  ASSERT_NE(withAlpha, nullptr);
  // Reaches the context through the store without taking a lock, so there is nothing to unlock
  // before the release.
  auto* plainContext = static_cast<CGContextRef>(Pic(plain)->store().storage());
  auto* alphaContext = static_cast<CGContextRef>(withAlpha->store().storage());
  EXPECT_EQ(CGBitmapContextGetBitsPerPixel(plainContext), 24u);
  EXPECT_EQ(CGBitmapContextGetAlphaInfo(alphaContext), kCGImageAlphaLast);
  RBBoolean alpha = 0;
  EXPECT_TRUE(withAlpha->GetBool("HasAlphaChannel", &alpha));
  EXPECT_EQ(alpha, 1);
  EXPECT_EQ(withAlpha->Pixel(0, 0).a, 0);  // new pictures with alpha start clear
  Release(plain);
  Release(withAlpha->handle());
}

// Runs the same pixel checks over the bitmap context layouts 0 to 6, the console store and the
// QuickDraw world. Only layouts 1 to 4 have an alpha channel; the other two stores are tried with
// and without one.
TEST_F(HostPictureTest, PixelsKeepTheirValuesInEveryStore) {
  struct Case {
    host::StoreKind store;
    uint32_t alphaInfo;
    bool alpha;
  } cases[] = {
      {host::StoreKind::BitmapContext, 1, true}, {host::StoreKind::BitmapContext, 2, true},
      {host::StoreKind::BitmapContext, 3, true}, {host::StoreKind::BitmapContext, 4, true},
      {host::StoreKind::BitmapContext, 5, false}, {host::StoreKind::BitmapContext, 6, false},
      {host::StoreKind::BitmapContext, 0, false}, {host::StoreKind::Console, 0, true},
      {host::StoreKind::Console, 0, false},       {host::StoreKind::QuickDrawWorld, 0, true},
      {host::StoreKind::QuickDrawWorld, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.store)) + " " + std::to_string(c.alphaInfo));
    Picture* p = Picture::CreateIn(c.store, 2, 1, c.alpha, c.alphaInfo);
    ASSERT_NE(p, nullptr);
    p->SetPixel(1, 0, Rgba{10, 20, 30, 255});
    EXPECT_EQ(p->Pixel(1, 0), (Rgba{10, 20, 30, 255}));
    // Only the alpha is compared afterwards: in the premultiplied layouts, 1 and 2, a clear pixel
    // has its colour multiplied by zero, so 200 and 100 could not come back.
    p->SetPixel(0, 0, Rgba{200, 100, 0, 0});
    EXPECT_EQ(p->Pixel(0, 0).a, c.alpha ? 0 : 255);  // no alpha channel: always opaque
    EXPECT_EQ(p->Pixel(2, 0), (Rgba{0, 0, 0, 0}));  // outside
    p->SetPixel(-1, 0, Rgba{});                      // outside: ignored

    // Rows running past both ends are cut to the picture.
    const Rgba written[4] = {{1, 1, 1, 255}, {2, 2, 2, 255}, {3, 3, 3, 255}, {4, 4, 4, 255}};
    // Starts at x = -1 in a picture two pixels wide: written[0] falls left of it, written[1] and
    // written[2] land at x 0 and 1, and written[3] falls right of it.
    p->WriteRow(-1, 0, 4, written);
    Rgba row[4];
    p->ReadRow(-1, 0, 4, row);
    EXPECT_EQ(row[0], (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(row[1], written[1]);
    EXPECT_EQ(row[2], written[2]);
    EXPECT_EQ(row[3], (Rgba{0, 0, 0, 0}));
    // row[1] still holds {2, 2, 2, 255} from the read above, so finding zeros shows that a read
    // outside the picture overwrites the buffer instead of leaving it alone.
    p->ReadRow(0, 1, 2, row);  // below the picture
    EXPECT_EQ(row[1], (Rgba{0, 0, 0, 0}));
    Release(p->handle());
  }
}

// With the legacy store, the pictures scripts hold are kept in QuickDraw worlds and describe
// themselves as type 4 with the world's port; those the plug-in asks for stay in the
// application's store, where its editors can open them.
TEST_F(HostPictureTest, TheLegacyStoreKeepsScriptPicturesInWorlds) {
  Restart(AppKind::Desktop, 2015.0, {{"pictureStore", "quickdraw"}});
  Picture* script = Picture::Create(3, 2, false);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->storeKind(), host::StoreKind::QuickDrawWorld);
  EXPECT_EQ(script->Pixel(2, 1), (Rgba{255, 255, 255, 255}));
  REALpictureDescription d = {};
  // The world is not a bitmap context, so type 8 is refused. This host keeps no lock for a
  // refusal, so the single Unlock below matches the LockAny that follows.
  EXPECT_FALSE(Lock(script->handleAs<REALpicture>(), &d, 8));
  ASSERT_TRUE(LockAny(script->handleAs<REALpicture>(), &d));
  EXPECT_EQ(d.type, 4);
  EXPECT_EQ(d.storage, script->store().storage());
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 2);
  Unlock(script->handleAs<REALpicture>());
  // A mask is made in the same kind of store as its picture.
  ASSERT_NE(script->Mask(true), nullptr);
  EXPECT_EQ(script->mask()->storeKind(), host::StoreKind::QuickDrawWorld);

  // Goes through the newPicture entry point, as the plug-in does, whereas Picture::Create above
  // stands for a picture held by a script.
  REALpicture made = NewPicture(3, 2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Pic(made)->storeKind(), host::StoreKind::BitmapContext);
  Release(made);
  Release(script->handle());
}

TEST_F(HostPictureTest, TypedLockFailsForTheOtherStoreAndLocksAreCounted) {
  REALpicture p = NewPicture(2, 2);
  REALpictureDescription d = {};
  EXPECT_FALSE(Lock(p, &d, 10));
  EXPECT_FALSE(Pic(p)->descriptionLocked());
  ASSERT_TRUE(LockAny(p, &d));
  EXPECT_EQ(d.type, 8);
  EXPECT_EQ(host::LockedPictureCount(), 1);
  Unlock(p);
  // One, although two locks were asked for: the refused one is not counted.
  EXPECT_EQ(host().Counter("pictureLocks"), 1);
  EXPECT_EQ(host().Counter("pictureUnlocks"), 1);

  EntryPoint<hostapi::REALPictureClearCache>("REALPictureClearCache")(p);
  EntryPoint<hostapi::REALPictureClearCache>("REALPictureClearCache")(p);
  EXPECT_EQ(Pic(p)->cacheClears(), 2);
  EXPECT_EQ(host().Counter("pictureCacheClears"), 2);
  Release(p);
}

// On this version a lock that returns false still counts as taken, so the caller has to unlock
// after a failure too. Two refusals therefore need two unlocks before the picture can be released.
TEST_F(HostPictureTest, OlderHostsKeepARefusedLock) {
  Restart(AppKind::Desktop, 2011.0);
  REALpicture p = NewPicture(2, 2);
  REALpictureDescription d = {};
  EXPECT_FALSE(Lock(p, &d, 10));
  EXPECT_TRUE(Pic(p)->descriptionLocked());
  EXPECT_FALSE(Lock(p, &d, 10));  // refused again, nested in the first
  EXPECT_EQ(Pic(p)->descriptionLocks(), 2);
  Unlock(p);
  Unlock(p);
  EXPECT_FALSE(Pic(p)->descriptionLocked());
  Release(p);
}

// A reader's typed lock stays while the untyped lock is taken on the same picture: locks nest,
// each unlock gives back one, and only an unlock beyond them all is a violation.
TEST_F(HostPictureTest, LocksNestAndEachUnlockGivesOneBack) {
  REALpicture p = NewPicture(2, 2);
  REALpictureDescription typed = {}, any = {};
  ASSERT_TRUE(Lock(p, &typed, 8));
  ASSERT_TRUE(LockAny(p, &any));
  EXPECT_EQ(any.type, typed.type);
  EXPECT_EQ(any.storage, typed.storage);
  EXPECT_EQ(Pic(p)->descriptionLocks(), 2);
  // Counts locks rather than pictures: one picture locked twice gives 2.
  EXPECT_EQ(host::LockedPictureCount(), 2);
  EXPECT_FALSE(Lock(p, &typed, 10));  // refused while locked: no lock kept on this host
  EXPECT_EQ(Pic(p)->descriptionLocks(), 2);

  Unlock(p);
  EXPECT_TRUE(Pic(p)->descriptionLocked()) << "the outer lock must still hold";
  EXPECT_EQ(host::LockedPictureCount(), 1);
  Unlock(p);
  EXPECT_FALSE(Pic(p)->descriptionLocked());
  EXPECT_EQ(host::LockedPictureCount(), 0);
  // Read before the surplus unlock, so the violation checked next can only come from that one.
  EXPECT_TRUE(TakeViolations().empty());
  Unlock(p);
  EXPECT_TRUE(ViolationReported("unlockPictureDescription", "not locked"));
  EXPECT_EQ(host::LockedPictureCount(), 0);
  // The refused type 10 lock and the surplus unlock appear in no counter: two locks were granted,
  // the second of them nested, and two were given back.
  EXPECT_EQ(host().Counter("pictureLocks"), 2);
  EXPECT_EQ(host().Counter("pictureNestedLocks"), 1);
  EXPECT_EQ(host().Counter("pictureUnlocks"), 2);
  Release(p);
}

TEST_F(HostPictureTest, MaskIsMadeBlackOnFirstUseAndBelongsToItsPicture) {
  auto getMask = EntryPoint<hostapi::REALGetPictureMask>("REALGetPictureMask");
  REALpicture p = NewPicture(2, 2);
  // With 0 the call only looks for a mask and returns null if there is none; with 1 it makes one.
  EXPECT_EQ(getMask(p, 0), nullptr);
  REALpicture mask = getMask(p, 1);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(Pic(mask)->Pixel(1, 1), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(Pic(mask)->width(), 2);
  // Gives back the reference that getMask handed out; the picture holds its own, so the mask lives
  // on. Pointers from mask() are used without a release.
  Release(mask);
  // The picture keeps its mask: the same one comes back, its pixels as they were.
  Pic(p)->mask()->SetPixel(0, 0, Rgba{255, 255, 255, 255});
  REALpicture again = getMask(p, 0);
  EXPECT_EQ(again, mask);
  EXPECT_EQ(Pic(p)->Composited(0, 0).a, 0);    // white: clear
  EXPECT_EQ(Pic(p)->Composited(1, 0).a, 255);  // black: opaque
  Release(again);
  Release(p);  // frees the mask with it (the fixture checks)

  Picture* withAlpha = Picture::Create(2, 2, true);
  // A picture with an alpha channel gets no mask, even when asked to make one.
  EXPECT_EQ(getMask(withAlpha->handleAs<REALpicture>(), 1), nullptr);
  Release(withAlpha->handle());
}

// A grey picture taken as the mask is shared, not copied: the picture composites with its
// levels and keeps it alive; anything but another picture of the same size without alpha or a
// mask of its own is refused and leaves both as they were.
TEST_F(HostPictureTest, AGreyPictureOfTheSameSizeIsTakenAsTheMaskAndOthersAreRefused) {
  REALpicture p = NewPicture(2, 1);
  REALpicture grey = NewPicture(2, 1);
  REALpicture small = NewPicture(1, 1);
  Picture* withAlpha = Picture::Create(2, 1, true);
  Pic(grey)->SetPixel(0, 0, Rgba{255, 255, 255, 255});
  Pic(grey)->SetPixel(1, 0, Rgba{64, 64, 64, 255});

  // The refusals in turn: no picture, the picture itself, another size, a mask with alpha, and a
  // picture that has alpha itself. They come before the successful call because a picture that
  // already has a mask refuses any further one, which would hide the reason being tested.
  EXPECT_FALSE(Pic(p)->UseAsMask(nullptr));
  EXPECT_FALSE(Pic(p)->UseAsMask(Pic(p)));
  EXPECT_FALSE(Pic(p)->UseAsMask(Pic(small)));
  EXPECT_FALSE(Pic(p)->UseAsMask(withAlpha));
  EXPECT_FALSE(withAlpha->UseAsMask(Pic(grey)));
  EXPECT_EQ(Pic(p)->mask(), nullptr);

  ASSERT_TRUE(Pic(p)->UseAsMask(Pic(grey)));
  EXPECT_EQ(Pic(p)->mask(), Pic(grey));
  EXPECT_FALSE(Pic(p)->UseAsMask(Pic(grey))) << "a picture keeps the mask it has";
  EXPECT_FALSE(Pic(grey)->UseAsMask(Pic(small))) << "sizes differ";
  Release(grey);  // the picture still holds it
  EXPECT_EQ(Pic(p)->Composited(0, 0).a, 0);
  // The mask's grey level is taken from full opacity: 255 - 64 = 191. White, 255, gives 0 in the
  // line above.
  EXPECT_EQ(Pic(p)->Composited(1, 0).a, 191);
  Release(p);  // frees the mask with it (the fixture checks)
  Release(small);
  Release(withAlpha->handle());
}

// The method is found by its whole declaration, so the shorter parameter list is not matched even
// though the method name is the same.
TEST_F(HostPictureTest, GraphicsAnswerTheExactDrawPictureDeclarationOnly) {
  auto graphicsOf = EntryPoint<hostapi::pluginPictureGraphicsGetter>("pluginPictureGraphicsGetter");
  auto load = EntryPoint<hostapi::REALLoadObjectMethod>("REALLoadObjectMethod");
  REALpicture p = NewPicture(2, 2);
  REALgraphics g = graphicsOf(p);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(load(g, hostapi::kDrawPictureDeclaration), nullptr);
  EXPECT_EQ(load(g, "DrawPicture(Image as Picture, x as Integer, y as Integer)"), nullptr);
  EXPECT_EQ(load(p, hostapi::kDrawPictureDeclaration), nullptr);  // pictures have no such method
  Release(p);  // the graphics object keeps its picture alive
  // The test has given up its own reference, so the one picture still alive is held by the
  // graphics object. Releasing that object next lets the picture go, and p must not be used after
  // that.
  EXPECT_EQ(host::LiveObjectsByClass()["Picture"], 1);
  Release(g);
  EXPECT_EQ(graphicsOf(nullptr), nullptr);
}

TEST_F(HostPictureTest, PicturesFromBuffersAndTheOlderGlobalDrawing) {
  // Each pixel takes four bytes: one that does not become the alpha (it is 0 here, yet the pixels
  // come out opaque), then red, green and blue. A row is 2 x 4 = 8 bytes plus 4 of padding, which
  // makes the 12 passed as row length, so the second row starts at offset 12 with 70, 80, 90.
  const unsigned char pixels[] = {0, 10, 20, 30, 0, 40, 50, 60, 9, 9, 9, 9,  // padded row
                                  0, 70, 80, 90, 0, 1, 2, 3, 9, 9, 9, 9};
  auto build = EntryPoint<hostapi::REALBuildPictureFromBuffer>("REALBuildPictureFromBuffer");
  REALpicture p = build(2, 2, pixels, 12);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Pic(p)->Pixel(1, 0), (Rgba{40, 50, 60, 255}));
  EXPECT_EQ(Pic(p)->Pixel(0, 1), (Rgba{70, 80, 90, 255}));
  // Seven bytes cannot hold a row of two pixels, which needs eight, so the call returns null and
  // reports a violation.
  EXPECT_EQ(build(2, 2, pixels, 7), nullptr);
  EXPECT_TRUE(ViolationReported("REALBuildPictureFromBuffer", "no buffer"));

  REALpicture target = NewPicture(2, 2);
  REALgraphics g = EntryPoint<hostapi::pluginPictureGraphicsGetter>("pluginPictureGraphicsGetter")(target);
  EntryPoint<hostapi::RuntimeGraphicsDrawPicture>("RuntimeGraphicsDrawPicture")(g, p, 0, 0, 2, 2,
                                                                                0, 0, 2, 2);
  EXPECT_EQ(Pic(target)->Pixel(1, 1), (Rgba{1, 2, 3, 255}));
  Release(g);
  Release(target);
  Release(p);
}

// Run with one lock and with two, to show that the release clears every lock the picture held from
// the host's count and not just one.
TEST_F(HostPictureTest, FreeingALockedPictureIsAViolation) {
  for (int locks : {1, 2}) {
    SCOPED_TRACE(locks);
    REALpicture p = NewPicture(2, 2);
    REALpictureDescription d = {};
    for (int i = 0; i < locks; ++i) ASSERT_TRUE(Lock(p, &d, 8));
    Release(p);
    EXPECT_TRUE(ViolationReported("REALUnlockObject", "still locked"));
    EXPECT_EQ(host::LockedPictureCount(), 0) << "the freed picture's locks go with it";
  }
}

}  // namespace
