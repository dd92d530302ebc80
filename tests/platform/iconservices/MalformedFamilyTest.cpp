// Every file in malformed/ is an input that must be refused without a read outside its bytes.
// A name "family-..." is broken in its structure: every member is refused. A name "xxxx-..."
// has a broken payload in member xxxx: that member is refused, every other one is absent.
#include "tests/platform/iconservices/GuardedRead.h"
#include "tests/platform/iconservices/TestInputs.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>

namespace {

using namespace icnstest;

std::string FixtureDir() { return TestInputDir() + "/malformed"; }

std::vector<std::string> FixtureNames() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(FixtureDir().c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".icns") == 0) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

const OSType kEveryType[] = {
    kThumbnail32BitData, kThumbnail8BitMask, kHuge1BitMask, kHuge4BitData, kHuge8BitData,
    kHuge32BitData, kHuge8BitMask, kLarge1BitMask, kLarge4BitData, kLarge8BitData,
    kLarge32BitData, kLarge8BitMask, kSmall1BitMask, kSmall4BitData, kSmall8BitData,
    kSmall32BitData, kSmall8BitMask, kMini1BitMask, kMini4BitData, kMini8BitData,
    kIcon16PixelARGBData, kIcon32PixelARGBData, kIcon48PixelARGBData, kIcon128PixelARGBData,
    kIcon256PixelARGBData, kIcon512PixelARGBData, kIcon1024PixelARGBData,
    kIcon32PixelDoubleARGBData, kIcon64PixelDoubleARGBData, kIcon256PixelDoubleARGBData,
    kIcon512PixelDoubleARGBData, kIcon16PixelCompressedData, kIcon32PixelCompressedData,
    kIcon64PixelCompressedData, FourCC("info"), FourCC("TOC ")};

TEST(MalformedFamilies, AreRefusedWithoutReadingPastTheirBytes) {
  const std::vector<std::string> names = FixtureNames();
  ASSERT_GE(names.size(), 20u) << "fixtures missing from " << FixtureDir();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Bytes family = ReadFileBytes(FixtureDir() + "/" + name);
    const bool structural = name.rfind("family-", 0) == 0;
    ASSERT_TRUE(structural || name[4] == '-') << "name the broken member or the family";
    const OSType broken = structural ? 0 : FourCC({name[0], name[1], name[2], name[3], 0});
    for (OSType type : kEveryType) {
      SCOPED_TRACE(TypeName(type));
      const OSErr expected = structural || type == broken ? paramErr : noIconDataAvailableErr;
      EXPECT_EQ(ReadGuarded(family, type), expected);
    }
  }
}

}  // namespace
