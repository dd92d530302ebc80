// Register: a family becomes the system's icon of a creator and type.
#include "tests/plugin/icon/IconTesting.h"

#include "MemoryManager.h"

namespace {

using namespace icontest;
using host::Str;

class IconRegistration : public IconTest {
 protected:
  void TearDown() override {
    UnregisterIconRef(FourCC("Qreg"), FourCC("doc1"));
    IconTest::TearDown();
  }
  Value FamilyWith(const Bytes& bytes) {
    Value family = host().CallGlobal("NewIconFamilyQOX").value;
    Handle h = reinterpret_cast<Handle>(static_cast<uintptr_t>(uint32_t(IntOf(family, "Handle"))));
    SetHandleSize(h, Size(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), *h);
    return family;
  }
};

TEST_F(IconRegistration, TheConstructorOfTypeAndCreatorThenRefersToTheRegisteredIcon) {
  Value family = FamilyWith(HalfOpaqueFamily());
  Value registered = Call(family, "Register", {Str("Qreg"), Str("doc1")});
  ASSERT_FALSE(registered.isNil());
  EXPECT_EQ(IntOf(family, "LastError"), 0);
  EXPECT_TRUE(BoolOf(registered, "Valid"));
  EXPECT_TRUE(BoolOf(registered, "Release"));
  Value made = New({Str("doc1"), Str("Qreg")});
  EXPECT_EQ(IconOf(made), IconOf(registered));
  EXPECT_EQ(Owners(IconOf(made)), 3) << "the registry's and each object's";
  // The icon is a copy: the family object keeps its own handle, unchanged.
  Value copy = Call(made, "IconFamily");
  Handle h = reinterpret_cast<Handle>(static_cast<uintptr_t>(uint32_t(IntOf(copy, "Handle"))));
  EXPECT_EQ(Bytes(*h, *h + GetHandleSize(h)), HalfOpaqueFamily());
  EXPECT_NE(IntOf(copy, "Handle"), IntOf(family, "Handle"));
}

TEST_F(IconRegistration, FailuresGiveNilWithTheirStatus) {
  Value family = FamilyWith(HalfOpaqueFamily());
  // No handle: nothing is registered.
  const int32_t handle = IntOf(family, "Handle");
  SetInt(family, "Handle", 0);
  EXPECT_TRUE(Call(family, "Register", {Str("Qreg"), Str("doc1")}).isNil());
  EXPECT_EQ(IntOf(family, "LastError"), -1);
  EXPECT_EQ(UnregisterIconRef(FourCC("Qreg"), FourCC("doc1")), noSuchIconErr);
  // A handle that is none: the platform's status.
  SetInt(family, "Handle", 16);
  EXPECT_TRUE(Call(family, "Register", {Str("Qreg"), Str("doc1")}).isNil());
  EXPECT_EQ(IntOf(family, "LastError"), paramErr);
  SetInt(family, "Handle", handle);
  // The icon cannot be made.
  platform::FailIconRefCreationAfter(1);
  EXPECT_TRUE(Call(family, "Register", {Str("Qreg"), Str("doc1")}).isNil());
  EXPECT_EQ(IntOf(family, "LastError"), memFullErr);
  // The host makes no object: registered all the same, the caller's reference released.
  host().InjectFailure("PluginNewInstance");
  EXPECT_TRUE(Call(family, "Register", {Str("Qreg"), Str("doc1")}).isNil());
  EXPECT_EQ(IntOf(family, "LastError"), 0);
  IconRef icon = nullptr;
  ASSERT_EQ(GetIconRef(kOnSystemDisk, FourCC("Qreg"), FourCC("doc1"), &icon), noErr);
  EXPECT_EQ(Owners(icon), 2) << "the registry's and this look-up's";
  ReleaseIconRef(icon);
}

}  // namespace
