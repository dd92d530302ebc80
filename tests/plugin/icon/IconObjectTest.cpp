// IconQOX: constructors, ownership of the icon reference, the queries and what each passes on
// to Icon Services.
#include "tests/plugin/icon/IconTesting.h"

#include "MemoryManager.h"

namespace {

using namespace icontest;
using host::Int;
using host::Str;

using IconObject = IconTest;

TEST_F(IconObject, ConstructorsAskForTheCodesTheirStringsGive) {
  // A live record that the platform fills in as it is called, so it is fetched once and read again
  // after each call.
  const platform::IconRefCallRecord& calls = platform::IconRefCalls();
  struct Case {
    const char* what;
    // A function, so each case builds its arguments when its turn comes rather than with the
    // table.
    std::vector<host::Arg> (*args)();
    OSType creator, type;
  };
  const Case cases[] = {
      {"type and creator", [] { return std::vector<host::Arg>{Str("TEXT"), Str("ttxt")}; },
       FourCC("ttxt"), FourCC("TEXT")},
      {"a null type of two arguments is blanks",
       [] { return std::vector<host::Arg>{Value(), Str("ttxt")}; }, FourCC("ttxt"), 0x20202020},
      {"a null type of four arguments is 0",
       [] { return std::vector<host::Arg>{Value(), Value(), Str("txt"), Value()}; }, 0, 0},
      {"four arguments", [] { return std::vector<host::Arg>{Str("PNGf"), Str("8BIM"), Str("png"), Str("image/png")}; },
       FourCC("8BIM"), FourCC("PNGf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value icon = New(c.args());
    EXPECT_EQ(calls.lastCreator, c.creator);
    EXPECT_EQ(calls.lastType, c.type);
    EXPECT_NE(IconOf(icon), nullptr);
    EXPECT_TRUE(BoolOf(icon, "Valid"));
    EXPECT_TRUE(BoolOf(icon, "Release"));
  }
  // The extension and MIME type reach the platform, and their strings are released.
  Value typed = New({Value(), Value(), Str("txt"), Value()});
  EXPECT_TRUE(calls.lastExtensionGiven);
  EXPECT_EQ(calls.lastExtension, "txt");
  EXPECT_FALSE(calls.lastMimeTypeGiven);
  IconRef text = nullptr;
  // Asking the system for its text icon gives the same reference that the extension led to; the
  // look-up adds an owner, hence the release after it.
  ASSERT_EQ(GetIconRef(kOnSystemDisk, 0, kTextFileIcon, &text), noErr);
  EXPECT_EQ(IconOf(typed), text);
  ReleaseIconRef(text);
}

TEST_F(IconObject, AConstructorReplacesTheIconAndAFailedOneLeavesTheObjectEmpty) {
  IconRef half = RegisterHalfOpaque();
  Value icon = New({Str("half"), Str("Qicn")});
  ASSERT_EQ(IconOf(icon), half);
  // One owner is the registry, the other the object: RegisterHalfOpaque gives back a reference it
  // has already released.
  EXPECT_EQ(Owners(half), 2);
  // An arbitrary mark, to be found again below if the constructor writes nothing.
  SetInt(icon, "LastError", 77);
  // A file that is not there: the old icon is released and nothing takes its place.
  Value missing = host().NewFolderItem("/nonexistent/folder/file");
  Call(icon, "Constructor", {missing});
  EXPECT_EQ(IconOf(icon), nullptr);
  EXPECT_FALSE(BoolOf(icon, "Valid"));
  EXPECT_FALSE(BoolOf(icon, "Release"));
  EXPECT_EQ(IntOf(icon, "LastError"), 77) << "constructors leave LastError alone";
  EXPECT_EQ(Owners(half), 1);
}

TEST_F(IconObject, RetainCountGivesTheOwnersOrZero) {
  IconRef half = RegisterHalfOpaque();
  Value icon = New({Str("half"), Str("Qicn")});
  EXPECT_EQ(Call(icon, "RetainCount").integer(), 2);
  EXPECT_EQ(IntOf(icon, "LastError"), 0);
  // An owner from outside the object: the count must rise, so it is asked of the system at each
  // call and not remembered.
  ASSERT_EQ(AcquireIconRef(half), noErr);
  EXPECT_EQ(Call(icon, "RetainCount").integer(), 3);
  ReleaseIconRef(half);
  Value empty = host().New("IconQOX").value;
  EXPECT_EQ(Call(empty, "RetainCount").integer(), 0);
  // Zero stands for failure here, and LastError is what tells so.
  EXPECT_EQ(IntOf(empty, "LastError"), -1);
}

TEST_F(IconObject, IconFamilyCopiesTheFamilyOrGivesNilAndNoObject) {
  Value icon = HalfOpaqueIcon();
  Value family = Call(icon, "IconFamily");
  ASSERT_FALSE(family.isNil());
  EXPECT_EQ(family.TypeName(), "IconFamilyQOX");
  EXPECT_EQ(IntOf(icon, "LastError"), 0);
  // The property is a signed 32-bit integer. Going through uint32_t first keeps an address above
  // 0x7FFFFFFF from being sign-extended when it is widened.
  Handle h = reinterpret_cast<Handle>(static_cast<uintptr_t>(uint32_t(IntOf(family, "Handle"))));
  ASSERT_TRUE(platform::IsLiveHandle(h));
  EXPECT_EQ(Bytes(*h, *h + GetHandleSize(h)), HalfOpaqueFamily());
  EXPECT_TRUE(BoolOf(family, "Valid"));
  EXPECT_TRUE(BoolOf(family, "Release"));

  Value empty = host().New("IconQOX").value;
  EXPECT_TRUE(Call(empty, "IconFamily").isNil());
  EXPECT_EQ(IntOf(empty, "LastError"), -1);
  // The instance made for it was given back: the fixture finds no IconFamilyQOX left over.
}

TEST_F(IconObject, PartsOfACompositeAreAcquiredForTheirObjects) {
  IconRef half = RegisterHalfOpaque();
  Value fore = New({Str("half"), Str("Qicn")});
  Value back = New({Str("fldr"), Str("macs")});
  const IconRef folder = IconOf(back);
  // A system icon can have owners from elsewhere, so its count is taken as a base and compared by
  // difference.
  const UInt16 folderOwners = Owners(folder);
  Value composite = host().CallGlobal("CompositeIconsQOX", {fore, back}).value;
  ASSERT_FALSE(composite.isNil());
  EXPECT_EQ(Owners(IconOf(composite)), 1) << "the composite's reference is the object's alone";
  // The registry, fore and the composite hold it; fetching the foreground below adds a fourth
  // owner. The folder gains two over its base, for the composite and for the background object.
  EXPECT_EQ(Owners(half), 3);
  Value foreground = Call(composite, "GetForeground");
  Value background = Call(composite, "GetBackground");
  EXPECT_EQ(IconOf(foreground), half);
  EXPECT_EQ(IconOf(background), folder);
  EXPECT_EQ(Owners(half), 4);
  EXPECT_EQ(Owners(folder), folderOwners + 2);
  EXPECT_EQ(IntOf(composite, "LastError"), 0);
  // Of a plain icon the parts are none: an object around no icon.
  Value none = Call(fore, "GetForeground");
  // No failure, so an object comes back, unlike the nil of a refused Handle.
  ASSERT_FALSE(none.isNil());
  EXPECT_EQ(IconOf(none), nullptr);
}

TEST_F(IconObject, FailuresOfTheQueriesShowInLastErrorAndGiveNil) {
  Value icon = HalfOpaqueIcon();
  const int32_t real = IntOf(icon, "Handle");
  // A Handle that is no icon: Icon Services refuses it and says why.
  SetInt(icon, "Handle", 8);
  EXPECT_TRUE(Call(icon, "GetForeground").isNil());
  EXPECT_EQ(IntOf(icon, "LastError"), invalidIconRefErr);
  EXPECT_TRUE(Call(icon, "GetBackground").isNil());
  EXPECT_EQ(IntOf(icon, "LastError"), invalidIconRefErr);
  EXPECT_TRUE(Call(icon, "IconFamily").isNil());
  EXPECT_EQ(IntOf(icon, "LastError"), invalidIconRefErr);
  EXPECT_EQ(Call(icon, "RetainCount").integer(), 0);
  EXPECT_EQ(IntOf(icon, "LastError"), invalidIconRefErr);
  SetInt(icon, "Handle", real);
  EXPECT_FALSE(Call(icon, "IsIconRefMaskEmpty").boolean());
  EXPECT_EQ(IntOf(icon, "LastError"), -1);
  // Valid is still true here, so the 0 alone makes the object refuse with its own -1, where a
  // Handle of 8 got the platform's error.
  SetInt(icon, "Handle", 0);
  EXPECT_TRUE(Call(icon, "GetForeground").isNil());
  EXPECT_EQ(IntOf(icon, "LastError"), -1);
  SetInt(icon, "Handle", real);
}

TEST_F(IconObject, CompositeWithANilArgumentMakesNoSystemCall) {
  Value icon = HalfOpaqueIcon();
  const long calls = platform::IconRefCalls().compositeCalls;
  // Either place may be the nil one, and the unchanged count shows that both are caught before the
  // system is asked.
  EXPECT_TRUE(host().CallGlobal("CompositeIconsQOX", {icon, Value()}).value.isNil());
  EXPECT_TRUE(host().CallGlobal("CompositeIconsQOX", {Value(), icon}).value.isNil());
  EXPECT_EQ(platform::IconRefCalls().compositeCalls, calls);
  // A composite that cannot be made, and one the host cannot make an object for.
  platform::FailIconRefCreationAfter(1);
  EXPECT_TRUE(host().CallGlobal("CompositeIconsQOX", {icon, icon}).value.isNil());
  host().InjectFailure("PluginNewInstance");
  EXPECT_TRUE(host().CallGlobal("CompositeIconsQOX", {icon, icon}).value.isNil());
  // The icon served as both foreground and background, so a composite left behind would keep extra
  // owners on it. Two are the registry and the icon object.
  EXPECT_EQ(Owners(IconOf(icon)), 2) << "the composite was released with its hold on the parts";
}

TEST_F(IconObject, ReleaseFalseLeavesTheReferenceToTheScript) {
  IconRef half = RegisterHalfOpaque();
  {
    Value icon = New({Str("half"), Str("Qicn")});
    SetBool(icon, "Release", false);
    EXPECT_EQ(Owners(half), 2);
  }
  EXPECT_EQ(Owners(half), 2) << "destroyed without releasing";
  // The object is gone but its reference is not, so the test gives it back; the next block then
  // starts from the registry's one owner.
  ReleaseIconRef(half);
  {
    Value icon = New({Str("half"), Str("Qicn")});
  }
  EXPECT_EQ(Owners(half), 1) << "destroyed, released";
}

TEST_F(IconObject, HitTestsPassCoordinatesCutToSixteenBits) {
  Value icon = HalfOpaqueIcon();
  const platform::IconRefCallRecord& calls = platform::IconRefCalls();
  // Hit tests do not report through LastError: the 5 must still be there after both calls.
  SetInt(icon, "LastError", 5);
  // Only the low 16 bits count, read as signed: 65546 - 65536 = 10, 40000 - 65536 = -25536, and
  // -65536 + 4 leaves 4. Right and bottom are sums, 3 + 30 = 33 and 4 + 40 = 44.
  Call(icon, "PointInIcon", {Int(65546), Int(40000), Int(65536 + 3), Int(-65536 + 4), Int(30), Int(40), Int(0x10005)});
  EXPECT_EQ(calls.lastPoint.h, 10);
  EXPECT_EQ(calls.lastPoint.v, -25536);
  EXPECT_EQ(calls.lastIconRect.left, 3);
  EXPECT_EQ(calls.lastIconRect.top, 4);
  EXPECT_EQ(calls.lastIconRect.right, 33);
  EXPECT_EQ(calls.lastIconRect.bottom, 44);
  EXPECT_EQ(calls.lastHitAlign, 5);
  EXPECT_EQ(calls.lastHitIcon, IconOf(icon));
  // The sums are cut as well: 40000 + 30000 = 70000 becomes 4464, and 32767 + 1 becomes -32768,
  // which puts the bottom above the top.
  Call(icon, "RectInIcon", {Int(40000), Int(1), Int(30000), Int(2), Int(0), Int(32767), Int(10), Int(1), Int(0)});
  EXPECT_EQ(calls.lastTestRect.left, -25536);
  EXPECT_EQ(calls.lastTestRect.right, int16_t(uint16_t(70000)));
  EXPECT_EQ(calls.lastTestRect.bottom, 3);
  EXPECT_EQ(calls.lastIconRect.top, 32767);
  EXPECT_EQ(calls.lastIconRect.bottom, -32768) << "the sum, cut";
  EXPECT_EQ(IntOf(icon, "LastError"), 5);
  // An empty object's Handle of 0 goes through as it is.
  Value empty = host().New("IconQOX").value;
  EXPECT_FALSE(Call(empty, "PointInIcon", {Int(1), Int(1), Int(0), Int(0), Int(32), Int(32), Int(0)}).boolean());
  EXPECT_EQ(calls.lastHitIcon, nullptr);
}

}  // namespace
