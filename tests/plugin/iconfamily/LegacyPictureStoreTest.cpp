// Assigning pictures to members on a host that keeps its scripts' pictures in QuickDraw worlds
// (description type 4): the encoder copies from the world's own port, and the member bytes are
// what they are for pictures of the other stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/legacypictures/QuickDrawWorldStore.h"
#include "tests/support/MemberTesting.h"

namespace {

using host::Rgba;
using host::Value;
using membertest::Accessor;
using membertest::Bytes;
using membertest::kAccessors;

const Accessor& Find(const std::string& name) {
  for (const Accessor& a : kAccessors)
    if (a.name == name) return a;
  throw std::logic_error(name);
}

class LegacyPictureStore : public membertest::MemberTest {
 protected:
  host::Config HostConfig() const override {
    host::Config config;
    config.settings["pictureStore"] = host::kQuickDrawStoreSetting;
    return config;
  }

  // The member after assigning the picture to the accessor of a new family, which must work.
  Bytes Assign(const Accessor& a, const Value& picture) {
    host::Picture* held = picture.as<host::Picture>();
    EXPECT_NE(held, nullptr);
    if (held != nullptr) {
      EXPECT_EQ(held->store().descriptionType(), kPictureDescriptionQuickDraw)
          << "the script's picture must be kept in a world";
    }
    Value family = NewFamily();
    Write(family, a.name, picture);
    EXPECT_EQ(LastError(family), 0);
    Bytes bytes;
    OSErr status = noErr;
    EXPECT_TRUE(membertest::GetMember(HandleOf(family), a.type, &bytes, &status)) << status;
    return bytes;
  }
};

// Pixels in the member's own palette (any colour at 32 bits) land in the member as their
// values; the half of a 1-bit member not written stays zero.
TEST_F(LegacyPictureStore, PicturesInWorldsGiveTheMemberBytes) {
  for (const char* name : {"Large8BitData", "Large1BitMask", "Small4BitData", "Huge8BitMask",
                           "Thumbnail32BitData"}) {
    SCOPED_TRACE(name);
    const Accessor& a = Find(name);
    const uint32_t values = a.depth == 32 ? 1u << 24 : 1u << a.depth;
    auto value = [values](int32_t x, int32_t y) {
      return uint32_t(x * 37 + y * 101 + x * y * 13) % values;
    };
    const Bytes bytes = Assign(a, membertest::ScriptPicture(a.pixels, a.pixels, [&](int32_t x, int32_t y) {
      return membertest::ColourOfValue(a, value(x, y));
    }));
    ASSERT_EQ(bytes.size(), size_t(a.memberBytes()));
    int mismatches = 0;
    for (int32_t y = 0; y < a.pixels && mismatches < 3; ++y) {
      for (int32_t x = 0; x < a.pixels && mismatches < 3; ++x) {
        if (membertest::PixelValue(bytes, a, x, y) == value(x, y)) continue;
        ++mismatches;
        ADD_FAILURE() << "(" << x << ", " << y << ") holds "
                      << membertest::PixelValue(bytes, a, x, y) << ", wrote " << value(x, y);
      }
    }
    if (a.depth == 1) {
      const size_t other = a.half == membertest::Half::kMask ? 0 : size_t(a.partBytes());
      EXPECT_TRUE(std::all_of(bytes.begin() + other, bytes.begin() + other + a.partBytes(),
                              [](uint8_t b) { return b == 0; }));
    }
  }
}

// The world is scaled to the member from its own port: a 16 x 16 picture stretched to the
// 128 x 128 thumbnail becomes 8 x 8 blocks, upright; 64 x 32 squeezed to 32 x 32 keeps its
// black left half in the left 16 columns.
TEST_F(LegacyPictureStore, PicturesInWorldsAreScaledToTheMember) {
  auto colour = [](int32_t x, int32_t y) {
    return Rgba{uint8_t(x * 16), uint8_t(y * 16), uint8_t(255 - x - y), 255};
  };
  const Accessor& thumbnail = Find("Thumbnail32BitData");
  const Bytes stretched = Assign(thumbnail, membertest::ScriptPicture(16, 16, colour));
  ASSERT_EQ(stretched.size(), 65536u);
  EXPECT_TRUE(membertest::HoldsColourBlocks(stretched, thumbnail, 8, colour));

  const Bytes squeezed = Assign(Find("Large8BitData"), membertest::ScriptPicture(64, 32, [](int32_t x, int32_t) {
    return x < 32 ? membertest::kBlack : membertest::kWhite;
  }));
  ASSERT_EQ(squeezed.size(), 1024u);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x)
      ASSERT_EQ(squeezed[size_t(y * 32 + x)], x < 16 ? 0xFF : 0x00) << x << ", " << y;
}

// What the plug-in makes on such a host is in the application's own store, which its editors
// can write: a member read back is an ordinary picture with the colours written.
TEST_F(LegacyPictureStore, MembersReadBackAsPicturesOfTheApplicationsStore) {
  const Accessor& a = Find("Large32BitData");
  Value family = NewFamily();
  Write(family, a.name, membertest::FilledPicture(32, 32, Rgba{60, 100, 140, 255}));
  ASSERT_EQ(LastError(family), 0);
  const Value back = Read(family, a.name);
  host::Picture* picture = back.as<host::Picture>();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->storeKind(), host::StoreKind::BitmapContext);
  EXPECT_EQ(picture->Pixel(0, 0), (Rgba{60, 100, 140, 255}));
  EXPECT_EQ(picture->Pixel(31, 31), (Rgba{60, 100, 140, 255}));
}

}  // namespace
