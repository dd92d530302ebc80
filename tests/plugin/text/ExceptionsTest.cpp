// Host exceptions the plug-in raises, and the Cocoa frame: NSExceptions logged and handed to the
// companion component when it is there, other exceptions passed on, the pools always balanced.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Foundation.h"
#include "plugin/text/CocoaFrame.h"
#include "plugin/text/Exceptions.h"
#include "plugin/text/TextEncodings.h"
#include "tests/plugin/text/TextTesting.h"

namespace {

using texttesting::TextTest;

// Raises host exceptions by class name, and runs work inside InCocoaFrame to see what becomes of
// whatever escapes it: a fallback value for an NSException, a pass-through for anything else. The
// tests call the plug-in functions directly, then read the exceptions the host recorded, the
// captured NSLog messages and the autorelease pool depth. A small companion made of three
// functions can be installed into NSException; it counts its calls in two globals, which the test
// using them sets to zero first.
class ExceptionsTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    platform::ClearNSLogMessages();
  }
  void TearDown() override {
    // Companion methods and log messages belong to the platform layer and not to the host, so a
    // new host does not clear them. A companion left installed would be found by a test that
    // expects none.
    platform::RemoveExceptionClassMethods();
    platform::ClearNSLogMessages();
    TextTest::TearDown();
  }
};

TEST_P(ExceptionsTest, AnUnknownClassRaisesARuntimeExceptionWithTheMessage) {
  // The first class is unknown to the host and falls back to RuntimeException without losing the
  // message; the second is known and keeps its name. Both are recorded, in the order of the calls.
  RaiseException("NoSuchException", "went wrong");
  RaiseException("OutOfMemoryException", nullptr);
  ASSERT_EQ(host().raisedExceptions().size(), 2u);
  const host::RaisedException& unknown = host().raisedExceptions()[0];
  EXPECT_EQ(unknown.className, "RuntimeException");
  EXPECT_TRUE(unknown.hasMessage);
  EXPECT_EQ(unknown.message, "went wrong");
  EXPECT_EQ(unknown.messageEncoding, kTextEncodingASCII);
  EXPECT_EQ(unknown.errorNumber, 0);
  const host::RaisedException& bare = host().raisedExceptions()[1];
  EXPECT_EQ(bare.className, "OutOfMemoryException");
  EXPECT_FALSE(bare.hasMessage) << "a null message leaves Message unset";
}

TEST_P(ExceptionsTest, MissingEntryPointsSkipTheirStep) {
  host::Config config = HostConfig();
  // Without the property setters the exception is still raised, only without its message. Without
  // PluginNewInstance there is no object to raise, and the call must simply return.
  config.withheld = {"REALSetPropValueString", "REALSetPropValueInt"};
  Restart(config);
  RaiseException("RuntimeException", "quiet");
  ASSERT_EQ(host().raisedExceptions().size(), 1u);
  EXPECT_FALSE(host().raisedExceptions()[0].hasMessage);
  config.withheld = {"PluginNewInstance"};
  Restart(config);
  RaiseException("RuntimeException", "nothing to raise");
  EXPECT_TRUE(host().raisedExceptions().empty());
}

// The companion component, as tests install it into NSException.
int gPrepared = 0;
int gAskedForInstances = 0;
// The null result does not count as a failure: the frame still goes on to hand over its exception.
void* PrepareNSException(void*) {
  ++gPrepared;
  return nullptr;
}
// A constant string stands in for the dictionary, because the test only compares the pointer kept
// in instances.
void* GetInstancesDictionary(void*) {
  ++gAskedForInstances;
  return NSSTR("instances");
}
// Receives the NSException and gives the host object to raise in its place. ErrorNumber 77 marks
// the object as made here, which the test checks. The local string reference is unlocked once the
// property is set.
void* NewHostException(void* argument) {
  auto* exception = static_cast<NSException*>(argument);
  REALobject made = REALNewInstance("RuntimeException");
  REALstring message = REALBuildString(exception->reason()->UTF8String(),
                                       int32_t(exception->reason()->length()));
  REALSetPropValueString(made, "Message", message);
  REALSetPropValueInt32(made, "ErrorNumber", 77);
  REALUnlockString(message);
  return made;
}
void InstallCompanion() {
  platform::AddExceptionClassMethod("PrepareNSExceptionQOX", &PrepareNSException);
  platform::AddExceptionClassMethod("GetInstancesDictionaryQOX", &GetInstancesDictionary);
  // The colon is part of the Objective-C selector: this method takes one argument, the exception,
  // while the other two take none.
  platform::AddExceptionClassMethod("NewNSExceptionQOX:", &NewHostException);
}

