// Host strings built from bytes on every host version: declared encodings, UTF-16 and UTF-32 as
// UTF-8, characters beyond U+FFFF on older hosts, the stack and heap buffers, running out of
// memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/text/TextBuffers.h"
#include "plugin/text/TextEncodings.h"
#include "plugin/text/UnicodeString.h"
#include "tests/plugin/text/TextTesting.h"

namespace {

using host::Value;
using texttesting::TextTest;

// Builds host strings from bytes, a length and an encoding through REALBuildUnicodeString, then
// checks the bytes and the encoding the host ends up with. Results are adopted into Values, which
// take over the returned reference. On a host that does not read string data the plug-in converts
// UTF-32 itself, using a text buffer, so some checks depend on HostReadsStringData() and on the
// count of buffer allocations. Failures are injected into that buffer or into host entry points to
// follow the out-of-memory paths.
class UnicodeStringTest : public TextTest {
 protected:
  // Adds up the calls to the host's string functions. Comparing the sum before and after shows
  // whether the host was asked at all.
  long HostStringCalls() {
    long calls = 0;
    for (const char* name : {"REALBuildString", "REALBuildStringWithEncoding",
                             "REALSetStringEncoding", "REALConvertString", "REALUnlockString"}) {
      calls += Calls(name);
    }
    return calls;
  }
  // Copies the units as they lie in memory, four bytes each in the machine's byte order, so zero
  // bytes are part of the result.
  static std::string Utf32(std::u32string text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4);
  }
  static std::string Repeat(const std::string& unit, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += unit;
    return text;
  }
};

TEST_P(UnicodeStringTest, NullBytesAndImpossibleLengthsGiveNullWithoutAskingTheHost) {
  long before = HostStringCalls();
  EXPECT_EQ(REALBuildUnicodeString(nullptr, 3, kTextEncodingUTF8), nullptr);
  EXPECT_EQ(REALBuildUnicodeString("abc", 0, kTextEncodingUTF8), nullptr);
  EXPECT_EQ(REALBuildUnicodeString("abc", -1, kTextEncodingUTF8), nullptr);
  // One more than the largest int32_t, 2147483647. It has to be refused before any byte is read,
  // as the text itself has only three.
  EXPECT_EQ(REALBuildUnicodeString("abc", 0x80000000LL, kTextEncodingUTF8), nullptr);
  EXPECT_EQ(HostStringCalls(), before);
}

TEST_P(UnicodeStringTest, StringsComeBackDeclaredAsTheirBytesAllow) {
  // MacRoman, Windows Latin 1 and raw bytes are declared ASCII when no byte is above 0x7F; a
  // single high byte keeps the encoding asked for. UTF-8 is passed on without a check, even the
  // invalid FF. UTF-16 and UTF-32 arrive as UTF-8, so U+1F600 becomes F0 9F 98 80.
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t encoding;
    std::string expectedBytes;
    uint32_t expectedEncoding;
  } cases[] = {
      {"plain MacRoman", "abc", kTextEncodingMacRoman, "abc", kTextEncodingASCII},
      {"MacRoman with a high byte", "ab\xA9", kTextEncodingMacRoman, "ab\xA9", kTextEncodingMacRoman},
      {"plain Windows Latin 1", "abc", kTextEncodingWindowsLatin1, "abc", kTextEncodingASCII},
      {"plain raw bytes", "ab", kTextEncodingRaw, "ab", kTextEncodingASCII},
      {"raw bytes with a high byte", "\x80\xFF", kTextEncodingRaw, "\x80\xFF", kTextEncodingRaw},
      {"UTF-8 unchecked", "\xFF", kTextEncodingUTF8, "\xFF", kTextEncodingUTF8},
      {"UTF-16", std::string("a\0\xE9\0", 4), kTextEncodingUTF16, "a\xC3\xA9", kTextEncodingUTF8},
      {"UTF-32", Utf32(U"a\u00E9\U0001F600"), kTextEncodingUTF32, "a\xC3\xA9\xF0\x9F\x98\x80",
       kTextEncodingUTF8},
  };
  for (const Case& c : cases) {
    Value made = Adopt(REALBuildUnicodeString(c.bytes.data(), int64_t(c.bytes.size()), c.encoding));
    ASSERT_FALSE(made.isNil()) << c.name;
    EXPECT_EQ(made.bytes(), c.expectedBytes) << c.name;
    EXPECT_EQ(made.encoding(), c.expectedEncoding) << c.name;
  }
  if (!HostReadsStringData()) {
    // The plug-in makes the UTF-16 itself: leftover bytes are ignored, and three bytes hold no
    // UTF-32 unit at all, which gives the conversion of an empty string.
    Value leftover = Adopt(REALBuildUnicodeString("a\0\0\0b", 5, kTextEncodingUTF32));
    // Five bytes hold one whole unit, 61 00 00 00; the fifth byte, the b, is dropped.
    EXPECT_EQ(leftover.bytes(), "a");
    Value empty = Adopt(REALBuildUnicodeString("abc", 3, kTextEncodingUTF32));
    // An empty result is a real string and not nil, unlike the null returned for a length of 0.
    ASSERT_FALSE(empty.isNil());
    EXPECT_EQ(empty.bytes(), "");
  }
}

