// Host strings read by the plug-in on every host version: four-character codes, raw-byte
// strings, string data records with and without the host's help, CFStrings and paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "CoreFoundation.h"
#include "Foundation.h"
#include "plugin/text/StringConversion.h"
#include "plugin/text/StringData.h"
#include "plugin/text/TextEncodings.h"
#include "plugin/text/rbText.h"
#include "tests/plugin/text/TextTesting.h"
#include "tests/support/QuickDrawScratchFolder.h"

namespace {

using host::Value;
using texttesting::TextTest;

// Reads host strings and folder items through the plug-in's conversion functions and compares the
// results byte by byte. A test makes a host value, passes its handle to the function and checks
// what comes back. To reach the plug-in's own fallback code, tests restart the host with entry
// points withheld, and make their strings only after the restart. PathTest works on real files in
// a scratch folder.
class StringConversionTest : public TextTest {};

// The bytes are a std::string so that UTF-16 text can hold zero bytes. The expected code has the
// first character in its highest byte.
struct CodeCase {
  const char* name;
  std::string bytes;
  uint32_t encoding;
  OSType expected;
};

TEST_P(StringConversionTest, FourCharacterCodes) {
  // Text is turned into MacRoman, cut to four bytes and filled up with spaces: "ab" gives 61 62 20
  // 20, and the UTF-8 pair C2 A9 becomes the single byte A9. Literals are split after a hex escape
  // because the escape would otherwise swallow the letters a, b and c as more digits.
  const CodeCase cases[] = {
      {"TEXT", "TEXT", kTextEncodingUTF8, 0x54455854},
      {"two characters", "ab", kTextEncodingUTF8, 0x61622020},
      {"six characters", "abcdef", kTextEncodingUTF8, 0x61626364},
      {"empty", "", kTextEncodingUTF8, 0x20202020},
      {"copyright from UTF-8", "\xC2\xA9" "abc", kTextEncodingUTF8, 0xA9616263},
      {"copyright from MacRoman", "\xA9" "ab", kTextEncodingMacRoman, 0xA9616220},
      {"UTF-16", std::string("a\0b\0", 4), kTextEncodingUTF16, 0x61622020},
      {"raw ASCII", "icns", kTextEncodingRaw, 0x69636E73},
      {"raw with a high byte", "\xA9" "abc", kTextEncodingRaw, 0xA9616263},
      {"raw empty", "", kTextEncodingRaw, 0x20202020},
  };
  for (bool hostGivesStringData : {true, false}) {
    host::Config config = HostConfig();
    // With both functions withheld the plug-in must find the bytes by its own route and reach the
    // same codes.
    if (!hostGivesStringData) config.withheld = {"PluginGetStringData", "PluginDisposeStringData"};
    Restart(config);
    for (const CodeCase& c : cases) {
      Value s = Value::String(c.bytes, c.encoding);
      EXPECT_EQ(REALstringToOSType(s.stringHandle()), c.expected)
          << c.name << (hostGivesStringData ? "" : ", without PluginGetStringData");
    }
    // A null string counts as an empty one and gives four spaces.
    EXPECT_EQ(REALstringToOSType(nullptr), 0x20202020u);
  }
}

TEST_P(StringConversionTest, RawStringsAreUsedAsTheyAreOrReadAsMacRoman) {
  Value ascii = Value::String("TEXT", kTextEncodingRaw);
  {
    // The inner scope ends the life of the text before the last count is read: one plug-in
    // reference while it exists, none afterwards.
    rbText text(ascii.stringHandle());
    EXPECT_TRUE(text.plainASCII());
    EXPECT_EQ(text.source(), ascii.stringHandle()) << "the string itself, locked";
    EXPECT_EQ(ascii.string()->pluginRefs(), 1);
    text.ConvertMacRoman();
    EXPECT_EQ(std::string(text.view(rbText::kMacRomanView).bytes, 4), "TEXT");
  }
  EXPECT_EQ(ascii.string()->pluginRefs(), 0) << "released with the text";

  // Both bytes are above 0x7F, so the string is not plain ASCII. The new source carries the same
  // two bytes and differs only in its declared encoding.
  Value high = Value::String("\xA9\x8E", kTextEncodingRaw);
  rbText text(high.stringHandle());
  EXPECT_FALSE(text.plainASCII());
  ASSERT_NE(text.source(), nullptr);
  ASSERT_NE(text.source(), high.stringHandle()) << "a new string of the bytes as MacRoman";
  host::HostString* source = host::FindString(text.source(), "test");
  EXPECT_EQ(source->encoding(), kTextEncodingMacRoman);
  EXPECT_EQ(source->bytes(), "\xA9\x8E");
  text.ConvertMacRoman();
  const rbText::View& view = text.view(rbText::kMacRomanView);
  ASSERT_EQ(view.length, 2);
  EXPECT_STREQ(view.bytes, "\xA9\x8E");
  text.ConvertMacRoman();  // made again: what the first one held is released
  EXPECT_EQ(text.view(rbText::kMacRomanView).length, 2);
}

TEST_P(StringConversionTest, StringDataEndsInFourZeroBytes) {
  // Each case reads the same string, C2 A9 61 62. Raw and UTF-8 leave its four bytes alone,
  // MacRoman gives three, and UTF-16 gives three units of two bytes, low byte first.
  struct Case {
    uint32_t wanted;
    std::string expected;
  } cases[] = {
      {kTextEncodingRaw, "\xC2\xA9" "ab"},
      {kTextEncodingUTF8, "\xC2\xA9" "ab"},
      {kTextEncodingMacRoman, "\xA9" "ab"},
      {kTextEncodingUTF16, std::string("\xA9\0a\0b\0", 6)},
  };
  for (bool hostGivesStringData : {true, false}) {
    host::Config config = HostConfig();
    // Only the reading function is withheld, so REALDisposeStringData must cope with data the
    // plug-in made itself even where the host offers a dispose function.
    if (!hostGivesStringData) config.withheld = {"PluginGetStringData"};
    Restart(config);
    Value s = Value::String("\xC2\xA9" "ab", kTextEncodingUTF8);
    for (const Case& c : cases) {
      REALstringData data;
      ASSERT_TRUE(REALGetStringData(s.stringHandle(), c.wanted, &data)) << std::hex << c.wanted;
      const char* bytes = static_cast<const char*>(data.data);
      // Built with an explicit length, since UTF-16 text contains zero bytes that would end a C
      // string early.
      EXPECT_EQ(std::string(bytes, size_t(data.length)), c.expected) << std::hex << c.wanted;
      EXPECT_EQ(data.encoding, c.wanted);
      // The zeros lie beyond data.length and are not counted in it. Four of them end the text for
      // a reader of units up to four bytes wide.
      EXPECT_EQ(std::memcmp(bytes + data.length, "\0\0\0\0", 4), 0) << std::hex << c.wanted;
      REALDisposeStringData(&data);
      EXPECT_EQ(data.data, nullptr);
    }
    if (!hostGivesStringData) {
      // The restart began a new count, and the four reads above share this one load.
      EXPECT_EQ(Calls("REALLoadGlobalMethod"), 1) << "LenB is loaded once and kept";
    }
    REALstringData data;
    EXPECT_FALSE(REALGetStringData(s.stringHandle(), 0x12345, &data)) << "no such encoding";
    EXPECT_FALSE(REALGetStringData(nullptr, kTextEncodingUTF8, &data));
    TakeViolations();  // the host's own PluginGetStringData reports the null string
  }
  // Without either of the two host functions the plug-in has no way to the bytes.
  for (const char* missing : {"StringGetCString", "REALLoadGlobalMethod"}) {
    // The fallback needs both functions, so each one is withheld in turn together with
    // PluginGetStringData; the read must then report false.
    host::Config config = HostConfig();
    config.withheld = {"PluginGetStringData", missing};
    Restart(config);
    Value s = Value::String("ab", kTextEncodingUTF8);
    REALstringData data;
    EXPECT_FALSE(REALGetStringData(s.stringHandle(), kTextEncodingUTF8, &data)) << missing;
  }
}

TEST_P(StringConversionTest, CFStringsComeFromTheHostOrFromTheBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t encoding;
    // When true, the host cannot supply the CFString and the plug-in has to build it from the
    // bytes and their encoding.
    bool withholdHostCFString;
    std::u16string expected;
  } cases[] = {
      {"raw bytes are MacRoman", "\xA9" "x", kTextEncodingRaw, false, u"\u00A9x"},
      {"UTF-8 from the host", "\xC3\xA9", kTextEncodingUTF8, false, u"\u00E9"},
      {"UTF-8 from the bytes", "\xC3\xA9", kTextEncodingUTF8, true, u"\u00E9"},
      {"UTF-16 units from the bytes", std::string("\x3D\xD8\x00\xDE", 4), kTextEncodingUTF16, true,
       u"\U0001F600"},
      {"Windows Latin 1 from the bytes", "\x80", kTextEncodingWindowsLatin1, true, u"\u20AC"},
  };
  for (const Case& c : cases) {
    host::Config config = HostConfig();
    if (c.withholdHostCFString) config.withheld = {"REALGetStringCFString"};
    Restart(config);
    Value s = Value::String(c.bytes, c.encoding);
    CFStringRef made = RBString2CFString(s.stringHandle());
    ASSERT_NE(made, nullptr) << c.name;
    // The length counts UTF-16 units, so the pair for U+1F600 needs room for two.
    std::u16string units(size_t(CFStringGetLength(made)), u'\0');
    CFStringGetCharacters(made, CFRangeMake(0, CFIndex(units.size())),
                          reinterpret_cast<UniChar*>(&units[0]));
    EXPECT_TRUE(units == c.expected) << c.name;
    // The caller owns the returned CFString and has to release it.
    CFRelease(made);
  }
  EXPECT_EQ(RBString2CFString(nullptr), nullptr);
}

