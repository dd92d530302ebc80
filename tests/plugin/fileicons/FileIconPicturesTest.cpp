// folderitem.IconQOX, IconMaskQOX and IconImageQOX through the host: AppKit first, Icon
// Services when AppKit raises, over folders, typed files, a custom icon and a missing path on
// desktop and console hosts; and the drawing methods that do nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "AppKit.h"
#include "FileForks.h"
#include "FileManager.h"
#include "IconReferences.h"
#include "host/pictures/Graphics.h"
#include "host/pictures/Picture.h"
#include "testkit/FamilyBuilding.h"
#include "tests/support/HostTest.h"

namespace {

using host::Value;

// 32 x 32 pixels, columns 0-15 opaque red, 16-31 clear: as an alpha member, or as a 24-bit
// member and its 8-bit mask (which Icon Services' selection reads at 32 pixels).
testsupport::MemberBytes HalfClear32(bool alphaMember) {
  testsupport::MemberBytes out;
  for (int i = 0; i < 32 * 32; ++i) {
    // Rows are 32 pixels long, so i % 32 is the column: i = 35 is column 3 of row 1 and gets 255,
    // i = 52 is column 20 and gets 0.
    const uint8_t alpha = i % 32 < 16 ? 255 : 0;
    // The bytes run alpha, red, green, blue. The 24-bit member leaves its first byte 0 and gets
    // its transparency from the separate mask. Red stays 255 under the clear pixels too, so the
    // colour alone does not show which half is opaque.
    out.insert(out.end(), {uint8_t(alphaMember ? alpha : 0), 255, 0, 0});
  }
  return out;
}
testsupport::MemberBytes HalfClearMask32() {
  testsupport::MemberBytes out;
  for (int i = 0; i < 32 * 32; ++i) out.push_back(i % 32 < 16 ? 255 : 0);
  return out;
}

// Runs each case once per host kind. SetUp builds a folder of sample items, and the cases tell
// AppKit from Icon Services by the FSSpec calls counted after it, which is why specCalls_ is taken
// as the last step.
class FileIconPicturesTest : public testsupport::HostTestWithParam<host::AppKind> {
 protected:
  host::Config HostConfig() const override {
    host::Config config = HostTest::HostConfig();
    config.kind = GetParam();
    return config;
  }
  void SetUp() override {
    // The system icons are made on first use and kept for the process; make them before the
    // fixture starts counting.
    IconRef system = nullptr;
    if (GetIconRef(0, 0, kGenericFolderIcon, &system) == noErr) ReleaseIconRef(system);
    HostTestWithParam::SetUp();
    platform::ClearNSLogMessages();
    // Cases run side by side in separate processes: a folder of each process's own.
    dir_ = testing::TempDir() + "file-icon-pictures-" + std::to_string(getpid());
    mkdir(dir_.c_str(), 0700);
    mkdir((dir_ + "/folder").c_str(), 0700);
    for (const char* name : {"notes.txt", "picture.png", "typed", "custom", "opaque"}) {
      std::ofstream(dir_ + "/" + name) << "x";
    }
    FSSpec spec;
    FInfo info = {};
    ASSERT_EQ(platform::FSSpecFromPath((dir_ + "/typed").c_str(), &spec), noErr);
    // Read first and written back, so only the type changes and the other Finder fields stay as
    // they were. The file has no extension, which leaves TEXT as the hint of its kind.
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    info.fdType = FourCC("TEXT");
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
    // The same picture in both forms at 32 pixels and in no other size: the alpha member stands by
    // itself, the 24-bit one needs its mask. Other widths have to be scaled from these.
    SetCustomIcon("custom", {{kIcon32PixelARGBData, HalfClear32(true)},
                             {kLarge32BitData, HalfClear32(false)},
                             {kLarge8BitMask, HalfClearMask32()}});
    SetCustomIcon("opaque", {{kLarge32BitData, testsupport::UniformPixels32(32, 0, 0, 0, 200)}});
    specCalls_ = host().CallCount("REALFSSpecFromFolderItem");
  }
  void TearDown() override {
    platform::FailIconForFileAfter(0);
    // rmdir takes only an empty folder, so the "._" companions, where Finder data and resource
    // forks can be kept beside a file, have to go too. unlink on a name that was not made just
    // fails.
    for (const char* name : {"notes.txt", "picture.png", "typed", "custom", "opaque",
                             "._typed", "._custom", "._opaque"}) {
      unlink((dir_ + "/" + name).c_str());
    }
    rmdir((dir_ + "/folder").c_str());
    rmdir(dir_.c_str());
    HostTestWithParam::TearDown();
  }

