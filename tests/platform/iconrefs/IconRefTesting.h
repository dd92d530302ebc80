// Shared by the icon reference tests: a fixture that fails a test leaving an icon, an owner, a
// handle, a Core Graphics object or a file descriptor behind, and a family of known pixels.
#pragma once

#include "testkit/IconFamilyBuilder.h"
#include "tests/support/OpenDescriptors.h"

#include "IconReferences.h"

#include <gtest/gtest.h>

namespace icnstest {

class IconRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The system icons are made on first use and kept; make them before counting.
    IconRef warm = nullptr;
    ASSERT_EQ(GetIconRef(kOnSystemDisk, 0, kGenericDocumentIcon, &warm), noErr);
    ReleaseIconRef(warm);
    start_ = Counts();
  }
  void TearDown() override {
    platform::FailIconRefCreationAfter(0);
    platform::FailIconFileWriteAfter(0);
    EXPECT_EQ(Counts(), start_) << "icons, owners, handles, contexts, images, descriptors";
  }
  static std::vector<long> Counts() {
    return {platform::LiveIconRefCount(), platform::HeldIconRefOwners(),
            platform::LiveHandleCount(),  platform::LiveCGContextCount(),
            platform::LiveCGImageCount(), testsupport::OpenDescriptorCount()};
  }

 private:
  std::vector<long> start_;
};

// 32 x 32 pixels: the left half opaque, red at the top and blue at the bottom, the right half
// transparent; as 'ic05' and as 'il32' with 'l8mk'.
inline Bytes HalfOpaquePixels() {
  Bytes argb(32 * 32 * 4, 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &argb[size_t(y * 32 + x) * 4];
      p[0] = 255;
      p[1] = y < 16 ? 200 : 10;
      p[3] = y < 16 ? 10 : 200;
    }
  }
  return argb;
}

inline Bytes HalfOpaqueFamily() {
  const Bytes argb = HalfOpaquePixels();
  Bytes mask;
  for (size_t i = 0; i < argb.size(); i += 4) mask.push_back(argb[i]);
  return Family({{kIcon32PixelARGBData, argb},
                 {kLarge32BitData, WithoutAlpha(argb)},
                 {kLarge8BitMask, mask}});
}

// Owns one reference.
class OwnedIcon {
 public:
  OwnedIcon() = default;
  explicit OwnedIcon(IconRef ref) : ref_(ref) {}
  ~OwnedIcon() {
    if (ref_ != nullptr) ReleaseIconRef(ref_);
  }
  OwnedIcon(const OwnedIcon&) = delete;
  OwnedIcon& operator=(const OwnedIcon&) = delete;
  IconRef* out() { return &ref_; }
  IconRef get() const { return ref_; }

 private:
  IconRef ref_ = nullptr;
};

inline UInt16 Owners(IconRef ref) {
  UInt16 owners = 0;
  return GetIconRefOwners(ref, &owners) == noErr ? owners : 0;
}

}  // namespace icnstest
