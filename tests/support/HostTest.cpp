/*
 * Runs each test between a snapshot of the leak counters and a comparison with it. StartHost takes
 * the snapshot, creates the host and loads the plug-in; EndHost reports violations, live objects,
 * string data and changed counters, then destroys the host. RestartHost goes through both, so each
 * host is judged on its own.
 */
#include "tests/support/HostTest.h"

#include "tests/support/LeakCounters.h"

namespace testsupport {

host::Config HostTest::HostConfig() const { return host::Config(); }

std::string HostTest::PluginPath() const { return ICON_PLUGIN_PATH; }

void HostTest::SetUp() { StartHost(HostConfig(), PluginPath()); }

void HostTest::TearDown() { EndHost(); }

void HostTest::RestartHost(const host::Config& config, const std::string& pluginPath) {
  EndHost();
  StartHost(config, pluginPath);
}

bool HostTest::ViolationReported(const std::string& entryPoint, const std::string& text) {
  bool found = false;
  // No early exit is needed: TakeViolations has already emptied the host's list.
  for (const host::Violation& violation : host_->TakeViolations()) {
    if (violation.entryPoint == entryPoint && violation.what.find(text) != std::string::npos) {
      found = true;
    }
  }
  return found;
}

void HostTest::StartHost(const host::Config& config, const std::string& pluginPath) {
  // Read before the host exists, so whatever its creation or the plug-in adds is measured.
  startCounters_ = ReadLeakCounters();
  host_.reset(new host::Host(config));
  if (!pluginPath.empty()) {
    host::LoadResult loaded = host_->Load(pluginPath);
    ASSERT_TRUE(loaded.ok) << loaded.error;
  }
}

void HostTest::EndHost() {
  // Nothing to check when no host was started. The failures below are non-fatal, so one run
  // reports every kind of leak.
  if (!host_) return;
  for (const host::Violation& violation : host_->violations()) {
    ADD_FAILURE() << "host contract violation: " << violation.ToString();
  }
  for (const auto& entry : host::LiveObjectsByClass()) {
    ADD_FAILURE() << "leaked " << entry.second << " " << entry.first << " object(s)";
  }
  if (host_->LiveStringDataCount() != 0) {
    ADD_FAILURE() << "leaked " << host_->LiveStringDataCount()
                  << " string data record(s) (PluginGetStringData without PluginDisposeStringData)";
  }
  for (const std::string& difference : CompareLeakCounters(startCounters_)) {
    ADD_FAILURE() << "leak counter changed: " << difference;
  }
  host_.reset();
}

std::string FixturePluginPath(const std::string& name) {
  return std::string(ICON_FIXTURE_DIR) + "/" + name + ".so";
}

}  // namespace testsupport
