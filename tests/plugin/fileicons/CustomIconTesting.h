// Host tests of the custom-icon methods: a scratch folder, families made as a script makes
// them, the three methods called on folderitems, and what the file's sidecar then holds.
#pragma once

#include <gtest/gtest.h>

#include "AppleEvents.h"
#include "CustomIcons.h"
#include "MemoryManager.h"
#include "ProcessManager.h"
#include "host/Host.h"
#include "platform/resources/ResourceFork.h"
#include "testkit/FamilyBuilding.h"
#include "tests/platform/appledouble/ForkFixtures.h"
#include "tests/support/HostTest.h"

namespace customicontest {

using forktest::Bytes;
using host::Value;

class CustomIconTest : public testsupport::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    platform::TakeFileNotifications();
    descriptors_ = forktest::OpenDescriptorCount();
  }
  void TearDown() override {
    platform::StopAllStandInProcesses();
    platform::FailSidecarWriteAfter(0, noErr);
    platform::FailAppleEventCallAfter(0, noErr);
    platform::FailHandleAllocationAfter(0);
    EXPECT_EQ(forktest::OpenDescriptorCount(), descriptors_) << "file descriptors leaked";
    HostTest::TearDown();
  }


 public:
  // A family holding the given members (type, bytes); nil when it cannot be made.
  Value Family(std::initializer_list<std::pair<OSType, Bytes>> members) {
    Value family = testsupport::NewFamily(host());
    for (const auto& member : members)
      EXPECT_EQ(testsupport::PutMember(testsupport::FamilyHandle(host(), family), member.first,
                                       member.second),
                noErr);
    return family;
  }
  Bytes FamilyBytes(const Value& family) {
    Handle h = testsupport::FamilyHandle(host(), family);
    return Bytes(*h, *h + GetHandleSize(h));
  }

  int32_t Add(const std::string& path, const Value& family, bool compat) {
    Value item = host().NewFolderItem(path);
    host::CallResult r = host().Call(item, "AddCustomIconQOX", {family, Value::Boolean(compat)});
    EXPECT_TRUE(r.ok) << r.error;
    return r.value.integer();
  }
  int32_t Remove(const std::string& path) { return CallOn(path, "RemoveCustomIconFromFileQOX"); }
  int32_t FinderUpdate(const std::string& path) { return CallOn(path, "FinderUpdateQOX"); }
  int32_t CallOn(const std::string& path, const char* method) {
    Value item = host().NewFolderItem(path);
    host::CallResult r = host().Call(item, method);
    EXPECT_TRUE(r.ok) << r.error;
    return r.value.integer();
  }

  // The fork of the file's sidecar, parsed; false when there is none or it does not parse.
  bool ForkOf(const std::string& name, platform::resources::ResourceFork* fork) {
    const Bytes raw = forktest::RawEntry(forktest::ReadBytes(dir_.SidecarOf(name)), 2);
    return platform::resources::ParseResourceFork(raw.data(), raw.size(), fork);
  }
  size_t ForkLength(const std::string& name) {
    return forktest::RawEntry(forktest::ReadBytes(dir_.SidecarOf(name)), 2).size();
  }
  FInfo InfoOf(const std::string& name) {
    FInfo info{};
    const FSSpec spec = dir_.Spec(name);
    EXPECT_EQ(FSpGetFInfo(&spec, &info), noErr);
    return info;
  }
  void SetInfo(const std::string& name, const FInfo& info) {
    const FSSpec spec = dir_.Spec(name);
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
  }

  forktest::ForkFolder dir_;

 private:
  long descriptors_ = 0;
};

// (type, id, name) of every resource of a fork, in order.
inline std::vector<std::string> Listing(const platform::resources::ResourceFork& fork) {
  std::vector<std::string> out;
  for (const auto& r : fork.resources)
    out.push_back(testsupport::TypeName(r.type) + " " + std::to_string(r.id) +
                  (r.named ? " " + r.name : ""));
  return out;
}

}  // namespace customicontest
