/*
 * Supplies the member coding tests with pictures, raw member bytes and colours, and drives the
 * plug-in's accessors through the host. The accessor table gives the geometry from which pixel
 * values are read and written in member bytes, and the colour tables turn those values into
 * colours to compare. MemberTest makes a port of its own current and checks it after each accessor
 * call and at the end. Tests that need a different environment are run again in a child process.
 */
#include "tests/support/MemberTesting.h"

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "IconServices.h"
#include "MemoryManager.h"
#include "testkit/TestData.h"

namespace membertest {
namespace {

// Each row is index, r, g, b, and the index must equal the number of colours read so far: the
// first row is 0, the next 1. A gap, a duplicate or an unreadable field throws, so a colour's
// position can serve as its pixel value.
std::vector<host::Rgba> ReadTable(int tableId) {
  const std::string path =
      testsupport::RepositoryDataDir() + "/cluts/clut" + std::to_string(tableId) + ".csv";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<host::Rgba> colours;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    int index = 0, r = 0, g = 0, b = 0;
    char comma = 0;
    fields >> index >> comma >> r >> comma >> g >> comma >> b;
    if (!fields || index != int(colours.size())) throw std::runtime_error("bad row in " + path);
    colours.push_back(host::Rgba{uint8_t(r), uint8_t(g), uint8_t(b), 255});
  }
  return colours;
}

}  // namespace

// Each table is read once and kept for the life of the process. The returned reference stays valid
// when other tables are added, since std::map does not move its elements. If reading throws,
// nothing is cached and the next call tries again.
const std::vector<host::Rgba>& StandardColors(int tableId) {
  static std::map<int, std::vector<host::Rgba>> tables;
  auto found = tables.find(tableId);
  if (found == tables.end()) found = tables.emplace(tableId, ReadTable(tableId)).first;
  return found->second;
}

host::Value ScriptPicture(int32_t width, int32_t height, const PixelFunction& pixel,
                          bool hasAlpha) {
  host::Picture* picture = host::Picture::Create(width, height, hasAlpha);
  // A refused picture gives a default value instead of a failure, so the caller has to check.
  if (picture == nullptr) return host::Value();
  std::vector<host::Rgba> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = pixel(x, y);
    picture->WriteRow(0, y, width, row.data());
  }
  picture->TakeFromPlugin();
  host::Value value = host::Value::Of(picture);
  picture->HostRelease();
  return value;
}

host::Value FilledPicture(int32_t width, int32_t height, host::Rgba colour) {
  return ScriptPicture(width, height, [colour](int32_t, int32_t) { return colour; });
}

// The temporary handle is disposed whether or not the member was accepted, so it does not show up
// in the handle counter.
bool PutMember(Handle family, OSType type, const Bytes& bytes) {
  Handle member = nullptr;
  if (PtrToHand(bytes.data(), &member, Size(bytes.size())) != noErr) return false;
  const OSErr status = SetIconFamilyData(family, type, member);
  DisposeHandle(member);
  return status == noErr;
}

// Starts from an empty handle and takes the length from it after the call. On failure *bytes is
// left alone, and *status is not written when the handle itself could not be made.
bool GetMember(Handle family, OSType type, Bytes* bytes, OSErr* status) {
  Handle member = NewHandle(0);
  if (member == nullptr) return false;
  const OSErr got = GetIconFamilyData(family, type, member);
  if (status != nullptr) *status = got;
  if (got == noErr) bytes->assign(*member, *member + GetHandleSize(member));
  DisposeHandle(member);
  return got == noErr;
}

