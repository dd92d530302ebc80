// Icon references: owners, the registry, look-ups by type, extension, MIME type and file,
// composites and families.
#include "tests/platform/iconrefs/IconRefTesting.h"
#include "tests/support/QuickDrawScratchFolder.h"

#include "CustomIcons.h"
#include "FileForks.h"
#include "ResourceManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace icnstest;

// Registers icon families under one creator code and checks, through the calls a client would use,
// who owns each reference, which icon a look-up answers and what a composite flattens to. Expected
// system icons come from SystemIcon and are compared by reference, which works because those icons
// are kept once made. Registrations outlive the local holders, so a test has to unregister its
// types before it ends, or the fixture's count of icons and owners no longer matches its start.
// The tests use different four-letter types, so none replaces another's entry.
constexpr OSType kCreator = FourCC("Qtst");

// The system icon of a type, for comparisons (one owner released at once: system icons stay).
IconRef SystemIcon(OSType type) {
  IconRef ref = nullptr;
  // An ASSERT macro returns without a value, so it cannot be used in a function that returns an
  // IconRef; a failed look-up is recorded here and the test goes on.
  EXPECT_EQ(GetIconRef(kOnSystemDisk, kSystemIconsCreator, type, &ref), noErr);
  ReleaseIconRef(ref);
  return ref;
}

using IconRefs = IconRefTest;

// Follows one icon through its whole count: 2 after registering, 3 after an acquire, 1 after two
// releases, and gone once the registry lets go.
TEST_F(IconRefs, OwnersCountAcquiresAndReleasesAndTheLastReleaseEndsTheIcon) {
  OwnedHandle family(HalfOpaqueFamily());
  IconRef ref = nullptr;
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("own1"), family.get(), &ref), noErr);
  EXPECT_EQ(Owners(ref), 2) << "the caller's and the registry's";
  EXPECT_EQ(AcquireIconRef(ref), noErr);
  EXPECT_EQ(Owners(ref), 3);
  EXPECT_EQ(ReleaseIconRef(ref), noErr);
  // The two releases balance the caller's reference from registering and the one from the acquire,
  // so only the registry still holds the icon.
  EXPECT_EQ(ReleaseIconRef(ref), noErr);
  EXPECT_EQ(Owners(ref), 1);
  // Takes the count from 1 to 0. From here ref is a stale value that may be passed to calls but
  // not followed.
  ASSERT_EQ(UnregisterIconRef(kCreator, FourCC("own1")), noErr);
  // The reference is gone: every call refuses it rather than follow it.
  UInt16 owners = 7;
  EXPECT_EQ(GetIconRefOwners(ref, &owners), invalidIconRefErr);
  // Still the 7 set above: a refused call leaves the out parameter as it was.
  EXPECT_EQ(owners, 7);
  EXPECT_EQ(AcquireIconRef(ref), invalidIconRefErr);
  EXPECT_EQ(ReleaseIconRef(ref), invalidIconRefErr);
  EXPECT_EQ(UnregisterIconRef(kCreator, FourCC("own1")), noSuchIconErr);
  // This address never came from any icon call, and reading through it would normally fault, so
  // the refusal has to come from checking the value itself.
  EXPECT_EQ(AcquireIconRef(reinterpret_cast<IconRef>(0x1234)), invalidIconRefErr);
}