class PathTest : public TextTest {
 protected:
  testsupport::ScratchFolder scratch_;
  // Members are initialised in the order they are declared, so scratch_ must stay above this line.
  const std::string folder_ = scratch_.path().string();
};

TEST_P(PathTest, ItemsGivenWholeOrAsFolderAndNameGivePosixPaths) {
  // The temporary stream is closed at the end of the statement, so the file is on disk before the
  // folder item is made.
  std::ofstream(folder_ + "/whole") << "x";
  // No Cocoa frame surrounds this test, so it brings its own pool for autoreleased objects and
  // releases it after the last path has been read.
  NSAutoreleasePool* pool = NSAutoreleasePool::alloc()->init();
  Value whole = host().NewFolderItem(folder_ + "/whole");
  NSString* path = NewNSStringPath(static_cast<REALfolderItem>(whole.objectHandle()));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(path->UTF8String()), folder_ + "/whole");

  // Not made yet: the host gives its folder and its name, which is appended decomposed.
  Value leaf = host().NewFolderItem(folder_ + "/caf\xC3\xA9.icns");
  path = NewNSStringPath(static_cast<REALfolderItem>(leaf.objectHandle()));
  ASSERT_NE(path, nullptr);
  // The composed letter C3 A9 comes back as a plain e followed by the combining accent CC 81.
  EXPECT_EQ(std::string(path->UTF8String()), folder_ + "/cafe\xCC\x81.icns");

  EXPECT_EQ(NewNSStringPath(nullptr), nullptr);
  // Here the parent folder is missing too, unlike the case above, so there is nothing to append a
  // name to and the result is null.
  Value nowhere = host().NewFolderItem("/no/such/folder/item");
  EXPECT_EQ(NewNSStringPath(static_cast<REALfolderItem>(nowhere.objectHandle())), nullptr);
  pool->release();
}

INSTANTIATE_TEST_SUITE_P(Versions, StringConversionTest, testing::ValuesIn(texttesting::kHostVersions),
                         texttesting::VersionName);
INSTANTIATE_TEST_SUITE_P(Versions, PathTest, testing::Values(2015.0), texttesting::VersionName);

}  // namespace
