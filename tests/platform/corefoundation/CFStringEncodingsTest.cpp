// Strings in every text encoding the plug-in names, mutable copies and normalisation, and the
// autorelease pools that Core Foundation and Foundation objects share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CoreFoundation.h"

namespace {

// Each test must leave as many live objects as it found and no autorelease pool open.
class CFStrings : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_);
    EXPECT_EQ(platform::AutoreleasePoolDepth(), 0);
  }
  // Returns the string's UTF-16 units, so a character beyond U+FFFF counts as two. Buffer and
  // range are both sized from CFStringGetLength, which keeps the copy inside the string.
  static std::u16string Units(CFStringRef s) {
    std::u16string units(size_t(CFStringGetLength(s)), u'\0');
    CFStringGetCharacters(s, CFRangeMake(0, CFIndex(units.size())),
                          reinterpret_cast<UniChar*>(&units[0]));
    return units;
  }
  long liveBefore_ = platform::LiveCFObjectCount();
};

TEST_F(CFStrings, EveryEncodingReadsAndWritesItsCString) {
  // One text per encoding, as encoded bytes and as the UTF-16 units expected from them. The 16-bit
  // and 32-bit texts contain zero bytes, so they are built with an explicit length. Without BE in
  // the name the units are little-endian, as in "a\0".
  struct Case {
    CFStringEncoding encoding;
    std::string bytes;  // without the terminator
    std::u16string units;
  } cases[] = {
      {kCFStringEncodingMacRoman, "\xA9" "ab\x8E", u"\u00A9ab\u00E9"},
      {kCFStringEncodingWindowsLatin1, "\x80\xE9", u"\u20AC\u00E9"},
      {kCFStringEncodingISOLatin1, "\xE9", u"\u00E9"},
      {kCFStringEncodingASCII, "TEXT", u"TEXT"},
      {kCFStringEncodingUTF8, "\xC3\xA9\xF0\x9F\x98\x80", u"\u00E9\U0001F600"},
      {kCFStringEncodingUTF16, std::string("a\0\x3D\xD8\x00\xDE", 6), u"a\U0001F600"},
      {kCFStringEncodingUTF16BE, std::string("\0a", 2), u"a"},
      {kCFStringEncodingUTF32, std::string("\x00\xF6\x01\x00" "b\0\0\0", 8), u"\U0001F600b"},
      {kCFStringEncodingUTF32BE, std::string("\0\0\0b", 4), u"b"},
  };
  for (const Case& c : cases) {
    // A C string in a 32-bit encoding ends with a zero unit of four bytes. Four extra zeros are
    // therefore enough for each encoding here.
    std::string terminated = c.bytes + std::string(4, '\0');
    CFStringRef s = CFStringCreateWithCString(nullptr, terminated.c_str(), c.encoding);
    ASSERT_NE(s, nullptr) << std::hex << c.encoding;
    EXPECT_TRUE(Units(s) == c.units) << std::hex << c.encoding;
    char buffer[32];
    // With a nonzero fill, zeros found behind the text must have been written by the call.
    std::memset(buffer, 0x55, sizeof buffer);
    ASSERT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, c.encoding)) << std::hex << c.encoding;
    EXPECT_EQ(std::string(buffer, c.bytes.size()), c.bytes) << std::hex << c.encoding;
    // The size of one code unit in bytes, which is also the size of the terminator.
    size_t unit = c.encoding == kCFStringEncodingUTF32 || c.encoding == kCFStringEncodingUTF32BE
                      ? 4
                      : c.encoding == kCFStringEncodingUTF16 || c.encoding == kCFStringEncodingUTF16BE
                            ? 2
                            : 1;
    EXPECT_EQ(std::string(buffer + c.bytes.size(), unit), std::string(unit, '\0'))
        << "terminated by one zero unit, " << std::hex << c.encoding;
    // One byte less than needed. For the little-endian UTF-32 case that is 8 + 4 - 1 = 11 bytes.
    EXPECT_FALSE(CFStringGetCString(s, buffer, CFIndex(c.bytes.size() + unit - 1), c.encoding))
        << "no room for the terminator";
    CFRelease(s);
  }
}

