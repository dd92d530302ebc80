// C++ exceptions that cross from one of our libraries into another, each of which may carry its
// own copy of the C++ runtime: the Probe fixture throws std::runtime_error for the host's
// dispatcher to catch by its base class, and catches the host's std::bad_alloc the same way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/HostTest.h"

namespace {

using host::CallResult;
using host::Value;
using testing::HasSubstr;

class RuntimeBoundaryTest : public testsupport::HostTest {
 protected:
  std::string PluginPath() const override { return testsupport::FixturePluginPath("Probe"); }

  Value NewProbe() {
    CallResult made = host().New("Probe", {host::Int(0)});
    EXPECT_TRUE(made.ok) << made.error;
    return made.value;
  }
};

TEST_F(RuntimeBoundaryTest, ThePluginsExceptionReachesTheHostsHandlerForStdException) {
  Value probe = NewProbe();
  for (int round = 0; round < 2; ++round) {  // and the runtime is sound for the next one
    CallResult result = host().Call(probe, "ThrowRuntimeError", {host::Str("out of paper")});
    EXPECT_FALSE(result.ok);
    EXPECT_THAT(result.error, HasSubstr("threw out of paper"));
  }
  EXPECT_EQ(host().Call(probe, "Sum", {host::Int(2), host::Int(3)}).value.integer(), 5);
}

TEST_F(RuntimeBoundaryTest, TheHostsOutOfMemoryIsCaughtInThePluginAsStdException) {
  Value probe = NewProbe();
  host().InjectFailure("REALBuildStringWithEncoding", 1, /*throwsOutOfMemory=*/true);
  CallResult result = host().Call(probe, "CatchHostFailure");
  ASSERT_TRUE(result.ok) << result.error;
  // The catch clause made its own string: the host's next call succeeds.
  EXPECT_EQ(result.value.bytes(), "caught std::bad_alloc");
}

}  // namespace