// Work that autoreleases an object, then raises.
int RaiseInTheFrame() {
  // Puts an object into the frame's pool, so that the exception leaves while the pool has
  // something to release. raise does not return, so no value follows it.
  NSString::stringWithUTF8String("made inside the pool");
  NSException::raise(NSSTR("NSGenericException"), NSString::stringWithUTF8String("no image"));
}

TEST_P(ExceptionsTest, AnNSExceptionIsLoggedAndRaisesNothingWithoutTheCompanion) {
  // The first argument is the value the frame returns when the work is cut short, here -1. The
  // exception was raised without a dictionary, hence the (null) in the log.
  EXPECT_EQ(InCocoaFrame(-1, [] { return RaiseInTheFrame(); }), -1);
  ASSERT_EQ(platform::NSLogMessages().size(), 1u);
  EXPECT_EQ(platform::NSLogMessages()[0], "A NSGenericException: no image, Info: (null)");
  EXPECT_TRUE(host().raisedExceptions().empty());
  EXPECT_EQ(platform::AutoreleasePoolDepth(), 0);
  EXPECT_EQ(instances, nullptr);
}

TEST_P(ExceptionsTest, WithTheCompanionTheScriptReceivesItsException) {
  gPrepared = gAskedForInstances = 0;
  // Work that ends normally gives its own result, 5, and not the fallback 0. This call also runs
  // before the companion exists, so a first search that finds nothing must not be remembered as
  // final.
  EXPECT_EQ(InCocoaFrame(0, [] { return 5; }), 5);
  EXPECT_EQ(gAskedForInstances, 0);
  InstallCompanion();  // asked for on the next call: the checks repeat until they succeed
  EXPECT_EQ(InCocoaFrame(-1, [] {
              // The dictionary is there to appear in the log line. The return after raise is never
              // reached; it gives the lambda its int result type.
              NSException::exceptionWithName(
                  NSSTR("NSInternalInconsistencyException"), NSSTR("bad state"),
                  NSDictionary::dictionaryWithEntries({{NSSTR("step"), NSSTR("draw")}}))->raise();
              return 0;
            }),
            -1);
  EXPECT_EQ(gPrepared, 1);
  EXPECT_EQ(gAskedForInstances, 1);
  EXPECT_EQ(instances, NSSTR("instances"));
  ASSERT_EQ(platform::NSLogMessages().size(), 1u);
  EXPECT_EQ(platform::NSLogMessages()[0],
            "A NSInternalInconsistencyException: bad state, Info: {step = draw;}");
  ASSERT_EQ(host().raisedExceptions().size(), 1u);
  EXPECT_EQ(host().raisedExceptions()[0].message, "bad state");
  EXPECT_EQ(host().raisedExceptions()[0].errorNumber, 77);
  // One more call with the companion in place: both counters must stay at 1.
  InCocoaFrame(0, [] { return 0; });
  EXPECT_EQ(gPrepared, 1) << "prepared once";
  EXPECT_EQ(gAskedForInstances, 1);
  EXPECT_EQ(platform::AutoreleasePoolDepth(), 0);
}

TEST_P(ExceptionsTest, OtherExceptionsPassThroughAfterThePoolIsReleased) {
  // Starts at -1 so that work that never ran cannot pass for a pool depth of 1.
  long poolsSeen = -1;
  try {
    InCocoaFrame(0, [&] {
      NSString::stringWithUTF8String("autoreleased");
      poolsSeen = platform::AutoreleasePoolDepth();
      throw std::runtime_error("not Cocoa's");
      return 0;
    });
    ADD_FAILURE() << "the exception must pass through";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "not Cocoa's");
    EXPECT_EQ(platform::AutoreleasePoolDepth(), 0);
  }
  EXPECT_EQ(poolsSeen, 1);
  // An object thrown that is no NSException passes on too, still alive.
  try {
    InCocoaFrame(0, [] {
      ObjCThrown::Throw(NSString::stringWithUTF8String("thrown string"));
      return 0;
    });
    ADD_FAILURE() << "the thrown object must pass through";
  } catch (const ObjCThrown& thrown) {
    // A null exception() tells that the object is no NSException. The string was autoreleased in
    // the frame's pool, which is gone by now, so reading its text checks that it outlived the
    // pool.
    EXPECT_EQ(thrown.exception(), nullptr);
    EXPECT_STREQ(static_cast<NSString*>(thrown.object())->UTF8String(), "thrown string");
    EXPECT_EQ(platform::AutoreleasePoolDepth(), 0);
  }
  EXPECT_TRUE(platform::NSLogMessages().empty());
  EXPECT_TRUE(host().raisedExceptions().empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, ExceptionsTest, testing::Values(2015.0), texttesting::VersionName);

}  // namespace
