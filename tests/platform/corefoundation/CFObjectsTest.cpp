// Retain counting, the live-object count, and the strings that URLs and bundles take.
#include <gtest/gtest.h>

#include <cstring>

#include "CoreFoundation.h"

namespace {

// Compares the number of live objects before and after each test. A new fixture is constructed for
// each test, so liveBefore_ is read afresh each time.
class CFObjects : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_); }
  long liveBefore_ = platform::LiveCFObjectCount();
};

TEST_F(CFObjects, RetainAndReleaseCountUntilTheObjectIsFreed) {
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "abc", kCFStringEncodingUTF8);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_ + 1);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  EXPECT_EQ(CFRetain(s), s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  EXPECT_EQ(CFGetTypeID(s), CFStringGetTypeID());
  CFRelease(s);
  EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_);
  // The reference is dead now: it is recognised, not followed.
  EXPECT_EQ(CFGetRetainCount(s), 0);
  EXPECT_EQ(CFRetain(s), nullptr);
  // One release too many has to change nothing, or the live count checked in TearDown would be off
  // by one.
  CFRelease(s);
  EXPECT_EQ(CFStringGetLength(s), 0);
}

TEST_F(CFObjects, NullAndMadeUpReferencesAreIgnored) {
  int notAnObject = 0;
  CFRelease(nullptr);
  // The address of a local variable is no object, so a reference has to be looked up before
  // anything behind it is read.
  CFRelease(&notAnObject);
  EXPECT_EQ(CFRetain(nullptr), nullptr);
  EXPECT_EQ(CFRetain(&notAnObject), nullptr);
  EXPECT_EQ(CFGetTypeID(&notAnObject), 0u);
}

TEST_F(CFObjects, ConstantStringsAreSharedAndImmortal) {
  CFStringRef a = CFSTR("ApplicationServices.framework");
  // The same text gives the same reference, so constant strings can be compared by pointer.
  EXPECT_EQ(CFSTR("ApplicationServices.framework"), a);
  EXPECT_NE(CFSTR("other"), a);
  CFRelease(a);
  CFRelease(a);
  // The two releases had no matching retain, yet the string is still there with all 29 characters.
  // Constant strings are also left out of the live count.
  EXPECT_EQ(CFStringGetLength(a), 29);
  EXPECT_EQ(platform::LiveCFObjectCount(), liveBefore_);
}

TEST_F(CFObjects, StringsConvertBetweenUtf8AndUtf16Units) {
  // "é" is two UTF-8 bytes and one unit; U+1F600 is four bytes and a surrogate pair.
  CFStringRef s =
      CFStringCreateWithCString(nullptr, "a\xC3\xA9\xF0\x9F\x98\x80", kCFStringEncodingUTF8);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(CFStringGetLength(s), 4);
  UniChar units[4] = {};
  CFStringGetCharacters(s, CFRangeMake(0, 4), units);
  EXPECT_EQ(units[0], 'a');
  EXPECT_EQ(units[1], 0x00E9);
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00.
  EXPECT_EQ(units[2], 0xD83D);
  EXPECT_EQ(units[3], 0xDE00);

  char buffer[8];
  EXPECT_TRUE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "a\xC3\xA9\xF0\x9F\x98\x80");
  // The text takes 1 + 2 + 4 = 7 bytes, so with the terminator it fits the buffer of 8 exactly.
  EXPECT_FALSE(CFStringGetCString(s, buffer, 7, kCFStringEncodingUTF8)) << "no room for the 0";
  EXPECT_FALSE(CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingASCII));
  CFRelease(s);

  CFStringRef fromUnits = CFStringCreateWithCharacters(nullptr, units, 4);
  EXPECT_TRUE(CFStringGetCString(fromUnits, buffer, sizeof buffer, kCFStringEncodingUTF8));
  EXPECT_STREQ(buffer, "a\xC3\xA9\xF0\x9F\x98\x80");
  CFRelease(fromUnits);

  // A high surrogate with no partner stands for no character and so has no UTF-8 form.
  UniChar lone = 0xD800;
  CFStringRef broken = CFStringCreateWithCharacters(nullptr, &lone, 1);
  EXPECT_FALSE(CFStringGetCString(broken, buffer, sizeof buffer, kCFStringEncodingUTF8));
  CFRelease(broken);
}

TEST_F(CFObjects, MalformedTextMakesNoString) {
  // In order: a lead byte with nothing after it, an overlong form of "/", an encoded surrogate, a
  // lead byte for values beyond U+10FFFF, and a continuation byte on its own.
  const char* malformed[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\x80"};
  for (const char* text : malformed)
    EXPECT_EQ(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8), nullptr)
        << std::strlen(text) << " bytes";
  // The bytes are good UTF-8, but ASCII stops at 0x7F.
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "\xC3\xA9", kCFStringEncodingASCII), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(nullptr, "abc", 0x1234), nullptr);
  EXPECT_EQ(CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8), nullptr);
}

// A count no 32-bit process can hold is refused, not allowed to end the process.
TEST_F(CFObjects, CountsTooLargeToHoldMakeNothing) {
  // Only one unit is really there, so the refusal has to come from the count alone, before any
  // text is read.
  const UniChar unit = 'a';
  EXPECT_EQ(CFStringCreateWithCharacters(nullptr, &unit, 0x7FFFFFFF), nullptr);
  const UInt8 path[] = "/tmp";
  EXPECT_EQ(CFURLCreateFromFileSystemRepresentation(nullptr, path, 0x7FFFFFFF, false), nullptr);
}

TEST_F(CFObjects, CharacterRangesOutsideTheStringCopyNothing) {
  CFStringRef s = CFSTR("abc");
  UniChar units[4] = {'x', 'x', 'x', 'x'};
  // Position 2 exists, but 2 + 2 passes the length of 3. The range is refused as a whole and not
  // cut down to "c", which is why the buffer keeps its marks.
  CFStringGetCharacters(s, CFRangeMake(2, 2), units);
  CFStringGetCharacters(s, CFRangeMake(-1, 1), units);
  EXPECT_EQ(units[0], 'x');
  CFStringGetCharacters(s, CFRangeMake(1, 2), units);
  EXPECT_EQ(units[0], 'b');
  EXPECT_EQ(units[1], 'c');
}

}  // namespace
