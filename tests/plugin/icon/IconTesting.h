// Shared by the IconQOX tests: a host test with helpers for icon objects and a registered
// family of known pixels (the left half opaque, red above blue; the right half transparent).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "IconReferences.h"
#include "host/Host.h"
#include "testkit/IconFamilyBuilder.h"
#include "tests/support/HostTest.h"

namespace icontest {

using host::Value;
using icnstest::Bytes;

inline Bytes HalfOpaquePixels(int side) {
  Bytes argb(size_t(side) * size_t(side) * 4, 0);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side / 2; ++x) {
      uint8_t* p = &argb[size_t(y * side + x) * 4];
      p[0] = 255;
      p[1] = y < side / 2 ? 200 : 10;
      p[3] = y < side / 2 ? 10 : 200;
    }
  }
  return argb;
}

inline Bytes HalfOpaqueFamily() {
  return icnstest::Family({{kIcon32PixelARGBData, HalfOpaquePixels(32)},
                           {kIcon128PixelARGBData, HalfOpaquePixels(128)}});
}

class IconTest : public testsupport::HostTest {
 protected:
  static constexpr OSType kCreator = FourCC("Qicn");
  static constexpr OSType kType = FourCC("half");

  void TearDown() override {
    // What a test registered goes with it, so that no icon outlives the test.
    for (OSType type : registered_) UnregisterIconRef(kCreator, type);
    platform::FailIconRefCreationAfter(0);
    testsupport::HostTest::TearDown();
  }

  // Registers the family as the icon of kCreator and type; the caller's reference is released,
  // so the registry holds the only owner.
  IconRef RegisterHalfOpaque(OSType type = kType) {
    icnstest::OwnedHandle family(HalfOpaqueFamily());
    IconRef ref = nullptr;
    EXPECT_EQ(RegisterIconRefFromIconFamily(kCreator, type, family.get(), &ref), noErr);
    ReleaseIconRef(ref);
    registered_.push_back(type);
    return ref;
  }

  Value New(std::vector<host::Arg> args) {
    host::CallResult made = host().New("IconQOX", std::move(args));
    EXPECT_TRUE(made.ok) << made.error;
    return made.value;
  }
  Value Call(const Value& self, const std::string& name, std::vector<host::Arg> args = {}) {
    host::CallResult called = host().Call(self, name, std::move(args));
    EXPECT_TRUE(called.ok) << name << ": " << called.error;
    return called.value;
  }
  int32_t IntOf(const Value& self, const char* property) {
    host::CallResult got = host().Get(self, property);
    EXPECT_TRUE(got.ok) << got.error;
    return got.value.integer();
  }
  bool BoolOf(const Value& self, const char* property) {
    host::CallResult got = host().Get(self, property);
    EXPECT_TRUE(got.ok) << got.error;
    return got.value.boolean();
  }
  void SetInt(const Value& self, const char* property, int32_t value) {
    ASSERT_TRUE(host().Set(self, property, Value::Integer(value)).ok);
  }
  void SetBool(const Value& self, const char* property, bool value) {
    ASSERT_TRUE(host().Set(self, property, Value::Boolean(value)).ok);
  }
  IconRef IconOf(const Value& self) {
    return reinterpret_cast<IconRef>(static_cast<uintptr_t>(uint32_t(IntOf(self, "Handle"))));
  }
  static UInt16 Owners(IconRef ref) {
    UInt16 owners = 0;
    return GetIconRefOwners(ref, &owners) == noErr ? owners : 0;
  }
  // An IconQOX holding the registered half-opaque icon.
  Value HalfOpaqueIcon() {
    RegisterHalfOpaque();
    return New({host::Str("half"), host::Str("Qicn")});
  }

 private:
  std::vector<OSType> registered_;
};

}  // namespace icontest
