// The registration report, and iconqox describe as a script author runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Describe.h"
#include "tests/support/HostTest.h"
#include "tests/support/ToolRun.h"

namespace {

using testing::HasSubstr;
using testsupport::FixturePluginPath;
using testsupport::RunIconqox;
using testsupport::ToolRun;

class DescribeTest : public testsupport::HostTest {
 protected:
  // The expected lines below describe this fixture plug-in, so a change to what Probe registers
  // has to be matched here.
  std::string PluginPath() const override { return FixturePluginPath("Probe"); }
};

TEST_F(DescribeTest, ReportsClassesModulesGlobalsAndOrder) {
  std::string report = host::DescribeRegistration(host().registration());
  // Each entry is searched for separately. The newline at its end pins the end of the line, but
  // neither its place in the report nor its neighbours are checked; order is checked further down.
  for (const char* line : {
           "definition      version 13\n",
           "class Probe\n",
           "  record          definition version 13, 29 words\n",
           "  instance data   16 bytes at offset 16\n",
           "  destructor      yes\n",
           "    Count Integer offset 0   flags 0x6     host reads and writes the field\n",
           "    Flag  Boolean offset 4   flags 0x6     host reads and writes the field\n",
           "    flags 0x4       Value as integer  [assignable]\n",
           "class extension folderitem\n",
           "module ProbeExtensionModule\n",
           "    flags 0x14      Doubled(extends ref as folderitem, n as integer) as integer\n",
           "global methods\n",
           "    flags 0x4       Add3(a as integer, b as integer, c as integer = 10) as integer\n",
       }) {
    EXPECT_THAT(report, HasSubstr(line));
  }
  // The calls in the order received.
  size_t version = report.find("RegisterPluginVersion         13");
  size_t probe = report.find("PluginRegisterClass           Probe");
  size_t extension = report.find("PluginRegisterClassExtension  folderitem");
  size_t lastGlobal = report.find("PluginRegisterMethod          LastDestroyedCount");
  ASSERT_NE(version, std::string::npos) << report;
  EXPECT_LT(version, probe);
  EXPECT_LT(probe, extension);
  // This one has to be an ASSERT: npos is the largest size_t, so a missing last call would satisfy
  // the comparison below. A missing class or extension already fails one of the comparisons, as it
  // would have to be less than a real position.
  ASSERT_NE(lastGlobal, std::string::npos) << report;
  EXPECT_LT(extension, lastGlobal);
}

// Neither a fixed two decimals ("2015.00") nor the shortest form ("2015") would do: a whole
// version keeps one decimal and 2013.04 keeps its zero.
TEST(VersionText, PrintsVersionsAsHostsNameThem) {
  EXPECT_EQ(host::VersionText(2015.0), "2015.0");
  EXPECT_EQ(host::VersionText(2013.04), "2013.04");
  EXPECT_EQ(host::VersionText(std::nullopt), "none");
}

TEST(IconqoxDescribe, PrintsTheReportForTheGivenHost) {
  ToolRun run = RunIconqox({"describe", "--host-version", "2013.04", "--kind", "console",
                           "--plugin", FixturePluginPath("Probe")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("host            version 2013.04, console application\n"));
  EXPECT_THAT(run.out, HasSubstr("class Probe\n"));
  // The report goes to standard output alone, so a successful run leaves the error stream empty.
  EXPECT_TRUE(run.err.empty()) << run.err;
}

// Status 2 stands for a command line that cannot be used, status 1 for a usable one whose plug-in
// cannot be read, lacks its entry point or registers something wrong.
TEST(IconqoxDescribe, FailsWithOneLineReasons) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string reason;
  } cases[] = {
      {{"describe", "--plugin", FixturePluginPath("Probe")}, 2, "--host-version is required"},
      {{"describe", "--host-version", "soon"}, 2, "--host-version wants a number"},
      {{"describe", "--host-version", "2015", "--kind", "phone"}, 2,
       "--kind wants desktop, console or web"},
      {{"describe", "--host-version", "2015", "--plugin", "/nonexistent.so"}, 1,
       "cannot read plug-in file /nonexistent.so"},
      {{"describe", "--host-version", "2015", "--plugin", FixturePluginPath("NoPluginMain")}, 1,
       "has no REALPluginMain"},
      {{"describe", "--host-version", "2015", "--plugin", FixturePluginPath("RegistersClassTwice")},
       1, "registered twice"},
      {{"transmogrify"}, 2, "unknown command \"transmogrify\""},
  };
  for (const Case& c : cases) {
    // Names the arguments in each failure message, as the checks below do not say which case they
    // belong to.
    SCOPED_TRACE(testing::PrintToString(c.args));
    ToolRun run = RunIconqox(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_THAT(run.err, HasSubstr(c.reason));
    EXPECT_EQ(run.errLines(), 1) << run.err;
    // A failed run prints no partial report, even where the plug-in got as far as registering a
    // class.
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

}  // namespace