TEST_F(IconRefs, ARegisteredFamilyIsWhatGetIconRefAnswersAndACopyOfIt) {
  OwnedHandle family(HalfOpaqueFamily());
  OwnedIcon registered, found;
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("reg1"), family.get(), registered.out()),
            noErr);
  // Changing the family afterwards does not change the icon.
  SetHandleSize(family.get(), 8);
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kCreator, FourCC("reg1"), found.out()), noErr);
  // The look-up answers the registered reference itself, not a copy, and adds an owner to it, so
  // registered and found each have a release to make.
  EXPECT_EQ(found.get(), registered.get());
  Handle copy = nullptr;
  ASSERT_EQ(IconRefToIconFamily(found.get(), kSelectorAllAvailableData, &copy), noErr);
  // The family handle was cut to 8 bytes before the look-up, so only an icon with its own copy of
  // the data can still give back every byte.
  EXPECT_EQ(Bytes(*copy, *copy + GetHandleSize(copy)), HalfOpaqueFamily());
  DisposeHandle(copy);
  // Registering again replaces the icon; the old reference lives on with its owners.
  OwnedHandle other(Family({{kIcon16PixelARGBData, TestImage(16, 1)}}));
  OwnedIcon replacement, again;
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("reg1"), other.get(), replacement.out()),
            noErr);
  ASSERT_EQ(GetIconRef(kOnSystemDisk, kCreator, FourCC("reg1"), again.out()), noErr);
  EXPECT_EQ(again.get(), replacement.get());
  // Before the replacement this icon had three owners: registered, found and the registry. The
  // registry's reference moved to the new icon, which leaves two.
  EXPECT_EQ(Owners(registered.get()), 2) << "registered and found, no longer the registry's";
  ASSERT_EQ(UnregisterIconRef(kCreator, FourCC("reg1")), noErr);
}

TEST_F(IconRefs, TypeInfoLooksForCreatorAndTypeThenExtensionThenMimeTypeThenTheGenericDocument) {
  OwnedHandle family(HalfOpaqueFamily());
  OwnedIcon registered;
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("ti01"), family.get(), registered.out()),
            noErr);
  struct Case {
    OSType creator, type;
    const char* extension;  // null: none
    const char* mime;
    IconRef expected;
  };
  const Case cases[] = {
      {kCreator, FourCC("ti01"), "png", "image/jpeg", registered.get()},
      {0, kTextFileIcon, "png", nullptr, SystemIcon(kTextFileIcon)},
      {0, 0, "PNG", "text/plain", SystemIcon(kImageFileIcon)},
      {0, FourCC("????"), "jpeg", nullptr, SystemIcon(kPhotoFileIcon)},
      {0, 0, "unknown", "application/zip", SystemIcon(kArchiveFileIcon)},
      {0, 0, nullptr, "image/x-icns", SystemIcon(kIconFileIcon)},
      {0, 0, nullptr, nullptr, SystemIcon(kGenericDocumentIcon)},
      {kCreator, FourCC("none"), "", "", SystemIcon(kGenericDocumentIcon)},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so absent keys are traced as "(none)".
    SCOPED_TRACE(std::string(c.extension ? c.extension : "(none)") + " " + (c.mime ? c.mime : "(none)"));
    CFStringRef extension =
        c.extension ? CFStringCreateWithCString(nullptr, c.extension, kCFStringEncodingUTF8) : nullptr;
    CFStringRef mime = c.mime ? CFStringCreateWithCString(nullptr, c.mime, kCFStringEncodingUTF8) : nullptr;
    OwnedIcon found;
    EXPECT_EQ(GetIconRefFromTypeInfo(c.creator, c.type, extension, mime, 0, found.out()), noErr);
    EXPECT_EQ(found.get(), c.expected);
    // The strings came from a Create call and belong to the test. CFRelease does not accept null,
    // hence the checks.
    if (extension) CFRelease(extension);
    if (mime) CFRelease(mime);
  }
  ASSERT_EQ(UnregisterIconRef(kCreator, FourCC("ti01")), noErr);
}

