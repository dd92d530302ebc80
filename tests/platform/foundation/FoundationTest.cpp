// The Foundation object layer: reference counts and pools, strings over Core Foundation strings,
// exceptions in flight, class methods added from outside, and NSLog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "CoreFoundation.h"
#include "Foundation.h"

namespace {

// Checks the object layer for reference counting, pools, strings, dictionaries, exceptions and
// logging, with leak checks wrapped around each test. The fixture notes the live object and misuse
// counts when it is built and compares them in TearDown, so a test must release what it allocates
// and close its pools before it ends. Class methods added to NSException are process-wide and are
// removed there too, even if a test stops early. Autoreleased objects last until their pool is
// released, so results are examined before that.
class Foundation : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(platform::LiveFoundationObjectCount(), liveBefore_);
    EXPECT_EQ(platform::LiveCFObjectCount(), cfBefore_);
    EXPECT_EQ(platform::AutoreleasePoolDepth(), 0);
    EXPECT_EQ(platform::FoundationMisuseCount(), misuseBefore_);
    platform::RemoveExceptionClassMethods();
  }
  long liveBefore_ = platform::LiveFoundationObjectCount();
  long cfBefore_ = platform::LiveCFObjectCount();
  long misuseBefore_ = platform::FoundationMisuseCount();
};

// What a call wrote to standard error.
template <class F>
std::string CaptureStandardError(F call) {
  // Text already buffered goes to the real standard error before the descriptor is swapped;
  // otherwise it would turn up in the capture.
  std::fflush(stderr);
  FILE* capture = std::tmpfile();
  int saved = dup(2);
  dup2(fileno(capture), 2);
  call();
  // The second flush must come before descriptor 2 is put back, or buffered output from the call
  // would miss the capture file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  // Duplicated descriptors share one file position, and the writes left it at the end, so it has
  // to go back to the start before reading.
  std::rewind(capture);
  for (int c; (c = std::fgetc(capture)) != EOF;) text += char(c);
  std::fclose(capture);
  return text;
}

// alloc gives the first reference and retain the second, so it takes two releases to bring the
// live count back.
TEST_F(Foundation, TheLastReleaseFreesTheObject) {
  NSObject* object = NSObject::alloc()->init();
  EXPECT_EQ(platform::LiveFoundationObjectCount(), liveBefore_ + 1);
  EXPECT_EQ(platform::LiveFoundationObjectsByClass()["NSObject"], 1);
  EXPECT_EQ(object->retain(), object);
  EXPECT_EQ(object->retainCount(), 2);
  object->release();
  object->release();
  EXPECT_EQ(platform::LiveFoundationObjectCount(), liveBefore_);
}

// Pools nest and count as live objects themselves. Releasing the outer one first drains the inner
// one and then its own contents, taking the depth from 2 straight to 0.
TEST_F(Foundation, AnOuterPoolReleasesPoolsLeftInsideIt) {
  NSAutoreleasePool* outer = NSAutoreleasePool::alloc()->init();
  NSString* s = NSString::stringWithUTF8String("autoreleased");
  ASSERT_NE(s, nullptr);
  NSAutoreleasePool* inner = NSAutoreleasePool::alloc()->init();  // never released itself
  NSObject::alloc()->autorelease();
  EXPECT_EQ(platform::AutoreleasePoolDepth(), 2);
  EXPECT_EQ(platform::LiveFoundationObjectsByClass()["NSAutoreleasePool"], 2);
  (void)inner;
  outer->release();
  EXPECT_EQ(platform::AutoreleasePoolDepth(), 0);
  EXPECT_EQ(platform::LiveFoundationObjectCount(), liveBefore_) << "string, object and both pools";

  // With no pool open, nothing will release the object later. The call is only counted, and the
  // reference from alloc is still the test's to give up.
  long orphansBefore = platform::AutoreleasedWithoutPoolCount();
  NSObject* orphan = NSObject::alloc()->autorelease();
  EXPECT_EQ(platform::AutoreleasedWithoutPoolCount(), orphansBefore + 1);
  orphan->release();
}