  // Puts each member into a new family and attaches it to the named file. A failed ASSERT leaves
  // only this helper and not SetUp, which goes on, though the failure is still recorded.
  void SetCustomIcon(const std::string& name,
                     std::vector<std::pair<OSType, testsupport::MemberBytes>> members) {
    Value family = testsupport::NewFamily(host());
    for (const auto& member : members) {
      ASSERT_EQ(testsupport::PutMember(testsupport::FamilyHandle(host(), family), member.first,
                                       member.second),
                noErr);
    }
    Value item = host().NewFolderItem(dir_ + "/" + name);
    host::CallResult r = host().Call(item, "AddCustomIconQOX", {family, Value::Boolean(true)});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.value.integer(), 0);
  }
  // The method's picture, or nil.
  Value Call(const std::string& name, const char* method, int32_t width, int32_t flags = 0) {
    Value item = host().NewFolderItem(dir_ + "/" + name);
    host::CallResult r = host().Call(item, method, {Value::Integer(width), Value::Integer(flags)});
    EXPECT_TRUE(r.ok) << r.error;
    return r.value;
  }
  static host::Picture* Pic(const Value& value) { return value.as<host::Picture>(); }
  bool desktop() const { return GetParam() == host::AppKind::Desktop; }

  // Icon Services' file icons start with the item's FSSpec; calls since the set-up.
  long CarbonAttempts() { return host().CallCount("REALFSSpecFromFolderItem") - specCalls_; }

  std::string dir_;
  long specCalls_ = 0;
};

TEST_P(FileIconPicturesTest, EveryItemAtEveryWidth) {
  const struct {
    const char* name;
    bool exists;
  } items[] = {{"folder", true}, {"notes.txt", true}, {"picture.png", true}, {"typed", true},
               {"custom", true}, {"not there", false}};
  for (const auto& item : items) {
    // 32 is the custom icon's own size, the others make the methods reduce or enlarge it; either
    // way the picture must come out square at the width asked for.
    for (int32_t width : {16, 32, 48, 128, 512}) {
      SCOPED_TRACE(std::string(item.name) + " at " + std::to_string(width));
      Value icon = Call(item.name, "IconQOX", width);
      Value mask = Call(item.name, "IconMaskQOX", width);
      Value image = Call(item.name, "IconImageQOX", width);
      // Console pictures have no bitmap context for AppKit to draw colours into: there Icon
      // Services serves the icon and the image.
      ASSERT_EQ(icon.isNil(), !item.exists);
      ASSERT_EQ(image.isNil(), !item.exists);
      ASSERT_EQ(mask.isNil(), !item.exists);
      for (const Value* picture : {&icon, &mask, &image}) {
        if (picture->isNil()) continue;
        EXPECT_EQ(Pic(*picture)->width(), width);
        EXPECT_EQ(Pic(*picture)->height(), width);
      }
      if (item.exists) {
        ASSERT_NE(Pic(icon)->mask(), nullptr) << "the system icons have alpha";
      }
    }
  }
  // Checked after all the items, so the missing path too must give nil without an exception.
  EXPECT_TRUE(platform::NSLogMessages().empty());
  EXPECT_TRUE(host().raisedExceptions().empty());
}

