// Making an empty icon family and releasing it, through the host.
#include <gtest/gtest.h>

#include <ostream>

#include "MemoryManager.h"
#include "host/Host.h"
#include "tests/support/HostTest.h"

namespace {

using host::Value;

// Each helper checks that its host call went through, so a nil or zero value seen in a test is the
// plugin's answer and not the trace of a failed call.
class IconFamilyObject : public testsupport::HostTest {
 protected:
  Value NewFamily() {
    host::CallResult made = host().CallGlobal("NewIconFamilyQOX");
    EXPECT_TRUE(made.ok) << made.error;
    return made.value;
  }
  Handle HandleOf(const Value& family) {
    host::CallResult got = host().Get(family, "Handle");
    EXPECT_TRUE(got.ok) << got.error;
    // A property value of 0 becomes nullptr, which is what the Close tests compare against.
    return reinterpret_cast<Handle>(static_cast<intptr_t>(got.value.integer()));
  }
  Value Property(const Value& family, const char* name) {
    host::CallResult got = host().Get(family, name);
    EXPECT_TRUE(got.ok) << got.error;
    return got.value;
  }
  void Close(const Value& family) {
    host::CallResult closed = host().Call(family, "Close");
    EXPECT_TRUE(closed.ok) << closed.error;
  }
};

TEST_F(IconFamilyObject, NewFamilyHoldsAnEmptyOwnedHandle) {
  Value family = NewFamily();
  ASSERT_FALSE(family.isNil());
  EXPECT_EQ(family.TypeName(), "IconFamilyQOX");
  Handle h = HandleOf(family);
  ASSERT_TRUE(platform::IsLiveHandle(h));
  // An empty family is a live handle of size zero, not a nil handle. Methods that need a handle
  // can therefore work on a new object at once.
  EXPECT_EQ(GetHandleSize(h), 0);
  EXPECT_TRUE(Property(family, "Valid").boolean());
  EXPECT_TRUE(Property(family, "Release").boolean());
  EXPECT_EQ(Property(family, "LastError").integer(), 0);
  EXPECT_FALSE(Property(family, "Dither").boolean());
}

TEST_F(IconFamilyObject, CloseDisposesOnceAndKeepsTheOtherFields) {
  // Later counts are compared with this one rather than with zero, so handles that were live
  // before the test do not matter.
  const long handlesBefore = platform::LiveHandleCount();
  Value family = NewFamily();
  Handle h = HandleOf(family);
  // Both values differ from what a new object has, 0 and false, so a Close that reset the fields
  // would be noticed.
  ASSERT_TRUE(host().Set(family, "LastError", Value::Integer(-5)).ok);
  ASSERT_TRUE(host().Set(family, "Dither", Value::Boolean(true)).ok);

  Close(family);
  EXPECT_EQ(HandleOf(family), nullptr);
  EXPECT_FALSE(platform::IsLiveHandle(h));
  EXPECT_EQ(platform::LiveHandleCount(), handlesBefore);
  EXPECT_TRUE(Property(family, "Valid").boolean());
  EXPECT_TRUE(Property(family, "Release").boolean());
  EXPECT_EQ(Property(family, "LastError").integer(), -5);
  EXPECT_TRUE(Property(family, "Dither").boolean());

  // The first Close set Handle to nil, and that is what keeps the second from disposing the same
  // block again.
  Close(family);  // nothing left to release
  EXPECT_EQ(HandleOf(family), nullptr);
  EXPECT_EQ(platform::LiveHandleCount(), handlesBefore);
}

TEST_F(IconFamilyObject, CloseWithoutReleaseForgetsTheHandle) {
  Value family = NewFamily();
  Handle h = HandleOf(family);
  // Release says whether the object owns its handle. With false, Close sets the property to nil
  // but leaves the block alone.
  ASSERT_TRUE(host().Set(family, "Release", Value::Boolean(false)).ok);
  Close(family);
  EXPECT_EQ(HandleOf(family), nullptr);
  EXPECT_TRUE(platform::IsLiveHandle(h)) << "a handle the object does not own must survive";
  // Ownership has passed to the test, which must dispose the handle or leave it behind.
  DisposeHandle(h);
}

TEST_F(IconFamilyObject, DestructorRunsOnTheLastReference) {
  const long handlesBefore = platform::LiveHandleCount();
  Value family = NewFamily();
  Handle h = HandleOf(family);
  // Copying a Value adds a reference to the same object and does not make a second family.
  Value second = family;
  // Assigning an empty Value drops one reference. The destructor must wait until second lets go as
  // well.
  family = Value();
  EXPECT_TRUE(platform::IsLiveHandle(h)) << "another reference still holds the object";
  second = Value();
  EXPECT_FALSE(platform::IsLiveHandle(h));
  EXPECT_EQ(platform::LiveHandleCount(), handlesBefore);
}

TEST_F(IconFamilyObject, DestructorLeavesAnUnownedHandle) {
  Value family = NewFamily();
  Handle h = HandleOf(family);
  ASSERT_TRUE(host().Set(family, "Release", Value::Boolean(false)).ok);
  // No Close here: the destructor runs straight away and has to respect Release just as Close
  // does.
  family = Value();
  EXPECT_TRUE(platform::IsLiveHandle(h));
  DisposeHandle(h);
}

TEST_F(IconFamilyObject, NoMemoryForTheHandleGivesNil) {
  platform::FailHandleAllocationAfter(1);
  Value family = NewFamily();
  // Switched off before the checks. NewFamily uses EXPECT and not ASSERT, so this line is reached
  // even if the call went wrong.
  platform::FailHandleAllocationAfter(0);
  EXPECT_TRUE(family.isNil());
  // The object must not outlive the failure either: a nil answer with an instance still held by
  // the host would be a leak.
  EXPECT_EQ(host::LiveObjectCount(), 0);
}

// No instance from the host: nil, and the handle made for it is disposed (the fixture checks
// that no handle is left).
struct NoInstanceCase {
  // Also becomes part of the gtest name, where letters, digits and underscores are allowed but
  // spaces are not.
  const char* name;
  bool withhold;  // else the host's call fails
};

// gtest finds this by argument lookup and shows the name on failure. Without it the struct would
// be printed as raw bytes.
void PrintTo(const NoInstanceCase& c, std::ostream* os) { *os << c.name; }

class IconFamilyWithoutInstance : public testsupport::HostTestWithParam<NoInstanceCase> {
 protected:
  // Chosen through the host's configuration, so the case is in force from the start and the test
  // body is the same for both.
  host::Config HostConfig() const override {
    host::Config config;
    if (GetParam().withhold) {
      // The plugin cannot obtain the function at all, whereas in the other branch it obtains it
      // and the call fails.
      config.withheld.insert("PluginNewInstance");
    } else {
      config.failures.push_back({"PluginNewInstance", 1, false});
    }
    return config;
  }
};

TEST_P(IconFamilyWithoutInstance, GivesNilAndKeepsNothing) {
  const long handlesBefore = platform::LiveHandleCount();
  host::CallResult made = host().CallGlobal("NewIconFamilyQOX");
  // The call must succeed even so: having no instance is answered with nil, not with an error to
  // the script.
  ASSERT_TRUE(made.ok) << made.error;
  EXPECT_TRUE(made.value.isNil());
  EXPECT_EQ(platform::LiveHandleCount(), handlesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    HostAnswers, IconFamilyWithoutInstance,
    ::testing::Values(NoInstanceCase{"Withheld", true}, NoInstanceCase{"Failing", false}),
    [](const ::testing::TestParamInfo<NoInstanceCase>& info) { return info.param.name; });

}  // namespace
