// The class records the host keeps are the plug-in's static records, so that every function
// finds its instance data through the offset the host wrote there. Runs the entry sequence of
// the linked-in plug-in against the host.
#include <gtest/gtest.h>

#include "host/Host.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/registration/DefinitionTables.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/KeptAllocations.h"
#include "tests/support/HostTest.h"

namespace {

class StaticRecord : public testsupport::HostVersionTest {
 protected:
  std::string PluginPath() const override { return ""; }

  void SetUp() override {
    RestoreDefinitionTablesForTests();
    ResetHostBridgeForTests();
    HostTest::SetUp();
    host::LoadResult started = host().Start(&REALPluginMain);
    ASSERT_TRUE(started.ok) << started.error;
  }
  // The linked-in tables go back to their loaded state for the next test.
  void TearDown() override {
    HostTest::TearDown();
    RestoreDefinitionTablesForTests();
    ReleaseKeptAllocations();
    ResetHostBridgeForTests();
  }
};

TEST_P(StaticRecord, FunctionsFindTheirDataThroughTheOffsetTheHostWrote) {
  const host::ClassInfo* family = host().registration().FindClass("IconFamilyQOX");
  const host::ClassInfo* icon = host().registration().FindClass("IconQOX");
  ASSERT_NE(family, nullptr);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(family->record, &IconFamilyClass);
  EXPECT_EQ(icon->record, &IconClass);
  EXPECT_NE(family->instanceDataOffset, 0u);
  EXPECT_NE(family->instanceDataOffset, icon->instanceDataOffset);
  EXPECT_EQ(IconFamilyClass.instanceDataOffset, family->instanceDataOffset);
  EXPECT_EQ(IconClass.instanceDataOffset, icon->instanceDataOffset);

  host::CallResult made = host().CallGlobal("NewIconFamilyQOX");
  ASSERT_TRUE(made.ok) << made.error;
  ASSERT_FALSE(made.value.isNil());
  IconFamilyClassData* data = FamilyInstance(made.value.objectHandle());
  host::CallResult handle = host().Get(made.value, "Handle");
  ASSERT_TRUE(handle.ok) << handle.error;
  EXPECT_NE(handle.value.integer(), 0);
  EXPECT_EQ(handle.value.integer(), static_cast<int32_t>(reinterpret_cast<intptr_t>(data->handle)));
}

// 2011.0 gets the older layout copied over the static record, 2015.0 the record as it is.
INSTANTIATE_TEST_SUITE_P(HostVersions, StaticRecord, ::testing::Values(2011.0, 2015.0));

}  // namespace
