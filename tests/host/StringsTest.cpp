// Host strings: encodings and ICU conversions, the record layout older hosts expose, string
// data records, "LenB", and references.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "CoreFoundation.h"
#include "host/String.h"
#include "tests/support/HostApi.h"
#include "tests/support/HostTest.h"

namespace {

using testsupport::HostApi;

class StringsTest : public testsupport::HostTest {
 protected:
  std::string PluginPath() const override { return ""; }

  // The length comes from size() and not from a terminator, so bytes with zeros in them, such as
  // UTF-16 text, arrive whole.
  REALstring Build(const std::string& bytes, uint32_t encoding) {
    return HostApi<hostapi::REALBuildStringWithEncoding>("REALBuildStringWithEncoding")(
        bytes.data(), static_cast<int32_t>(bytes.size()), encoding);
  }
  void Unlock(REALstring s) { HostApi<hostapi::REALUnlockString>("REALUnlockString")(s); }
};

TEST_F(StringsTest, ConvertsBetweenEncodings) {
  // The wide encodings are given in little-endian order: 00 F6 01 00 is the UTF-32 unit 0x1F600,
  // which UTF-8 writes as F0 9F 98 80. Literals that contain zeros need an explicit length, or
  // they would end at the first one.
  struct Case {
    std::string bytes;
    uint32_t from, to;
    std::string expected;
  } cases[] = {
      {"\xC2\xA9" "abc", host::kEncodingUTF8, host::kEncodingMacRoman, "\xA9" "abc"},
      {"\xA9\x8A", host::kEncodingMacRoman, host::kEncodingUTF8, "\xC2\xA9\xC3\xA4"},
      {std::string("a\0b\0", 4), host::kEncodingUTF16, host::kEncodingUTF8, "ab"},
      {std::string("\x00\xF6\x01\x00", 4), host::kEncodingUTF32, host::kEncodingUTF8, "\xF0\x9F\x98\x80"},
      {"\x80", host::kEncodingWindowsLatin1, host::kEncodingUTF8, "\xE2\x82\xAC"},
      {"\xE9", host::kEncodingLatin1, host::kEncodingUTF8, "\xC3\xA9"},
      {"\xFF\xFE", host::kEncodingRaw, host::kEncodingUTF8, "\xFF\xFE"},  // raw bytes stay
      {"\xC3\xA9", host::kEncodingUTF8, host::kEncodingRaw, "\xC3\xA9"},
      {"", host::kEncodingUTF8, host::kEncodingMacRoman, ""},
  };
  auto convert = HostApi<hostapi::REALConvertString>("REALConvertString");
  auto encodingOf = HostApi<hostapi::REALGetStringEncoding>("REALGetStringEncoding");
  for (const Case& c : cases) {
    REALstring source = Build(c.bytes, c.from);
    REALstring converted = convert(source, c.to);
    ASSERT_NE(converted, nullptr) << c.expected;
    // Turns the handle into the host's own string object, so the bytes are compared without going
    // through another entry point.
    host::HostString* string = host::FindString(converted, "test");
    EXPECT_EQ(string->bytes(), c.expected);
    // The result carries the encoding that was asked for, even where raw bytes were passed on
    // unchanged and are not valid in it.
    EXPECT_EQ(encodingOf(converted), c.to);
    // The converted string is a reference of its own, released separately from the source.
    Unlock(converted);
    Unlock(source);
  }
  REALstring source = Build("abc", host::kEncodingUTF8);
  EXPECT_EQ(convert(source, 0x12345), nullptr);  // no such encoding
  EXPECT_EQ(convert(nullptr, host::kEncodingUTF8), nullptr);
  Unlock(source);
}

TEST_F(StringsTest, RecordShowsTextAndLengthTheWayOlderHostsLayThemOut) {
  REALstring s = HostApi<hostapi::REALBuildString>("REALBuildString")("hello", 5);
  // Reads the handle as a row of 32-bit words, the way a plug-in that looks into the record does.
  // Word 1 holds the address of the text and word 3 its length in bytes.
  const uint32_t* words = reinterpret_cast<const uint32_t*>(s);
  // The characters begin one byte after the address in word 1.
  const char* text = reinterpret_cast<const char*>(uintptr_t{words[1]}) + 1;
  EXPECT_EQ(std::string(text, 5), "hello");
  EXPECT_EQ(words[3], 5u);
  // Four zero bytes follow the text, enough to end it for readers of one-, two- or four-byte
  // units.
  EXPECT_EQ(std::memcmp(text + 5, "\0\0\0\0", 4), 0);
  // REALBuildString takes no encoding, so the string counts as raw until one is declared.
  // Declaring it below changes the string behind the same handle.
  EXPECT_EQ(HostApi<hostapi::REALGetStringEncoding>("REALGetStringEncoding")(s), host::kEncodingRaw);
  EXPECT_STREQ(HostApi<hostapi::StringGetCString>("StringGetCString")(s), "hello");
  HostApi<hostapi::REALSetStringEncoding>("REALSetStringEncoding")(s, host::kEncodingASCII);
  EXPECT_EQ(host::FindString(s, "test")->encoding(), host::kEncodingASCII);
  Unlock(s);
}

TEST_F(StringsTest, StringDataIsTerminatedAndMustBeGivenBack) {
  auto getData = HostApi<hostapi::PluginGetStringData>("PluginGetStringData");
  auto dispose = HostApi<hostapi::PluginDisposeStringData>("PluginDisposeStringData");
  REALstring s = Build("\xC2\xA9" "ab", host::kEncodingUTF8);
  // The string has 4 bytes in UTF-8. As MacRoman the sign shrinks to one byte and 3 are left,
  // while raw gives back the 4 bytes as they are.
  for (uint32_t wanted : {host::kEncodingMacRoman, host::kEncodingRaw}) {
    REALstringData data;
    ASSERT_TRUE(getData(s, wanted, &data));
    std::string expected = wanted == host::kEncodingRaw ? "\xC2\xA9" "ab" : "\xA9" "ab";
    EXPECT_EQ(std::string(static_cast<const char*>(data.data), data.length), expected);
    EXPECT_EQ(data.encoding, wanted);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(data.data) + data.length, "\0\0\0\0", 4), 0);
    // The count is 1 in both rounds, so the first round's dispose must have taken its entry off
    // again.
    EXPECT_EQ(host().LiveStringDataCount(), 1);
    dispose(&data);
    // Disposing also clears the pointer in the caller's record.
    EXPECT_EQ(data.data, nullptr);
  }
  EXPECT_FALSE(getData(nullptr, host::kEncodingUTF8, nullptr));
  EXPECT_TRUE(ViolationReported("PluginGetStringData", "no record"));
  char foreign[8] = {};
  // A record filled in by hand, pointing at stack memory. The host has to notice that the pointer
  // is not one of its own instead of freeing it.
  REALstringData fake = {foreign, 0, 0, {}};
  dispose(&fake);
  EXPECT_TRUE(ViolationReported("PluginDisposeStringData", "did not give out"));
  Unlock(s);
}

