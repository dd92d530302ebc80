// Families written by WriteFile read back whole, and other readers of icon files accept them:
// Debian's icnsutils (icns2png) and Pillow, with the pixels of every member each of them reads
// equal to ours. Real icon files, opened and written again member by member, keep their pixels.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "IconReferences.h"
#include "MemoryManager.h"
#include "host/Host.h"
#include "testkit/IconFamilyBuilder.h"
#include "testkit/TestData.h"
#include "tests/support/HostTest.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace {

using host::Value;
using icnstest::Bytes;
using icnstest::OwnedHandle;
using icnstest::TypeName;
using Members = std::vector<std::pair<OSType, Bytes>>;

Bytes AlphaOf(const Bytes& argb) {
  Bytes alpha;
  for (size_t i = 0; i < argb.size(); i += 4) alpha.push_back(argb[i]);
  return alpha;
}

// The older members, each size with its own picture, and the alpha members of every size.
Members ClassicMembers() {
  Members members;
  const struct {
    OSType colour, mask;
    int side;
  } sizes[] = {{kSmall32BitData, kSmall8BitMask, 16}, {kLarge32BitData, kLarge8BitMask, 32},
               {kHuge32BitData, kHuge8BitMask, 48}, {kThumbnail32BitData, kThumbnail8BitMask, 128}};
  for (const auto& s : sizes) {
    const Bytes image = icnstest::TestImage(s.side, unsigned(s.side) + 1);
    members.push_back({s.colour, icnstest::WithoutAlpha(image)});
    members.push_back({s.mask, AlphaOf(image)});
  }
  // Indices 0 and 255 of the standard colour table, white and black, in stripes; the 1-bit
  // member's data half in stripes too, its mask the top half.
  Bytes icl8(1024), icn(256, 0);
  for (size_t i = 0; i < icl8.size(); ++i) icl8[i] = (i / 3) % 2 ? 255 : 0;
  for (size_t i = 0; i < 128; ++i) icn[i] = 0xC6;
  for (size_t i = 128; i < 192; ++i) icn[i] = 0xFF;
  members.push_back({kLarge8BitData, icl8});
  members.push_back({kLarge1BitMask, icn});
  return members;
}

Members AlphaMembers() {
  Members members;
  const struct {
    OSType type;
    int side;
  } sizes[] = {{kIcon16PixelARGBData, 16},   {kIcon32PixelARGBData, 32},   {kIcon128PixelARGBData, 128},
               {kIcon256PixelARGBData, 256}, {kIcon512PixelARGBData, 512}, {kIcon1024PixelARGBData, 1024}};
  for (const auto& s : sizes) members.push_back({s.type, icnstest::TestImage(s.side, unsigned(s.side) + 7)});
  return members;
}

Bytes Answered(Handle family, OSType type) {
  OwnedHandle out;
  if (GetIconFamilyData(family, type, out.get()) != noErr) return Bytes();
  return out.bytes();
}

bool CommandExists(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

bool PillowExists() {
  return std::system("/usr/bin/python3 -c 'import PIL.IcnsImagePlugin' >/dev/null 2>&1") == 0;
}

// Output of a command, and whether it exited 0.
bool RunCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  output->clear();
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output->append(buffer, n);
  return pclose(pipe) == 0;
}

// Straight R, G, B, A rows of a PNG file; empty when it cannot be read.
Bytes ReadPngRgba(const std::string& path, int* side) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return Bytes();
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return Bytes();
  *side = int(image.width);
  return pixels;
}

