// Fixture for plug-in picture code linked into the test: a host of the given kind, version and
// picture settings, with the plug-in's bridge pointed at it and the application kind forgotten.
// The test acts as the plug-in: pictures it makes through the bridge are its own references.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/EntryPoints.h"
#include "host/pictures/Picture.h"
#include "plugin/picture/PictureEditor.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/PluginGlobals.h"
#include "tests/support/HostTest.h"

namespace testsupport {

struct PictureHost {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  PictureHost(host::AppKind kind = host::AppKind::Desktop, double version = 2015.0,
              Settings settings = {})
      : kind(kind), version(version), settings(std::move(settings)) {}
  host::AppKind kind;
  double version;
  Settings settings;
};

inline host::Config ConfigFor(const PictureHost& picture) {
  host::Config config;
  config.kind = picture.kind;
  config.version = picture.version;
  for (const auto& setting : picture.settings) config.settings[setting.first] = setting.second;
  return config;
}

class PictureTest : public HostTest {
 protected:
  virtual PictureHost Environment() const { return PictureHost(); }
  host::Config HostConfig() const override { return ConfigFor(Environment()); }
  std::string PluginPath() const override { return ""; }

  void SetUp() override {
    HostTest::SetUp();
    PointPluginAtHost(Environment().version);
  }

  // Starts a host of another kind within the test (the first one is checked for leaks).
  void Restart(const PictureHost& picture) {
    RestartHost(ConfigFor(picture), "");
    PointPluginAtHost(picture.version);
  }

  static void PointPluginAtHost(double version) {
    ResetHostBridgeForTests();
    gResolver = &HostResolveEntryPoint;
    rbversion_rbversion = version;
    IsDesktop = false;
    IsConsole = false;
  }

  // The host's picture behind a handle the test holds.
  static host::Picture* Pic(REALpicture picture) {
    return host::FindObjectAs<host::Picture>(picture, "test");
  }

  // A picture with an alpha channel, as a script's picture of that kind; the test owns it.
  static REALpicture NewPictureWithAlpha(int32_t width, int32_t height) {
    host::Picture* picture = host::Picture::Create(width, height, true);
    return picture ? picture->handleAs<REALpicture>() : nullptr;
  }
};

}  // namespace testsupport
