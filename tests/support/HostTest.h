// The fixture of every test that goes through the host stand-in: starts a host of a given
// version and kind, loads the plug-in, and at the end fails the test if anything leaked
// (objects, strings, string data, handles and every other registered leak counter) or if the
// plug-in broke the host contract.
//
// Override HostConfig() and PluginPath() to choose the host and the plug-in file; an empty
// path starts the host without loading anything (for tests that call Start() themselves).
// Values must not outlive the test body (keep none in fixture members), or they count as
// leaked.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"

namespace testsupport {

class HostTest : public ::testing::Test {
 protected:
  virtual host::Config HostConfig() const;
  virtual std::string PluginPath() const;

  void SetUp() override;
  void TearDown() override;

  host::Host& host() { return *host_; }

  // Ends the current host (with the leak and violation checks) and starts a new one.
  void RestartHost(const host::Config& config, const std::string& pluginPath);

  // Takes the violations recorded so far out of the list, for tests that provoke them.
  std::vector<host::Violation> TakeViolations() { return host_->TakeViolations(); }
  // True when one of the violations so far names entryPoint and contains text; consumes all.
  bool ViolationReported(const std::string& entryPoint, const std::string& text);

 private:
  void StartHost(const host::Config& config, const std::string& pluginPath);
  void EndHost();

  std::unique_ptr<host::Host> host_;
  std::vector<long> startCounters_;
  long startStringData_ = 0;
};

template <class Param>
class HostTestWithParam : public HostTest, public ::testing::WithParamInterface<Param> {};

// A test run on each host version it is instantiated with.
class HostVersionTest : public HostTestWithParam<double> {
 protected:
  host::Config HostConfig() const override {
    host::Config config;
    config.version = GetParam();
    return config;
  }
};

// Paths of the built fixture plug-ins.
std::string FixturePluginPath(const std::string& name);

}  // namespace testsupport