TEST_P(UnicodeStringTest, CharactersBeyondTheBasicPlaneSurviveOnEveryHost) {
  // 199 units fill 796 bytes, the longest text on the stack; 200 units take the heap.
  const std::string smiley = "\xF0\x9F\x98\x80";
  // Each character here needs a surrogate pair in UTF-16, so four bytes of input take four bytes
  // of output: 199 characters make 796 bytes and 200 make 800, one on either side of the limit.
  for (size_t units : {size_t(199), size_t(200)}) {
    std::string text = Utf32(std::u32string(units, U'\U0001F600'));
    // The allocation count keeps running, so only the difference belongs to this call.
    long buffersBefore = TextBufferAllocationCount();
    Value made = Adopt(REALBuildUnicodeString(text.data(), int64_t(text.size()), kTextEncodingUTF32));
    ASSERT_FALSE(made.isNil()) << text.size() << " bytes";
    EXPECT_EQ(made.bytes(), Repeat(smiley, units)) << text.size() << " bytes";
    long heapBuffers = TextBufferAllocationCount() - buffersBefore;
    bool heapExpected = !HostReadsStringData() && text.size() >= 800;
    EXPECT_EQ(heapBuffers, heapExpected ? 1 : 0) << text.size() << " bytes";
  }
  // Values that are no character come out as the replacement character.
  std::string bad = Utf32(std::u32string{U'a', char32_t(0xD800), char32_t(0x110000)});
  // D800 is half a surrogate pair and 110000 lies just past the last code point. Where the plug-in
  // converts, each becomes U+FFFD, the bytes EF BF BD. On other hosts the outcome is left open,
  // and adopting it only takes over the reference.
  Value replaced = Adopt(REALBuildUnicodeString(bad.data(), int64_t(bad.size()), kTextEncodingUTF32));
  if (!HostReadsStringData()) {
    ASSERT_FALSE(replaced.isNil());
    EXPECT_EQ(replaced.bytes(), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  }
}

// Only older hosts have the plug-in convert UTF-32 itself.
class UnicodeStringOnOlderHostTest : public UnicodeStringTest {};

// 200 units need the heap buffer, whose allocation is made to fail, and the call gives null. With
// the failure set again, 199 units still succeed because they stay on the stack.
TEST_P(UnicodeStringOnOlderHostTest, AHeapBufferThatCannotBeHadGivesNull) {  std::string text = Utf32(std::u32string(200, U'x'));
  FailTextBufferAllocationAfter(1);
  EXPECT_EQ(REALBuildUnicodeString(text.data(), int64_t(text.size()), kTextEncodingUTF32), nullptr);
  FailTextBufferAllocationAfter(1);
  std::string shorter = Utf32(std::u32string(199, U'x'));
  Value made = Adopt(REALBuildUnicodeString(shorter.data(), int64_t(shorter.size()), kTextEncodingUTF32));
  // Set back to 0 because the stack path did not use up the failure, which could otherwise strike
  // a later text.
  FailTextBufferAllocationAfter(0);
  EXPECT_EQ(made.bytes(), std::string(199, 'x')) << "the stack buffer needs no allocation";
  // A missing buffer gives null quietly, whereas running out of memory inside the host raises an
  // exception.
  EXPECT_TRUE(host().raisedExceptions().empty());
}

TEST_P(UnicodeStringTest, RunningOutOfMemoryInTheHostRaisesOutOfMemoryException) {
  // The encoding decides which host function is reached: MacRoman text is built and then given its
  // encoding, while UTF-16 and UTF-32 go through REALConvertString. The last case is long enough
  // for the heap buffer on the older host.
  struct Case {
    const char* failing;
    std::string bytes;
    uint32_t encoding;
  } cases[] = {
      {"REALBuildString", "abc", kTextEncodingMacRoman},
      {"REALSetStringEncoding", "abc", kTextEncodingMacRoman},
      {"REALConvertString", std::string("a\0", 2), kTextEncodingUTF16},
      {"REALConvertString", Utf32(std::u32string(200, U'x')), kTextEncodingUTF32},
  };
  for (const Case& c : cases) {
    // The cases share one host, so earlier exceptions must go before exactly one can be expected.
    host().ClearRaisedExceptions();
    // Only the next call of the named function fails. In the first case REALBuildString is needed
    // again for the exception's message, and that second call must succeed.
    host().InjectFailure(c.failing, 1, /*throwsOutOfMemory=*/true);
    EXPECT_EQ(REALBuildUnicodeString(c.bytes.data(), int64_t(c.bytes.size()), c.encoding), nullptr)
        << c.failing;
    ASSERT_EQ(host().raisedExceptions().size(), 1u) << c.failing;
    const host::RaisedException& raised = host().raisedExceptions()[0];
    EXPECT_EQ(raised.className, "OutOfMemoryException");
    EXPECT_EQ(raised.message, "Failed to allocate memory for a string.");
    EXPECT_EQ(raised.messageEncoding, kTextEncodingASCII);
    EXPECT_EQ(raised.errorNumber, 0);
  }
  // Out of memory again while the message is built: the exception goes without a message.
  host().ClearRaisedExceptions();
  // The first failure hits the text and the second hits the message built for the exception, which
  // is then raised bare.
  host().InjectFailure("REALBuildString", 1, true);
  host().InjectFailure("REALBuildString", 2, true);
  EXPECT_EQ(REALBuildUnicodeString("abc", 3, kTextEncodingMacRoman), nullptr);
  ASSERT_EQ(host().raisedExceptions().size(), 1u);
  EXPECT_FALSE(host().raisedExceptions()[0].hasMessage);
}

// Deriving from UnicodeStringTest brings its helpers but does not run its tests again, as gtest
// registers tests by suite.
INSTANTIATE_TEST_SUITE_P(Older, UnicodeStringOnOlderHostTest, testing::Values(2011.04),
                         texttesting::VersionName);
INSTANTIATE_TEST_SUITE_P(Versions, UnicodeStringTest, testing::ValuesIn(texttesting::kHostVersions),
                         texttesting::VersionName);

}  // namespace
