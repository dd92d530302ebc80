// What the member coding tests share: host pictures made as a script makes them, icon family
// members put and read with Icon Services, the standard colour tables as the shared data files
// give them, and a fixture that calls the plug-in's accessors by script name and checks that
// every call leaves the current QuickDraw port and device where they were.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTypes.h"
#include "host/Host.h"
#include "host/pictures/Picture.h"
#include "tests/support/HostTest.h"
#include "testkit/QuickDrawLibrary.h"

namespace membertest {

using Bytes = std::vector<uint8_t>;
using PixelFunction = std::function<host::Rgba(int32_t x, int32_t y)>;

// The 8-bit colours (high bytes) of standard table 33, 40, 68 or 72, read from data/cluts.
const std::vector<host::Rgba>& StandardColors(int tableId);

// A picture as a script holds one, in the active host's store.
host::Value ScriptPicture(int32_t width, int32_t height, const PixelFunction& pixel,
                          bool hasAlpha = false);
host::Value FilledPicture(int32_t width, int32_t height, host::Rgba colour);

// Stores bytes as the member `type` of the family; false when Icon Services refuses.
bool PutMember(Handle family, OSType type, const Bytes& bytes);
// The member's bytes, or false (with the status in *status when given).
bool GetMember(Handle family, OSType type, Bytes* bytes, OSErr* status = nullptr);

inline const host::Rgba kBlack{0, 0, 0, 255};
inline const host::Rgba kWhite{255, 255, 255, 255};

// The twenty accessors as the tests know them, written out apart from the plug-in's catalogue.
enum class Half { kWhole, kData, kMask };
struct Accessor {
  const char* name;
  OSType type;
  int32_t pixels;
  int32_t depth;
  Half half;
  int tableId;  // 0 for the 32-bit members

  int32_t rowBytes() const { return pixels * depth / 8; }
  int32_t partBytes() const { return rowBytes() * pixels; }  // one half of a 1-bit member
  int32_t memberBytes() const { return partBytes() * (depth == 1 ? 2 : 1); }
  int32_t offset() const { return half == Half::kMask ? partBytes() : 0; }
};
extern const Accessor kAccessors[20];

// Pixel (x, y) of the accessor's part of member bytes: the index at depths 1 to 8, 0xRRGGBB at
// 32 (whose first byte is left alone).
uint32_t PixelValue(const Bytes& member, const Accessor& accessor, int32_t x, int32_t y);
// Whether a 32-bit member holds `colour`'s pixels enlarged, upright, to blocks of
// block x block; the first pixel that differs is named.
::testing::AssertionResult HoldsColourBlocks(const Bytes& member, const Accessor& accessor,
                                             int32_t block, const PixelFunction& colour);
void SetPixelValue(Bytes* member, const Accessor& accessor, int32_t x, int32_t y,
                   uint32_t value);
// The colour a value shows as: its standard table entry, or the 32-bit colour.
host::Rgba ColourOfValue(const Accessor& accessor, uint32_t value);
inline host::Rgba RgbOf(uint32_t value) {
  return host::Rgba{uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 255};
}

// "(x, y) r g b a" for messages.
std::string Describe(int32_t x, int32_t y, const host::Rgba& pixel);

// A host with the plug-in loaded, and families to work on. The caller's port is a world of its
// own while each test runs, so that restoring it is not confused with falling back to the
// screen port.
class MemberTest : public testsupport::HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  host::Value NewFamily();
  Handle HandleOf(const host::Value& family);
  int32_t LastError(const host::Value& family);
  void SetProperty(const host::Value& family, const char* name, const host::Value& value);

  // Reads the accessor; the picture or nil.
  host::Value Read(const host::Value& family, const std::string& accessor);
  // Assigns the picture (or nil) to the accessor.
  void Write(const host::Value& family, const std::string& accessor, const host::Value& picture);
  // Fails the test when the current port or device is not the caller's.
  void ExpectPortKept(const std::string& call);

 private:
  std::unique_ptr<testsupport::ScopedWorld> callerPort_;
  CGrafPtr portBefore_ = nullptr;
  GDHandle deviceBefore_ = nullptr;
};

// Set in the processes that RunTestBinary starts for the tests that need QuickDraw missing;
// those tests skip themselves anywhere else.
constexpr const char* kWithoutQuickDrawVariable = "ICON_TEST_WITHOUT_QUICKDRAW";
bool InProcessWithoutQuickDraw();

// The plug-in's own test binary re-run with a gtest filter and extra environment variables;
// true when it ran to the end with every selected test passed (and none skipped). The output
// is kept for messages.
bool RunTestBinary(const std::string& filter, const std::vector<std::string>& environment,
                   std::string* output);

}  // namespace membertest