// The 1-bit types appear twice, as mask and as data, because one member holds both halves with the
// data first. For Large1BitMask a row is 32 * 1 / 8 = 4 bytes and a half 128, so the mask starts
// at offset 128 of 256.
const Accessor kAccessors[20] = {
    {"Thumbnail32BitData", FourCC("it32"), 128, 32, Half::kWhole, 0},
    {"Thumbnail8BitMask", FourCC("t8mk"), 128, 8, Half::kWhole, 40},
    {"Huge1BitMask", FourCC("ich#"), 48, 1, Half::kMask, 33},
    {"Huge1BitData", FourCC("ich#"), 48, 1, Half::kData, 33},
    {"Huge4BitData", FourCC("ich4"), 48, 4, Half::kWhole, 68},
    {"Huge8BitData", FourCC("ich8"), 48, 8, Half::kWhole, 72},
    {"Huge32BitData", FourCC("ih32"), 48, 32, Half::kWhole, 0},
    {"Huge8BitMask", FourCC("h8mk"), 48, 8, Half::kWhole, 40},
    {"Large1BitMask", FourCC("ICN#"), 32, 1, Half::kMask, 33},
    {"Large1BitData", FourCC("ICN#"), 32, 1, Half::kData, 33},
    {"Large4BitData", FourCC("icl4"), 32, 4, Half::kWhole, 68},
    {"Large8BitData", FourCC("icl8"), 32, 8, Half::kWhole, 72},
    {"Large32BitData", FourCC("il32"), 32, 32, Half::kWhole, 0},
    {"Large8BitMask", FourCC("l8mk"), 32, 8, Half::kWhole, 40},
    {"Small1BitMask", FourCC("ics#"), 16, 1, Half::kMask, 33},
    {"Small1BitData", FourCC("ics#"), 16, 1, Half::kData, 33},
    {"Small4BitData", FourCC("ics4"), 16, 4, Half::kWhole, 68},
    {"Small8BitData", FourCC("ics8"), 16, 8, Half::kWhole, 72},
    {"Small32BitData", FourCC("is32"), 16, 32, Half::kWhole, 0},
    {"Small8BitMask", FourCC("s8mk"), 16, 8, Half::kWhole, 40},
};