TEST_F(Foundation, StringsShareTheirCoreFoundationString) {
  NSAutoreleasePool* pool = NSAutoreleasePool::alloc()->init();
  CFStringRef cf = CFStringCreateWithCString(nullptr, "caf\xC3\xA9", kCFStringEncodingUTF8);
  NSString* s = NSString::stringWithCFString(cf);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->CFString(), cf);
  // One reference belongs to the test from the Create call, the other to the NSString that wraps
  // the same object.
  EXPECT_EQ(CFGetRetainCount(cf), 2);
  // Length counts UTF-16 units, not bytes: the accented e takes two bytes in UTF-8 but one unit,
  // so five bytes make a length of 4.
  EXPECT_EQ(s->length(), 4);
  EXPECT_STREQ(s->UTF8String(), "caf\xC3\xA9");
  const UniChar units[] = {'c', 'a', 'f', 0xE9};
  EXPECT_TRUE(s->isEqualToString(NSString::stringWithCharacters(units, 4)));
  EXPECT_FALSE(s->isEqualToString(NSSTR("cafe")));
  EXPECT_EQ(NSString::stringWithUTF8String("\xE9"), nullptr) << "not UTF-8";
  // Only the test's own reference goes here; the string's goes when the pool releases the string.
  // Both must go for the Core Foundation count in TearDown to match.
  CFRelease(cf);
  pool->release();

  NSString* constant = NSSTR("NSGenericException");
  // Equal literals give the same object, so constants may be compared by pointer.
  EXPECT_EQ(NSSTR("NSGenericException"), constant);
  // The release comes before the retain on purpose: an ordinary object with a single reference
  // would be gone by the next line, but a constant is not freed by it.
  constant->release();
  constant->retain();
  EXPECT_STREQ(constant->UTF8String(), "NSGenericException");
}

TEST_F(Foundation, DictionariesDescribeThemselvesOnOneLine) {
  NSAutoreleasePool* pool = NSAutoreleasePool::alloc()->init();
  // The pair with a null key is left out, so three entries give a count of 2. The description
  // keeps the remaining two in the order given.
  NSDictionary* info = NSDictionary::dictionaryWithEntries(
      {{NSSTR("file"), NSSTR("/tmp/x")}, {NSSTR("size"), NSSTR("32")}, {nullptr, NSSTR("lost")}});
  EXPECT_EQ(info->count(), 2u);
  EXPECT_EQ(info->description(), "{file = /tmp/x; size = 32;}");
  // The key is a newly made string, so it is found by content rather than by pointer, while the
  // value that comes back is the very object stored.
  EXPECT_EQ(info->objectForKey(NSString::stringWithUTF8String("size")), NSSTR("32"));
  EXPECT_EQ(info->objectForKey(NSSTR("other")), nullptr);
  pool->release();
}

// The thrown wrapper holds its own reference to the exception, so name and reason stay readable
// after the pool is gone. That reference ends with the catch block, which is why the count is 1
// inside it and 0 after it.
TEST_F(Foundation, AThrownExceptionOutlivesThePoolItWasMadeIn) {
  NSAutoreleasePool* pool = NSAutoreleasePool::alloc()->init();
  try {
    NSException::raise(NSSTR("NSGenericException"), NSString::stringWithUTF8String("why"));
  } catch (const ObjCThrown& thrown) {
    pool->release();
    NSException* e = thrown.exception();
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name()->UTF8String(), "NSGenericException");
    EXPECT_STREQ(e->reason()->UTF8String(), "why");
    EXPECT_EQ(e->userInfo(), nullptr);
    EXPECT_EQ(platform::LiveFoundationObjectsByClass()["NSException"], 1);
  }
  EXPECT_EQ(platform::LiveFoundationObjectsByClass()["NSException"], 0);

  // Any object can be thrown; only an NSException answers exception().
  NSObject* object = NSObject::alloc();
  try {
    ObjCThrown::Throw(object);
  } catch (const ObjCThrown& thrown) {
    EXPECT_EQ(thrown.object(), object);
    // One reference is from alloc and one is held by the thrown wrapper. Leaving the handler drops
    // the second, and the release below drops the first.
    EXPECT_EQ(object->retainCount(), 2) << "held while in flight";
    EXPECT_EQ(thrown.exception(), nullptr);
  }
  object->release();
}