TEST_F(IconRefs, TheSystemIconsAreDrawnEachOfItsOwn) {
  const OSType types[] = {kGenericDocumentIcon, kGenericFolderIcon, kGenericApplicationIcon,
                          kTextFileIcon,        kImageFileIcon,     kPhotoFileIcon,
                          kIconFileIcon,        kArchiveFileIcon};
  std::vector<Bytes> seen;
  for (OSType type : types) {
    SCOPED_TRACE(TypeName(type));
    IconRef ref = SystemIcon(type);
    EXPECT_FALSE(IsIconRefMaskEmpty(ref));
    Handle family = nullptr;
    ASSERT_EQ(IconRefToIconFamily(ref, kSelectorAllAvailableData, &family), noErr);
    // Colour data and 8-bit masks at 16, 32, 48 and 128 pixels. EXPECT lets one missing size be
    // reported by name without hiding the others.
    for (OSType member : {kSmall32BitData, kLarge32BitData, kHuge32BitData, kThumbnail32BitData,
                          kSmall8BitMask, kLarge8BitMask, kHuge8BitMask, kThumbnail8BitMask}) {
      OwnedHandle out;
      EXPECT_EQ(GetIconFamilyData(family, member, out.get()), noErr) << TypeName(member);
    }
    OwnedHandle large;
    GetIconFamilyData(family, kLarge32BitData, large.get());
    // Comparing with all earlier images covers every pair of the eight icons, 28 comparisons in
    // all.
    for (const Bytes& other : seen) EXPECT_NE(large.bytes(), other);
    seen.push_back(large.bytes());
    DisposeHandle(family);
  }
}