TEST_F(StringsTest, LenBIsAnsweredByDeclaration) {
  auto load = HostApi<hostapi::REALLoadGlobalMethod>("REALLoadGlobalMethod");
  // The method is found by its declaration, here with extra spaces inside the parentheses. What
  // comes back is untyped, so the cast has to match the declared parameter and result.
  auto lenB = reinterpret_cast<int32_t (*)(REALstring)>(load(nullptr, "LenB( s as string ) as integer"));
  ASSERT_NE(lenB, nullptr);
  REALstring s = Build("\xC2\xA9", host::kEncodingUTF8);
  EXPECT_EQ(lenB(s), 2);
  EXPECT_EQ(lenB(nullptr), 0);
  EXPECT_EQ(load(nullptr, "Len(s as string) as integer"), nullptr);
  Unlock(s);
}

TEST_F(StringsTest, ReleasingAStringThePluginDoesNotHoldIsRefused) {
  // The value holds a reference of its own, which the host keeps apart from those the plug-in
  // takes.
  host::Value script = host::Value::String("kept");
  auto lock = HostApi<hostapi::REALLockString>("REALLockString");
  lock(script.stringHandle());
  Unlock(script.stringHandle());  // balanced: fine
  EXPECT_TRUE(host().violations().empty());
  Unlock(script.stringHandle());  // the script's reference, not the plug-in's
  EXPECT_TRUE(ViolationReported("REALUnlockString", "holds no reference"));
  // The refused release left the script's reference alone, so the text can still be read.
  EXPECT_EQ(script.bytes(), "kept");
  Unlock(nullptr);  // nothing to release
  // The list is empty again because the check above took the earlier report out, so a report seen
  // here could only come from the null release.
  EXPECT_TRUE(host().violations().empty());
}