TEST_P(FileIconPicturesTest, TransparencyGoesIntoTheMaskOnlyWhenTheIconHasAlpha) {
  Value mask = Call("custom", "IconMaskQOX", 32);
  ASSERT_FALSE(mask.isNil());
  // Mask pictures run against alpha: 0 is opaque and 255 clear. Column 3 has alpha 255 and reads
  // 0, column 20 has alpha 0 and reads 255.
  EXPECT_EQ(Pic(mask)->Pixel(3, 3).r, 0);
  EXPECT_EQ(Pic(mask)->Pixel(20, 3).r, 255);
  Value icon = Call("custom", "IconQOX", 32);
  ASSERT_FALSE(icon.isNil());
  ASSERT_NE(Pic(icon)->mask(), nullptr);
  EXPECT_EQ(Pic(icon)->MaskLevel(3, 3), 0);
  EXPECT_EQ(Pic(icon)->MaskLevel(20, 3), 255);
  EXPECT_EQ(Pic(icon)->Pixel(3, 3).r, 255);
  // On console hosts that came from Icon Services, which wants a mask member beside 'il32'.
  EXPECT_EQ(CarbonAttempts() > 0, !desktop());
  if (!desktop()) return;
  Value opaque = Call("opaque", "IconQOX", 32);
  ASSERT_FALSE(opaque.isNil());
  EXPECT_EQ(Pic(opaque)->mask(), nullptr);
  EXPECT_EQ(Pic(opaque)->Pixel(5, 5).b, 200);
}

TEST_P(FileIconPicturesTest, WidthZeroIsNilWithoutACarbonAttempt) {
  // The same file gives a picture at 32, so nil here comes from the width; with no FSSpec call
  // counted, it is refused before Icon Services is tried.
  EXPECT_TRUE(Call("custom", "IconQOX", 0).isNil());
  EXPECT_EQ(CarbonAttempts(), 0);
  EXPECT_TRUE(Call("custom", "IconQOX", -5).isNil());
  EXPECT_EQ(CarbonAttempts(), 0);
}

TEST_P(FileIconPicturesTest, WhenAppKitRaisesIconServicesServesAndTheExceptionIsLogged) {
  platform::FailIconForFileAfter(1);
  // Twenty pixels out of 32 puts the edge between the halves at 10: column 2 comes from about
  // column 3 of the member and column 17 from about 27, both well away from the blended edge.
  Value mask = Call("custom", "IconMaskQOX", 20);
  ASSERT_FALSE(mask.isNil());
  EXPECT_EQ(Pic(mask)->width(), 20);
  EXPECT_EQ(Pic(mask)->height(), 20);
  EXPECT_EQ(Pic(mask)->Pixel(2, 10).r, 0) << "from the 32-pixel mask, left half opaque";
  EXPECT_EQ(Pic(mask)->Pixel(17, 10).r, 255);
  EXPECT_GT(CarbonAttempts(), 0);
  ASSERT_EQ(platform::NSLogMessages().size(), 1u);
  EXPECT_NE(platform::NSLogMessages()[0].find("NSInternalInconsistencyException"),
            std::string::npos);

  // Carbon's IconQOX: the image with the chosen mask drawn into its own mask.
  platform::FailIconForFileAfter(1);
  Value icon = Call("custom", "IconQOX", 48);
  ASSERT_FALSE(icon.isNil());
  EXPECT_EQ(Pic(icon)->width(), 48);
  ASSERT_NE(Pic(icon)->mask(), nullptr);
  EXPECT_EQ(Pic(icon)->MaskLevel(4, 4), 0);
  EXPECT_EQ(Pic(icon)->MaskLevel(40, 4), 255);
}

TEST_P(FileIconPicturesTest, AnItemWithoutAPathIsServedByIconServices) {
  host().Withhold("REALFSRefFromFolderItem");  // no path can be made of the item
  Value mask = Call("custom", "IconMaskQOX", 20);
  ASSERT_FALSE(mask.isNil());
  EXPECT_EQ(Pic(mask)->width(), 20);
  EXPECT_EQ(Pic(mask)->Pixel(2, 10).r, 0);
  // Holds on both kinds of host, as without a path AppKit cannot be asked.
  EXPECT_GT(CarbonAttempts(), 0);
  EXPECT_TRUE(platform::NSLogMessages().empty()) << "no exception on the way";
}