TEST_F(IconRefs, AFileGetsTheIconOfWhatItIs) {
  testsupport::ScratchFolder folder;
  const std::string base = folder.path().string();
  // The stream is a temporary, so the file is written and its descriptor closed by the end of the
  // statement. The upper-case extension must still be matched as text.
  std::ofstream(base + "/notes.TXT") << "text";
  std::ofstream(base + "/plain") << "data";
  // Tool.app and sub are both empty directories, so the name's extension alone makes one an
  // application and the other a folder.
  mkdir((base + "/Tool.app").c_str(), 0755);
  mkdir((base + "/sub").c_str(), 0755);
  const struct {
    const char* name;
    OSType type;
  } cases[] = {
      {"notes.TXT", kTextFileIcon}, {"plain", kGenericDocumentIcon},
      {"Tool.app", kGenericApplicationIcon}, {"sub", kGenericFolderIcon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FSSpec spec;
    ASSERT_EQ(platform::FSSpecFromPath((base + "/" + c.name).c_str(), &spec), noErr);
    OwnedIcon icon;
    // Starts at a value other than the expected 0, so the call must have written the label.
    SInt16 label = 5;
    EXPECT_EQ(GetIconRefFromFile(&spec, icon.out(), &label), noErr);
    EXPECT_EQ(icon.get(), SystemIcon(c.type));
    EXPECT_EQ(label, 0);
  }
  // A Finder type says more than the extension; a custom icon, when the flags say so, most.
  FSSpec typed, custom;
  std::ofstream(base + "/typed.png") << "data";
  std::ofstream(base + "/custom.txt") << "data";
  ASSERT_EQ(platform::FSSpecFromPath((base + "/typed.png").c_str(), &typed), noErr);
  ASSERT_EQ(platform::FSSpecFromPath((base + "/custom.txt").c_str(), &custom), noErr);
  FInfo info{};
  info.fdType = kArchiveFileIcon;
  ASSERT_EQ(FSpSetFInfo(&typed, &info), noErr);
  OwnedIcon byType;
  ASSERT_EQ(GetIconRefFromFile(&typed, byType.out(), nullptr), noErr);
  EXPECT_EQ(byType.get(), SystemIcon(kArchiveFileIcon));
  // The call returns nothing; its status is in ResError, which has to be read before another
  // Resource Manager call replaces it.
  FSpCreateResFile(&custom, 0, 0, 0);
  ASSERT_EQ(ResError(), noErr);
  const ResFileRefNum fork = FSpOpenResFile(&custom, fsRdWrPerm);
  ASSERT_EQ(ResError(), noErr);
  Handle resource = nullptr;
  const Bytes customFamily = HalfOpaqueFamily();
  PtrToHand(customFamily.data(), &resource, Size(customFamily.size()));
  // From here the handle belongs to the open resource file, and CloseResFile writes it out and
  // frees it. Disposing of it here as well would free it twice.
  AddResource(resource, kIconFamilyType, kCustomIconResource, nullptr);
  ASSERT_EQ(ResError(), noErr);
  CloseResFile(fork);
  // The custom icon resource is present in both passes. The plain text icon in the unflagged pass
  // shows that the Finder flag, not the resource, turns the custom icon on.
  for (bool flagged : {false, true}) {
    SCOPED_TRACE(flagged ? "flagged" : "not flagged");
    // Reading the info back first matters: the variable still holds the archive type given to
    // typed.png, and writing that would change which icon the unflagged file gets.
    ASSERT_EQ(FSpGetFInfo(&custom, &info), noErr);
    info.fdFlags = flagged ? kHasCustomIcon : 0;
    ASSERT_EQ(FSpSetFInfo(&custom, &info), noErr);
    OwnedIcon icon;
    ASSERT_EQ(GetIconRefFromFile(&custom, icon.out(), nullptr), noErr);
    if (!flagged) {
      EXPECT_EQ(icon.get(), SystemIcon(kTextFileIcon));
      continue;
    }
    EXPECT_EQ(Owners(icon.get()), 1) << "an icon of the file's own, not registered";
    Handle family = nullptr;
    ASSERT_EQ(IconRefToIconFamily(icon.get(), kSelectorAllAvailableData, &family), noErr);
    EXPECT_EQ(Bytes(*family, *family + GetHandleSize(family)), customFamily);
    DisposeHandle(family);
  }
  FSSpec missing;
  ASSERT_EQ(platform::FSSpecFromPath((base + "/missing").c_str(), &missing), fnfErr);
  OwnedIcon none;
  EXPECT_EQ(GetIconRefFromFile(&missing, none.out(), nullptr), fnfErr);
  EXPECT_EQ(none.get(), nullptr);
}

TEST_F(IconRefs, ACompositeOwnsItsPartsAndFlattensForegroundOverBackground) {
  // Background: opaque green everywhere at 32; foreground: the half-opaque icon.
  Bytes green(32 * 32 * 4);
  // Pixels are stored as alpha, red, green, blue, so offsets 0 and 2 make an opaque green.
  for (size_t i = 0; i < green.size(); i += 4) green[i] = 255, green[i + 2] = 255;
  OwnedHandle backFamily(Family({{kIcon32PixelARGBData, green}}));
  OwnedHandle foreFamily(HalfOpaqueFamily());
  OwnedIcon back, fore;
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("bak1"), backFamily.get(), back.out()), noErr);
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("for1"), foreFamily.get(), fore.out()), noErr);
  // With the registry's references gone, each part has one owner, so the counts of 2 below are the
  // test and the composite alone.
  ASSERT_EQ(UnregisterIconRef(kCreator, FourCC("bak1")), noErr);
  ASSERT_EQ(UnregisterIconRef(kCreator, FourCC("for1")), noErr);

  IconRef composite = nullptr;
  // Earlier calls may already be counted, so only the difference is checked.
  const long calls = platform::IconRefCalls().compositeCalls;
  ASSERT_EQ(CompositeIconRef(back.get(), fore.get(), &composite), noErr);
  EXPECT_EQ(platform::IconRefCalls().compositeCalls, calls + 1);
  EXPECT_EQ(Owners(back.get()), 2);
  EXPECT_EQ(Owners(fore.get()), 2);
  IconRef b = nullptr, f = nullptr;
  ASSERT_EQ(IsIconRefComposite(composite, &b, &f), noErr);
  EXPECT_EQ(b, back.get());
  EXPECT_EQ(f, fore.get());
  EXPECT_EQ(Owners(back.get()), 2) << "the parts are not acquired for the caller";

  Handle flat = nullptr;
  ASSERT_EQ(IconRefToIconFamily(composite, kSelectorAllAvailableData, &flat), noErr);
  OwnedHandle pixels;
  ASSERT_EQ(GetIconFamilyData(flat, kIcon32PixelARGBData, pixels.get()), noErr);
  DisposeHandle(flat);
  // The first pixel is opaque in the foreground, so its 200, 0, 10 hides the green. Pixel 31 of
  // the same row lies in the transparent right half, so the background shows through.
  const Bytes expectedLeft = {255, 200, 0, 10}, expectedRight = {255, 0, 255, 0};
  const Bytes got = pixels.bytes();
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), expectedLeft);
  EXPECT_EQ(Bytes(got.begin() + 31 * 4, got.begin() + 32 * 4), expectedRight);

  ASSERT_EQ(ReleaseIconRef(composite), noErr);
  EXPECT_EQ(Owners(back.get()), 1);
  EXPECT_EQ(Owners(fore.get()), 1);
  // Both start out non-null, so the nulls expected for a plain icon must have been written by the
  // call.
  IconRef plainB = b, plainF = f;
  EXPECT_EQ(IsIconRefComposite(fore.get(), &plainB, &plainF), noErr);
  EXPECT_EQ(plainB, nullptr);
  EXPECT_EQ(plainF, nullptr);
  EXPECT_EQ(IsIconRefComposite(composite, &plainB, &plainF), invalidIconRefErr);
  EXPECT_EQ(CompositeIconRef(back.get(), nullptr, &composite), invalidIconRefErr);
}

