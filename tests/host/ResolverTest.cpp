// The resolver: configuration per host, withheld and unknown names, injected failures, the
// application kind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "tests/support/HostApi.h"
#include "tests/support/HostTest.h"

namespace {

using testsupport::HostApi;

class ResolverTest : public testsupport::HostTest {
 protected:
  std::string PluginPath() const override { return ""; }
};

TEST_F(ResolverTest, AnswersEveryEntryPointOfTheContract) {
  const char* const names[] = {
      "REALGetRBVersion", "RegisterPluginVersion", "PluginRegisterClass",
      "PluginRegisterClassExtension", "PluginRegisterModule", "PluginRegisterMethod",
      "PluginNewInstance", "pluginObjectType", "REALLockObject", "REALUnlockObject",
      "REALLockString", "REALUnlockString", "REALBuildString", "REALBuildStringWithEncoding",
      "REALGetStringEncoding", "REALSetStringEncoding", "REALConvertString",
      "PluginGetStringData", "PluginDisposeStringData", "StringGetCString",
      "REALLoadGlobalMethod", "REALLoadObjectMethod", "REALGetStringCFString",
      "REALGetPropValueInt", "REALSetPropValueInt", "REALGetPropValueBool",
      "REALSetPropValueString", "RuntimeRaiseException", "REALFSSpecFromFolderItem",
      "REALFSRefFromFolderItem", "newMemoryBlock", "memoryBlockGetPtr", "memoryBlockGetSize"};
  for (const char* name : names) EXPECT_NE(HostResolveEntryPoint(name), nullptr) << name;
  // An unknown name gives null, and the lookup is recorded all the same, as the last entry of the
  // list.
  EXPECT_EQ(HostResolveEntryPoint("REALNoSuchEntryPoint"), nullptr);
  EXPECT_EQ(host().lookups().back(), "REALNoSuchEntryPoint");
}

TEST_F(ResolverTest, AnswersThePictureEntryPointsOfTheContract) {
  for (const char* name :
       {"newPicture", "REALBuildPictureFromBuffer", "REALLockPictureDescription",
        "lockPictureDescription", "unlockPictureDescription", "REALPictureClearCache",
        "pluginPictureGraphicsGetter", "REALGetPictureMask", "RuntimeGraphicsDrawPicture"}) {
    EXPECT_NE(HostResolveEntryPoint(name), nullptr) << name;
  }
}

TEST_F(ResolverTest, WithheldNamesAndAMissingVersionGiveNull) {
  host::Config config;
  // A host without a version does not offer the call that asks for it, so a plug-in sees a null
  // entry point and not some made-up number.
  config.version.reset();
  config.withheld = {"REALBuildString"};
  RestartHost(config, "");
  EXPECT_EQ(HostResolveEntryPoint("REALGetRBVersion"), nullptr);
  EXPECT_EQ(HostResolveEntryPoint("REALBuildString"), nullptr);
  EXPECT_NE(HostResolveEntryPoint("REALGetStringEncoding"), nullptr);
  // Changes the running host: the withheld name is answered from the next lookup on, without a
  // restart.
  host().Offer("REALBuildString");
  EXPECT_NE(HostResolveEntryPoint("REALBuildString"), nullptr);

  // A fresh configuration also drops the withheld name, so the second host differs from the
  // default in its version alone.
  config = host::Config();
  config.version = 2013.04;
  RestartHost(config, "");
  // Exact comparison is fine here, as the same double is passed through without arithmetic.
  EXPECT_EQ(HostApi<hostapi::REALGetRBVersion>("REALGetRBVersion")(), 2013.04);
}

TEST_F(ResolverTest, OnlyOneHostIsActiveAtATime) {
  // The fixture's host is already active, so the constructor throws. The next line shows that the
  // failed attempt did not take its place.
  EXPECT_THROW(host::Host second, std::logic_error);
  EXPECT_EQ(host::Host::Current(), &host());
}

// A plain TEST without the fixture, as the fixture would start a host.
TEST(ResolverWithoutHost, AnswersNothing) {
  // Stops the test if an earlier one left its host active, since the lookup below would then prove
  // nothing.
  ASSERT_EQ(host::Host::Current(), nullptr);
  EXPECT_EQ(HostResolveEntryPoint("REALBuildString"), nullptr);
}

TEST_F(ResolverTest, InjectedFailuresHitTheNthCallFromNow) {
  auto build = HostApi<hostapi::REALBuildString>("REALBuildString");
  auto unlock = HostApi<hostapi::REALUnlockString>("REALUnlockString");
  unlock(build("a", 1));
  // Counting starts here, so the call made before does not matter: of the next three calls, "a" is
  // the first and succeeds, "b" is the second and fails, and "c" succeeds again.
  host().InjectFailure("REALBuildString", 2);
  REALstring first = build("a", 1);
  REALstring second = build("b", 1);
  REALstring third = build("c", 1);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  unlock(first);
  unlock(third);
  // One call before the injection and three after it make 4, so the call that failed is counted
  // too.
  EXPECT_EQ(host().CallCount("REALBuildString"), 4);

  host().InjectFailure("newMemoryBlock", 1, /*throwsOutOfMemory=*/true);
  auto newBlock = HostApi<hostapi::newMemoryBlock>("newMemoryBlock");
  EXPECT_THROW(newBlock(8), std::bad_alloc);
}

TEST_F(ResolverTest, FailuresFromTheConfigurationCountFromTheStart) {
  host::Config config;
  // The fields are the entry point, the number of the call and whether it throws. As the failure
  // is in place before the host starts, it hits the first call ever made, and the second one
  // works.
  config.failures = {{"PluginNewInstance", 1, false}};
  RestartHost(config, "");
  auto newInstance = HostApi<hostapi::PluginNewInstance>("PluginNewInstance");
  EXPECT_EQ(newInstance("RuntimeException"), nullptr);
  REALobject made = newInstance("RuntimeException");
  EXPECT_NE(made, nullptr);
  HostApi<hostapi::REALUnlockObject>("REALUnlockObject")(made);
}

// Pairs a kind of host with the one application class name that it should answer.
struct KindCase {
  host::AppKind kind;
  const char* answered;
};

class ApplicationKindTest : public testsupport::HostTestWithParam<KindCase> {
 protected:
  // The kind has to be in the configuration the host starts with, so it is handed over here and
  // not set in the test body.
  host::Config HostConfig() const override {
    host::Config config;
    config.kind = GetParam().kind;
    return config;
  }
  std::string PluginPath() const override { return ""; }
};

TEST_P(ApplicationKindTest, OnlyTheHostsApplicationClassIsAnswered) {
  auto objectType = HostApi<hostapi::pluginObjectType>("pluginObjectType");
  // All three names are tried on each kind of host. A Console host must answer
  // "ConsoleApplication" and give null for the other two.
  for (const char* name : {"Application", "ConsoleApplication", "WebApplication"}) {
    // The conversion to std::string compares the text. Comparing the two char pointers would
    // compare addresses.
    bool expected = std::string(name) == GetParam().answered;
    EXPECT_EQ(objectType(name) != nullptr, expected) << name;
  }
  // Classes that have nothing to do with the application are answered on each of the three kinds.
  EXPECT_NE(objectType("FolderItem"), nullptr);
  EXPECT_EQ(objectType("NoSuchClass"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ApplicationKindTest,
                         testing::Values(KindCase{host::AppKind::Desktop, "Application"},
                                         KindCase{host::AppKind::Console, "ConsoleApplication"},
                                         KindCase{host::AppKind::Web, "WebApplication"}));

}  // namespace
