// Fixture for the plug-in's text layer linked into the test: a host of a given version with the
// plug-in's bridge pointed at it and the Cocoa state forgotten. The test acts as the plug-in:
// strings the plug-in functions return are the test's references, adopted into Values.
#pragma once

#include <string>

#include "host/EntryPoints.h"
#include "host/Host.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/PluginGlobals.h"
#include "plugin/text/CocoaFrame.h"
#include "tests/support/HostTest.h"

namespace texttesting {

// One host older than 2012.0, the first that reads string data, and a recent one.
constexpr double kHostVersions[] = {2011.04, 2012.0, 2015.0};

class TextTest : public testsupport::HostVersionTest {
 protected:
  double Version() const { return GetParam(); }
  std::string PluginPath() const override { return ""; }
  void SetUp() override {
    HostTest::SetUp();
    PointPluginAtHost(GetParam());
  }
  void TearDown() override {
    ResetCocoaStateForTests();
    HostTest::TearDown();
    ResetHostBridgeForTests();
  }
  void Restart(const host::Config& config) {
    RestartHost(config, "");
    PointPluginAtHost(config.version.value_or(0.0));
  }
  static void PointPluginAtHost(double version) {
    ResetHostBridgeForTests();
    ResetCocoaStateForTests();
    gResolver = &HostResolveEntryPoint;
    rbversion_rbversion = version;
  }
  // A string the plug-in returned, taken over by the test (nil for null).
  static host::Value Adopt(REALstring made) {
    host::Value value;
    EXPECT_TRUE(host::Value::AdoptString(made, "test", &value));
    return value;
  }
  long Calls(const std::string& entryPoint) { return host().CallCount(entryPoint); }
};

inline std::string VersionName(const testing::TestParamInfo<double>& info) {
  return "Host" + std::to_string(static_cast<int>(info.param * 100));
}

}  // namespace texttesting
