// Host tests run once per kind of application: the test parameter is the host's kind, on top
// of whatever configuration the base fixture gives. Instantiate with
//   INSTANTIATE_TEST_SUITE_P(Hosts, MyTest, testsupport::DesktopAndConsole(),
//                            testsupport::ApplicationKindName);
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/Host.h"
#include "tests/support/HostTest.h"

namespace testsupport {

template <class Base = HostTest>
class ApplicationKindTest : public Base, public ::testing::WithParamInterface<host::AppKind> {
 protected:
  host::Config HostConfig() const override {
    host::Config config = Base::HostConfig();
    config.kind = this->GetParam();
    return config;
  }
};

// The two picture stores: bitmap contexts on the desktop, gd images in console applications.
inline auto DesktopAndConsole() {
  return ::testing::Values(host::AppKind::Desktop, host::AppKind::Console);
}

inline std::string ApplicationKindName(const ::testing::TestParamInfo<host::AppKind>& info) {
  switch (info.param) {
    case host::AppKind::Desktop: return "Desktop";
    case host::AppKind::Console: return "Console";
    case host::AppKind::Web: return "Web";
  }
  return "Unknown";
}

}  // namespace testsupport