// Hands its argument straight back, so a test can see both that the argument arrived and that the
// result was passed on.
void* AnswerWithArgument(void* argument) { return argument; }

// Follows one selector through unknown, added and removed. Sending it while unknown raises
// NSInvalidArgumentException, and the pool around that call collects the autoreleased objects it
// makes.
TEST_F(Foundation, ClassMethodsAddedFromOutsideAreAnsweredUntilRemoved) {
  const char* selector = "NewNSExceptionQOX:";
  EXPECT_FALSE(NSException::respondsToSelector(selector));
  NSAutoreleasePool* pool = NSAutoreleasePool::alloc()->init();
  try {
    NSException::sendClassMessage(selector, nullptr);
    ADD_FAILURE() << "an unknown selector must raise";
  } catch (const ObjCThrown& thrown) {
    ASSERT_NE(thrown.exception(), nullptr);
    EXPECT_STREQ(thrown.exception()->name()->UTF8String(), "NSInvalidArgumentException");
  }
  pool->release();
  platform::AddExceptionClassMethod(selector, &AnswerWithArgument);
  EXPECT_TRUE(NSException::respondsToSelector(selector));
  EXPECT_FALSE(NSException::respondsToSelector("PrepareNSExceptionQOX"));
  int token = 0;
  EXPECT_EQ(NSException::sendClassMessage(selector, &token), &token);
  platform::RemoveExceptionClassMethod(selector);
  EXPECT_FALSE(NSException::respondsToSelector(selector));
}

TEST_F(Foundation, NSLogWritesOneLineToStandardError) {
  NSAutoreleasePool* pool = NSAutoreleasePool::alloc()->init();
  NSException* e = NSException::exceptionWithName(
      NSSTR("NSGenericException"), NSSTR("no image"),
      NSDictionary::dictionaryWithEntries({{NSSTR("size"), NSSTR("32")}}));
  // The list of messages is shared by the process, so it is cleared before each count.
  platform::ClearNSLogMessages();
  std::string written = CaptureStandardError(
      [&] { NSLog("A %@: %@, Info: %@\n", e->name(), e->reason(), e->userInfo()); });
  const std::string message = "A NSGenericException: no image, Info: {size = 32;}";
  ASSERT_EQ(platform::NSLogMessages().size(), 1u);
  EXPECT_EQ(platform::NSLogMessages()[0], message);
  ASSERT_GE(written.size(), message.size() + 1);
  // Only the tail is compared, because the prefix varies from run to run. The format already ends
  // in a newline, and the recorded message drops it while the output still ends in just one.
  EXPECT_EQ(written.substr(written.size() - message.size() - 1), message + "\n");
  EXPECT_EQ(written.find('\n'), written.size() - 1) << "exactly one line: " << written;
  EXPECT_NE(written.find("["), std::string::npos) << "process and pid before the message";

  platform::ClearNSLogMessages();
  CaptureStandardError([] {
    // Covers null for both %@ and %s, a number too large for 32 bits, and a padded fraction: 2.25
    // is exact in binary, rounds to the even 2.2 and is padded to five characters, so three spaces
    // follow txt. 255 in hexadecimal is ff, and %% leaves one percent sign.
    NSLog("%@ %d %lld %s %5.1f %x%% %s", nullptr, -3, 8000000000LL, "txt", 2.25, 255u,
          static_cast<const char*>(nullptr));
  });
  ASSERT_EQ(platform::NSLogMessages().size(), 1u);
  EXPECT_EQ(platform::NSLogMessages()[0], "(null) -3 8000000000 txt   2.2 ff% (null)");
  platform::ClearNSLogMessages();
  pool->release();
}

}  // namespace