TEST_F(IconRefs, AnIconThatCannotBeMadeIsAStatusAndLeavesNothing) {
  OwnedHandle family(HalfOpaqueFamily());
  for (int n : {1}) {
    platform::FailIconRefCreationAfter(n);
    IconRef ref = nullptr;
    EXPECT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("fai1"), family.get(), &ref), memFullErr);
    EXPECT_EQ(ref, nullptr);
  }
  OwnedIcon a, b;
  ASSERT_EQ(GetIconRef(kOnSystemDisk, 0, kTextFileIcon, a.out()), noErr);
  ASSERT_EQ(GetIconRef(kOnSystemDisk, 0, kImageFileIcon, b.out()), noErr);
  // Armed only after both parts have been fetched, so the creation that fails is the composite's
  // own.
  platform::FailIconRefCreationAfter(1);
  IconRef composite = nullptr;
  EXPECT_EQ(CompositeIconRef(a.get(), b.get(), &composite), memFullErr);
  EXPECT_EQ(composite, nullptr);
  // The failed registration above must not have left an entry, so there is nothing to unregister.
  EXPECT_EQ(UnregisterIconRef(kCreator, FourCC("fai1")), noSuchIconErr);
}

TEST_F(IconRefs, AMaskWithNothingOpaqueIsEmpty) {
  // Sizes for 32 x 32 pixels: 4 x 1024 bytes of colour and 1024 of mask, all of the mask
  // transparent.
  OwnedHandle clear(Family({{kLarge32BitData, Bytes(4096, 0)}, {kLarge8BitMask, Bytes(1024, 0)}}));
  OwnedHandle noImage(Family({{FourCC("info"), Bytes(4, 1)}}));
  OwnedHandle half(HalfOpaqueFamily());
  OwnedIcon a, b, c;
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("emp1"), clear.get(), a.out()), noErr);
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("emp2"), noImage.get(), b.out()), noErr);
  ASSERT_EQ(RegisterIconRefFromIconFamily(kCreator, FourCC("emp3"), half.get(), c.out()), noErr);
  EXPECT_TRUE(IsIconRefMaskEmpty(a.get()));
  EXPECT_TRUE(IsIconRefMaskEmpty(b.get()));
  EXPECT_FALSE(IsIconRefMaskEmpty(c.get()));
  // The registry's references must go before TearDown counts; the OwnedIcon locals release the
  // test's own.
  for (OSType t : {FourCC("emp1"), FourCC("emp2"), FourCC("emp3")}) UnregisterIconRef(kCreator, t);
}

}  // namespace