// Compares another reader's RGBA with our ARGB: alpha everywhere, colour where it shows.
::testing::AssertionResult SamePixels(const Bytes& rgba, const Bytes& argb) {
  if (rgba.size() != argb.size()) {
    return ::testing::AssertionFailure() << rgba.size() << " bytes against our " << argb.size();
  }
  for (size_t i = 0; i < argb.size(); i += 4) {
    const bool colourShows = argb[i] != 0;
    if (rgba[i + 3] != argb[i] || (colourShows && (rgba[i] != argb[i + 1] || rgba[i + 1] != argb[i + 2] ||
                                                   rgba[i + 2] != argb[i + 3]))) {
      return ::testing::AssertionFailure() << "pixel " << i / 4 << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// Our pixels of a size: an alpha member, or a colour member with its mask.
Bytes OursAt(Handle family, OSType colour, OSType mask) {
  Bytes pixels = Answered(family, colour);
  if (mask != 0) {
    const Bytes alpha = Answered(family, mask);
    for (size_t i = 0; i < alpha.size() && i * 4 < pixels.size(); ++i) pixels[i * 4] = alpha[i];
  }
  return pixels;
}

class Interop : public testsupport::HostTest {
 protected:
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  Handle HandleOf(const Value& family) {
    return reinterpret_cast<Handle>(static_cast<uintptr_t>(uint32_t(host().Get(family, "Handle").value.integer())));
  }
  // A new IconFamilyQOX holding the members, stored through Icon Services, written with
  // WriteFile to name.
  void WriteMembers(const Members& members, const std::string& name) {
    Value family = host().CallGlobal("NewIconFamilyQOX").value;
    Handle h = HandleOf(family);
    for (const auto& [type, bytes] : members) {
      OwnedHandle member(bytes);
      ASSERT_EQ(SetIconFamilyData(h, type, member.get()), noErr) << TypeName(type);
    }
    ASSERT_TRUE(host().Call(family, "WriteFile", {host().NewFolderItem(Path(name))}).ok);
    ASSERT_EQ(host().Get(family, "LastError").value.integer(), 0);
  }
  Value Open(const std::string& path) {
    return host().Call(host().NewFolderItem(path), "OpenAsIconFamilyQOX").value;
  }

  testsupport::ScratchFolder scratch_;
  const std::string folder_ = scratch_.path().string();
};

TEST_F(Interop, AWrittenFamilyReadsBackWithEveryMemberEqual) {
  Members members = ClassicMembers();
  for (auto& m : AlphaMembers()) members.push_back(m);
  WriteMembers(members, "all.icns");
  Value opened = Open(Path("all.icns"));
  ASSERT_FALSE(opened.isNil());
  for (const auto& [type, bytes] : members) {
    EXPECT_EQ(Answered(HandleOf(opened), type), bytes) << TypeName(type);
  }
}

TEST_F(Interop, Icns2pngListsAndExtractsEveryMemberItReadsWithOurPixels) {
  if (!CommandExists("icns2png")) GTEST_SKIP() << "icns2png is not installed (scripts/setup.sh)";
  struct Read {
    const char* file;
    OSType colour, mask;
    int side;
  };
  // icns2png reads the 32-bit colour members with their masks, the indexed members with the
  // 1-bit mask and the PNG members from 256 pixels up; it leaves 'ic04', 'ic05' and 'ic07' unread.
  const Read reads[] = {
      {"classic", kSmall32BitData, kSmall8BitMask, 16},      {"classic", kLarge32BitData, kLarge8BitMask, 32},
      {"classic", kHuge32BitData, kHuge8BitMask, 48},        {"classic", kThumbnail32BitData, kThumbnail8BitMask, 128},
      {"modern", kIcon256PixelARGBData, 0, 256},             {"modern", kIcon512PixelARGBData, 0, 512},
      {"modern", kIcon1024PixelARGBData, 0, 1024},
  };
  WriteMembers(ClassicMembers(), "classic.icns");
  WriteMembers(AlphaMembers(), "modern.icns");
  for (const char* file : {"classic", "modern"}) {
    SCOPED_TRACE(file);
    std::string listing;
    ASSERT_TRUE(RunCommand("icns2png -l " + Path(std::string(file) + ".icns"), &listing)) << listing;
    const Members written = std::string(file) == "classic" ? ClassicMembers() : AlphaMembers();
    for (const auto& member : written) {
      EXPECT_NE(listing.find("'" + TypeName(member.first) + "'"), std::string::npos)
          << TypeName(member.first) << " missing from:\n" << listing;
    }
    EXPECT_EQ(listing.find("rror"), std::string::npos) << listing;
    std::string extracted;
    ASSERT_TRUE(RunCommand("cd " + folder_ + " && icns2png -x " + file + ".icns", &extracted)) << extracted;
  }
  Value classic = Open(Path("classic.icns")), modern = Open(Path("modern.icns"));
  // The indexed members, with the 1-bit mask as their alpha: 0 white and 255 black, a set bit
  // black.
  const Bytes icl8 = Answered(HandleOf(classic), kLarge8BitData);
  const Bytes icn = Answered(HandleOf(classic), kLarge1BitMask);
  ASSERT_EQ(icl8.size(), 1024u);
  ASSERT_EQ(icn.size(), 256u);
  Bytes eight, one;
  for (size_t i = 0; i < 1024; ++i) {
    const uint8_t alpha = (icn[128 + i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
    const uint8_t grey8 = icl8[i] == 0 ? 255 : 0;
    const uint8_t grey1 = (icn[i / 8] >> (7 - i % 8)) & 1 ? 0 : 255;
    eight.insert(eight.end(), {alpha, grey8, grey8, grey8});
    one.insert(one.end(), {alpha, grey1, grey1, grey1});
  }
  for (const auto& [suffix, expected] : {std::make_pair("x8", eight), std::make_pair("x1", one)}) {
    SCOPED_TRACE(suffix);
    int side = 0;
    const Bytes theirs = ReadPngRgba(Path(std::string("classic_32x32") + suffix + ".png"), &side);
    ASSERT_FALSE(theirs.empty()) << "not extracted";
    EXPECT_TRUE(SamePixels(theirs, expected));
  }
  for (const Read& r : reads) {
    SCOPED_TRACE(TypeName(r.colour));
    int side = 0;
    const std::string png = Path(std::string(r.file) + "_" + std::to_string(r.side) + "x" +
                                 std::to_string(r.side) + "x32.png");
    const Bytes theirs = ReadPngRgba(png, &side);
    ASSERT_FALSE(theirs.empty()) << png << " was not extracted";
    EXPECT_EQ(side, r.side);
    const Value& ours = std::string(r.file) == "classic" ? classic : modern;
    EXPECT_TRUE(SamePixels(theirs, OursAt(HandleOf(ours), r.colour, r.mask)));
  }
}

TEST_F(Interop, PillowReadsEverySizeWithOurPixels) {
  if (!PillowExists()) GTEST_SKIP() << "/usr/bin/python3 with Pillow is not installed (scripts/setup.sh)";
  const std::string script = std::string(ICON_SOURCE_DIR) + "/tests/plugin/iconfamily/interop/pillow_dump.py";
  struct Read {
    const char* file;
    const char* name;  // Pillow's size: points and scale
    OSType colour, mask;
  };
  // Pillow reads the older 32-bit members with their masks and the PNG members; it does not
  // read 'ARGB' members.
  const Read reads[] = {
      {"classic", "16x1", kSmall32BitData, kSmall8BitMask},
      {"classic", "32x1", kLarge32BitData, kLarge8BitMask},
      {"classic", "48x1", kHuge32BitData, kHuge8BitMask},
      {"classic", "128x1", kThumbnail32BitData, kThumbnail8BitMask},
      {"modern", "128x1", kIcon128PixelARGBData, 0},
      {"modern", "256x1", kIcon256PixelARGBData, 0},
      {"modern", "512x1", kIcon512PixelARGBData, 0},
      {"modern", "512x2", kIcon1024PixelARGBData, 0},
  };
  WriteMembers(ClassicMembers(), "classic.icns");
  WriteMembers(AlphaMembers(), "modern.icns");
  for (const char* file : {"classic", "modern"}) {
    mkdir(Path(std::string(file) + "-pillow").c_str(), 0755);
    std::string output;
    ASSERT_TRUE(RunCommand("/usr/bin/python3 " + script + " " + Path(std::string(file) + ".icns") + " " +
                        Path(std::string(file) + "-pillow"),
                    &output))
        << output;
  }
  Value classic = Open(Path("classic.icns")), modern = Open(Path("modern.icns"));
  for (const Read& r : reads) {
    SCOPED_TRACE(std::string(r.file) + " " + r.name);
    const Bytes theirs = icnstest::ReadFileBytes(Path(std::string(r.file) + "-pillow/pillow_" + r.name + ".rgba"));
    ASSERT_FALSE(theirs.empty()) << "Pillow did not read this size";
    const Value& ours = std::string(r.file) == "classic" ? classic : modern;
    EXPECT_TRUE(SamePixels(theirs, OursAt(HandleOf(ours), r.colour, r.mask)));
  }
}

TEST_F(Interop, RealFilesOpenedAndWrittenAgainKeepEveryMembersPixels) {
  const std::string folder = testsupport::SharedDataDir() + "/icns";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) GTEST_SKIP() << testsupport::SharedDataMissing("icns");
  std::vector<std::string> files;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 5 && name.substr(name.size() - 5) == ".icns") files.push_back(name);
  }
  closedir(dir);
  ASSERT_FALSE(files.empty());
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    Value original = Open(folder + "/" + name);
    ASSERT_FALSE(original.isNil());
    // Every member as Icon Services answers it, stored again into a family of our own.
    const Bytes stored = icnstest::ReadFileBytes(folder + "/" + name);
    Members members;
    for (size_t at = 8; at + 8 <= stored.size();) {
      const OSType type = icnstest::BigEndian32At(stored, at);
      if (type != kIconFamilyTableOfContentsType) members.push_back({type, Answered(HandleOf(original), type)});
      at += icnstest::BigEndian32At(stored, at + 4);
    }
    WriteMembers(members, "again.icns");
    Value again = Open(Path("again.icns"));
    ASSERT_FALSE(again.isNil());
    for (const auto& [type, bytes] : members) {
      EXPECT_EQ(Answered(HandleOf(again), type), bytes) << TypeName(type);
    }
  }
}

}  // namespace