TEST_F(CFStrings, TextTheEncodingCannotHoldIsRefused) {
  // Invalid bytes make no string; a character outside the target makes no C string.
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "\x81", kCFStringEncodingASCII), nullptr);
  // In UTF-8 this byte opens a sequence of three, so alone it is cut short. In Latin-1, above, the
  // same byte is a whole character.
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xE9", kCFStringEncodingUTF8), nullptr);
  const char oddUtf32[] = {'a', 0, 'b', 0, 0, 0, 0, 0};  // 0x00620061 is beyond U+10FFFF
  EXPECT_EQ(CFStringCreateWithCString(nullptr, oddUtf32 + 0, kCFStringEncodingUTF32), nullptr);
  CFStringRef smiley = CFStringCreateWithCString(nullptr, "\xF0\x9F\x98\x80", kCFStringEncodingUTF8);
  char buffer[16];
  EXPECT_FALSE(CFStringGetCString(smiley, buffer, sizeof buffer, kCFStringEncodingMacRoman));
  // An encoding nobody defines fails in the same way as a character the encoding lacks.
  EXPECT_FALSE(CFStringGetCString(smiley, buffer, sizeof buffer, 0x7777));
  CFRelease(smiley);
}

TEST_F(CFStrings, NormalisingAMutableCopyDecomposes) {
  CFStringRef composed = CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingUTF8);
  // A limit of 0 means no limit. A limit of 3, tried further down, is refused because the text has
  // four units.
  CFMutableStringRef copy = CFStringCreateMutableCopy(nullptr, 0, composed);
  ASSERT_NE(copy, nullptr);
  CFStringNormalize(copy, kCFStringNormalizationFormD);
  // The accented letter becomes a plain one and a combining accent, so the string grows in place
  // from four units to five. Form C joins them again.
  EXPECT_TRUE(Units(copy) == u"cafe\u0301");
  CFStringNormalize(copy, kCFStringNormalizationFormC);
  EXPECT_TRUE(Units(copy) == u"caf\u00E9");
  // Only a mutable string changes; the original keeps its text.
  CFStringNormalize(const_cast<CFMutableStringRef>(composed), kCFStringNormalizationFormD);
  EXPECT_TRUE(Units(composed) == u"caf\u00E9");
  EXPECT_EQ(CFStringCreateMutableCopy(nullptr, 3, composed), nullptr) << "longer than the limit";
  EXPECT_EQ(CFStringCreateMutableCopy(nullptr, 0, nullptr), nullptr);
  CFRelease(copy);
  CFRelease(composed);
}

TEST_F(CFStrings, PoolsReleaseWhatWentIntoThemAndIntoPoolsInsideThem) {
  platform::AutoreleasePoolToken outer = platform::PushAutoreleasePool();
  CFStringRef kept = CFStringCreateWithCString(nullptr, "kept", kCFStringEncodingUTF8);
  // The second reference is for the pool. Popping takes one away and leaves the one the test
  // releases itself.
  CFRetain(kept);
  EXPECT_EQ(CFAutorelease(kept), kept);
  platform::PushAutoreleasePool();  // never popped itself: the outer pool takes it off
  CFStringRef inner = CFStringCreateWithCString(nullptr, "inner", kCFStringEncodingUTF8);
  // This hands over the only reference, and to the innermost pool, so the string dies when that
  // pool is drained.
  CFAutorelease(inner);
  EXPECT_EQ(platform::AutoreleasePoolDepth(), 2);
  // Popping a pool also drains the pools opened after it, so the depth drops from 2 to 0 in one
  // call.
  platform::PopAutoreleasePool(outer);
  EXPECT_EQ(platform::AutoreleasePoolDepth(), 0);
  EXPECT_EQ(CFGetRetainCount(inner), 0) << "freed";
  EXPECT_EQ(CFGetRetainCount(kept), 1);
  platform::PopAutoreleasePool(outer);  // gone already: nothing happens
  CFRelease(kept);

  // The counter is compared with its earlier value because other code in the process may already
  // have raised it.
  long leakedBefore = platform::AutoreleasedWithoutPoolCount();
  CFStringRef orphan = CFStringCreateWithCString(nullptr, "orphan", kCFStringEncodingUTF8);
  CFAutorelease(orphan);
  EXPECT_EQ(platform::AutoreleasedWithoutPoolCount(), leakedBefore + 1);
  EXPECT_EQ(CFGetRetainCount(orphan), 1) << "without a pool nothing releases it";
  CFRelease(orphan);
}

}  // namespace