TEST_P(FileIconPicturesTest, AChosenPictureOfTheWidthComesBackAsItself) {
  // Through Icon Services the 32-pixel member is decoded at 32: no picture is made to resize it.
  platform::FailIconForFileAfter(1);
  long before = host().CallCount("newPicture");
  ASSERT_FALSE(Call("custom", "IconImageQOX", 32).isNil());
  // Kept as a difference, so it does not matter how many pictures decoding needs; at 24 the same
  // route must make exactly one more, the resized copy. AppKit is made to fail before both calls
  // so that they take the same route.
  const long at32 = host().CallCount("newPicture") - before;
  platform::FailIconForFileAfter(1);
  before = host().CallCount("newPicture");
  ASSERT_FALSE(Call("custom", "IconImageQOX", 24).isNil());
  EXPECT_EQ(host().CallCount("newPicture") - before, at32 + 1);
}

TEST_P(FileIconPicturesTest, WindowsFlagsChangeNothing) {
  for (const char* method : {"IconQOX", "IconMaskQOX", "IconImageQOX"}) {
    Value plain = Call("custom", method, 32);
    for (int32_t flags : {1, -1, 0x7FFFFFFF}) {
      Value flagged = Call("custom", method, 32, flags);
      ASSERT_EQ(plain.isNil(), flagged.isNil()) << method;
      if (plain.isNil()) continue;
      // Seven rows by eleven columns, 77 samples; columns 15 and 18 fall on either side of the
      // edge between the halves.
      for (int32_t y = 0; y < 32; y += 5) {
        for (int32_t x = 0; x < 32; x += 3) {
          ASSERT_EQ(Pic(plain)->Pixel(x, y), Pic(flagged)->Pixel(x, y)) << method;
          ASSERT_EQ(Pic(plain)->MaskLevel(x, y), Pic(flagged)->MaskLevel(x, y)) << method;
        }
      }
    }
  }
}

TEST_P(FileIconPicturesTest, TheDrawingMethodsLeaveTheGraphicsAlone) {
  host::Picture* target = host::Picture::Create(8, 8, false);
  ASSERT_NE(target, nullptr);
  Value picture;
  ASSERT_TRUE(Value::AdoptObject(target->handleAs<REALobject>(), "test", &picture));
  // One odd pixel, so a fill or a clear of the picture would show as well as a drawn icon.
  target->SetPixel(1, 1, host::Rgba{1, 2, 3, 255});
  host::Graphics* graphics = host::Graphics::Create(target);
  Value g;
  ASSERT_TRUE(Value::AdoptObject(graphics->handleAs<REALobject>(), "test", &g));
  Value item = host().NewFolderItem(dir_ + "/custom");
  const Value i0 = Value::Integer(0);
  EXPECT_TRUE(host().Call(item, "DrawIconQOX", {g, i0, i0}).ok);
  EXPECT_TRUE(host().Call(item, "DrawWideIconQOX", {g, i0, i0, Value::Integer(8)}).ok);
  EXPECT_TRUE(host().Call(item, "DrawWideIconQOX", {g, i0, i0, Value::Integer(8), i0}).ok);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      // The other pixels are compared with the one at 0, 0, so the starting colour need not be
      // known. The custom icon, red on one side and clear on the other, would break that
      // uniformity.
      host::Rgba expected = x == 1 && y == 1 ? host::Rgba{1, 2, 3, 255} : target->Pixel(0, 0);
      EXPECT_EQ(target->Pixel(x, y), expected);
    }
  }
  EXPECT_EQ(target->mask(), nullptr);
  EXPECT_EQ(CarbonAttempts(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, FileIconPicturesTest,
                         ::testing::Values(host::AppKind::Desktop, host::AppKind::Console));

}  // namespace