TEST_F(StringsTest, GivesANewCFStringOfTheCharacters) {
  auto cfString = HostApi<hostapi::REALGetStringCFString>("REALGetStringCFString");
  // With strip set, a single ampersand is dropped and a doubled one becomes one, so "&Save &&
  // Quit" turns into "Save & Quit". Without it the text stays as it is.
  struct Case {
    std::string bytes;
    uint32_t encoding;
    RBBoolean strip;
    std::u16string expected;
  } cases[] = {
      {"\xA9 Save", host::kEncodingMacRoman, 0, u"\u00A9 Save"},
      {"&Save && Quit", host::kEncodingUTF8, 1, u"Save & Quit"},
      {"&Save", host::kEncodingUTF8, 0, u"&Save"},
      {"", host::kEncodingUTF8, 0, u""},
  };
  for (const Case& c : cases) {
    REALstring s = Build(c.bytes, c.encoding);
    CFStringRef made = cfString(s, c.strip);
    ASSERT_NE(made, nullptr) << c.bytes;
    // CFStringGetLength counts UTF-16 units, so the buffer has exactly the size the copy below
    // needs. For the empty text the range is empty too, and nothing is copied.
    std::u16string units(static_cast<size_t>(CFStringGetLength(made)), u'\0');
    CFStringGetCharacters(made, CFRangeMake(0, static_cast<CFIndex>(units.size())),
                          reinterpret_cast<UniChar*>(&units[0]));
    EXPECT_TRUE(units == c.expected) << c.bytes;
    // Each call makes a new CFString that belongs to the caller, so it is released apart from the
    // host string.
    CFRelease(made);
    Unlock(s);
  }
  REALstring raw = Build("\xA9", host::kEncodingRaw);  // no characters declared
  EXPECT_EQ(cfString(raw, 0), nullptr);
  Unlock(raw);
}

TEST_F(StringsTest, BuildingWithAnEncodingIsOfferedFrom2012On) {
  // 2011.04 lies below the limit, 2012.0 is the first version that offers the call and 2015.0 a
  // later one. Each round replaces the host, and the plain builder is offered by all three.
  for (double version : {2011.04, 2012.0, 2015.0}) {
    host::Config config;
    config.version = version;
    RestartHost(config, "");
    bool offered = HostResolveEntryPoint("REALBuildStringWithEncoding") != nullptr;
    EXPECT_EQ(offered, version >= 2012.0) << version;
    EXPECT_NE(HostResolveEntryPoint("REALBuildString"), nullptr) << version;
  }
}

TEST_F(StringsTest, BadLengthsAreRefused) {
  auto build = HostApi<hostapi::REALBuildString>("REALBuildString");
  EXPECT_EQ(build("abc", -1), nullptr);
  EXPECT_TRUE(ViolationReported("REALBuildString", "negative length"));
  // A null pointer is refused when bytes are claimed, but with length 0 it is accepted below and
  // gives an empty string, not null.
  EXPECT_EQ(build(nullptr, 3), nullptr);
  EXPECT_TRUE(ViolationReported("REALBuildString", "no bytes"));
  REALstring empty = build(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(host::FindString(empty, "test")->bytes(), "");
  Unlock(empty);
}

}  // namespace
