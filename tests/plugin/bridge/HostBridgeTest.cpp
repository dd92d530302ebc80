/*
 * Checks how the bridge finds the host's functions by name and what its calls give when one is
 * missing. CountingResolver answers from gOffered and tallies each request in gLookups, so a test
 * can tell a kept function from a new lookup. The bridge's state is global, so the fixture resets
 * it before and after each test and installs the resolver after the reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "plugin/bridge/HostBridge.h"

namespace {

// A resolver that offers the entry points a test puts in it and counts every lookup.
std::map<std::string, void*> gOffered;
std::map<std::string, int> gLookups;

void* CountingResolver(const char* name) {
  // Counted before the search, so failed lookups show up in the tally too.
  ++gLookups[name];
  auto found = gOffered.find(name);
  return found == gOffered.end() ? nullptr : found->second;
}

int gLocks = 0;
extern "C" void CountLock(REALobject) { ++gLocks; }
extern "C" REALstring BuildNothing(const void*, int32_t) {
  // Static, so the address handed back stays valid after the return.
  static REALstringStruct made;
  return &made;
}
extern "C" double Version() { return 2013.04; }

class HostBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    gOffered.clear();
    gLookups.clear();
    gLocks = 0;
    ResetHostBridgeForTests();
    gResolver = CountingResolver;
  }
  void TearDown() override { ResetHostBridgeForTests(); }
};

TEST_F(HostBridge, MissingEntryPointsGiveTheEmptyResultAndAreAskedForAgain) {
  EXPECT_EQ(REALBuildString("ab", 2), nullptr);
  EXPECT_EQ(REALBuildString("ab", 2), nullptr);
  EXPECT_EQ(gLookups["REALBuildString"], 2);
  EXPECT_EQ(REALMemoryBlockGetSize(nullptr), 0);
  EXPECT_FALSE(REALGetPropValueInt32(nullptr, "Width", nullptr));
  REALLockObject(nullptr);  // nothing to call, nothing happens

  gOffered["REALBuildString"] = reinterpret_cast<void*>(BuildNothing);
  EXPECT_NE(REALBuildString("ab", 2), nullptr);
  // Two misses and the lookup that succeeded.
  EXPECT_EQ(gLookups["REALBuildString"], 3);
}

TEST_F(HostBridge, FoundEntryPointsAreKeptUntilReset) {
  gOffered["REALLockObject"] = reinterpret_cast<void*>(CountLock);
  REALLockObject(nullptr);
  REALLockObject(nullptr);
  EXPECT_EQ(gLocks, 2);
  EXPECT_EQ(gLookups["REALLockObject"], 1);

  ResetHostBridgeForTests();
  gResolver = CountingResolver;
  // With nothing on offer, a call that still raised gLocks would have used the function kept from
  // before the reset.
  gOffered.clear();
  REALLockObject(nullptr);
  EXPECT_EQ(gLocks, 2) << "a reset must forget the previous host's function";
  EXPECT_EQ(gLookups["REALLockObject"], 2);
}

TEST_F(HostBridge, VersionIsAskedEachTimeAndZeroWithoutTheEntryPoint) {
  EXPECT_EQ(REALGetRBVersion(), 0.0);
  gOffered["REALGetRBVersion"] = reinterpret_cast<void*>(Version);
  EXPECT_EQ(REALGetRBVersion(), 2013.04);
  EXPECT_EQ(REALGetRBVersion(), 2013.04);
  // One miss and two hits: unlike REALLockObject, this function is looked up again even after it
  // was found.
  EXPECT_EQ(gLookups["REALGetRBVersion"], 3);
}

TEST_F(HostBridge, NoResolverNoCall) {
  gResolver = nullptr;
  EXPECT_EQ(REALNewInstance("IconFamilyQOX"), nullptr);
  EXPECT_EQ(REALGetRBVersion(), 0.0);
  EXPECT_TRUE(gLookups.empty());
}

}  // namespace