// Does no bounds check: member must hold memberBytes() bytes, and x and y must lie below
// accessor.pixels. The leftmost pixel sits in the highest bits of its byte. At depth 4, x = 5
// starts at bit 20, which is byte 2 with shift 8 - 4 - 4 = 0, the low half.
uint32_t PixelValue(const Bytes& member, const Accessor& accessor, int32_t x, int32_t y) {
  const uint8_t* row = member.data() + accessor.offset() + y * accessor.rowBytes();
  if (accessor.depth == 32) {
    const uint8_t* p = row + x * 4;
    return uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  const int32_t bit = x * accessor.depth;
  const int shift = 8 - accessor.depth - bit % 8;
  return (row[bit / 8] >> shift) & ((1u << accessor.depth) - 1);
}

::testing::AssertionResult HoldsColourBlocks(const Bytes& member, const Accessor& accessor,
                                             int32_t block, const PixelFunction& colour) {
  for (int32_t y = 0; y < accessor.pixels; ++y) {
    for (int32_t x = 0; x < accessor.pixels; ++x) {
      // Integer division maps a member pixel to its source pixel: with block 4, x = 7 asks for
      // column 1. Alpha is not compared.
      const host::Rgba want = colour(x / block, y / block);
      const uint32_t wanted = uint32_t(want.r) << 16 | uint32_t(want.g) << 8 | want.b;
      if (PixelValue(member, accessor, x, y) != wanted)
        return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is not "
                                             << std::hex << wanted;
    }
  }
  return ::testing::AssertionSuccess();
}

// Inverse of PixelValue, with the same preconditions. Neighbouring pixels in a shared byte are
// kept and excess high bits of value are cut off. At depth 4, writing 0xA at x = 4 has shift 4 and
// mask 0xF0, so a byte 0x3C becomes 0xAC.
void SetPixelValue(Bytes* member, const Accessor& accessor, int32_t x, int32_t y,
                   uint32_t value) {
  uint8_t* row = member->data() + accessor.offset() + y * accessor.rowBytes();
  if (accessor.depth == 32) {
    uint8_t* p = row + x * 4;
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
    return;
  }
  const int32_t bit = x * accessor.depth;
  const int shift = 8 - accessor.depth - bit % 8;
  const unsigned mask = ((1u << accessor.depth) - 1) << shift;
  uint8_t& byte = row[bit / 8];
  byte = uint8_t((byte & ~mask) | ((value << shift) & mask));
}

host::Rgba ColourOfValue(const Accessor& accessor, uint32_t value) {
  if (accessor.depth == 32) return RgbOf(value);
  // An index past the end of the table throws, thanks to at().
  return StandardColors(accessor.tableId).at(value);
}

std::string Describe(int32_t x, int32_t y, const host::Rgba& pixel) {
  std::ostringstream out;
  // The casts make the stream print numbers; uint8_t would come out as characters.
  out << "(" << x << ", " << y << ") " << int(pixel.r) << " " << int(pixel.g) << " "
      << int(pixel.b) << " " << int(pixel.a);
  return out.str();
}

void MemberTest::SetUp() {
  HostTest::SetUp();
  const auto& qd = testsupport::QuickDraw();
  callerPort_.reset(new testsupport::ScopedWorld(32, Rect{0, 0, 4, 4}));
  ASSERT_EQ(callerPort_->status(), noErr);
  qd.SetGWorld(callerPort_->get(), nullptr);
  // Reads back what SetGWorld made current, since no device was passed to it. Later checks compare
  // with this pair.
  qd.GetGWorld(&portBefore_, &deviceBefore_);
}

void MemberTest::ExpectPortKept(const std::string& call) {
  CGrafPtr port = nullptr;
  GDHandle device = nullptr;
  testsupport::QuickDraw().GetGWorld(&port, &device);
  EXPECT_EQ(port, portBefore_) << call << " left another port current";
  EXPECT_EQ(device, deviceBefore_) << call << " left another device current";
}

void MemberTest::TearDown() {
  if (callerPort_) ExpectPortKept("the test");  // not when the test skipped before SetUp
  // The world goes before the base class runs its leak checks; it was created after the counters
  // were read, so anything it still held would count as leaked.
  callerPort_.reset();  // the screen port is current again
  HostTest::TearDown();
}

host::Value MemberTest::NewFamily() {
  host::CallResult made = host().CallGlobal("NewIconFamilyQOX");
  EXPECT_TRUE(made.ok) << made.error;
  return made.value;
}

Handle MemberTest::HandleOf(const host::Value& family) {
  host::CallResult got = host().Get(family, "Handle");
  EXPECT_TRUE(got.ok) << got.error;
  // Goes through intptr_t so that the integer has pointer width before it becomes a handle.
  return reinterpret_cast<Handle>(static_cast<intptr_t>(got.value.integer()));
}

int32_t MemberTest::LastError(const host::Value& family) {
  host::CallResult got = host().Get(family, "LastError");
  EXPECT_TRUE(got.ok) << got.error;
  return got.value.integer();
}

void MemberTest::SetProperty(const host::Value& family, const char* name,
                             const host::Value& value) {
  host::CallResult set = host().Set(family, name, value);
  EXPECT_TRUE(set.ok) << set.error;
}

host::Value MemberTest::Read(const host::Value& family, const std::string& accessor) {
  host::CallResult got = host().Call(family, accessor);
  EXPECT_TRUE(got.ok) << accessor << ": " << got.error;
  // Runs even when the call failed, so error paths must restore the port too.
  ExpectPortKept(accessor);
  return got.value;
}

void MemberTest::Write(const host::Value& family, const std::string& accessor,
                       const host::Value& picture) {
  host::CallResult set = host().Assign(family, accessor, picture);
  EXPECT_TRUE(set.ok) << accessor << ": " << set.error;
  ExpectPortKept("Set" + accessor);
}

// Only the variable's presence counts; an empty value is enough.
bool InProcessWithoutQuickDraw() { return std::getenv(kWithoutQuickDrawVariable) != nullptr; }

// Filter and assignments are placed in single quotes for the shell, so they must not contain one
// themselves. The env command limits the variables to the child, and 2>&1 puts its error output
// into *output as well.
bool RunTestBinary(const std::string& filter, const std::vector<std::string>& environment,
                   std::string* output) {
  char self[4096];
  // readlink adds no terminator, so one byte of the buffer is kept free for it.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  std::string command = "env";
  for (const std::string& assignment : environment) command += " '" + assignment + "'";
  command += " '" + std::string(self) + "' --gtest_filter='" + filter + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  output->clear();
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, got);
  const int status = ::pclose(pipe);
  const bool exitedClean = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // A filter that matches nothing also exits with 0 and prints "0 tests" as passed, so the exit
  // status alone would not show that a test ran.
  const bool ranSome = output->find("[  PASSED  ] 0 tests") == std::string::npos &&
                       output->find("[  PASSED  ]") != std::string::npos;
  return exitedClean && ranSome && output->find("[  SKIPPED ]") == std::string::npos &&
         output->find("[  FAILED  ]") == std::string::npos;
}

}  // namespace membertest
