// Loading plug-in files: refusals with a one-line reason, contract slips during registration,
// a private copy per host, both class layouts.
#include <gmock/gmock.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/HostApi.h"
#include "tests/support/HostTest.h"

namespace {

using testing::HasSubstr;
using testsupport::FixturePluginPath;

// Starts with no plug-in path, so each test picks the file or main function itself and can look at
// the result of that one load.
class LoaderTest : public testsupport::HostTest {
 protected:
  std::string PluginPath() const override { return ""; }
};

TEST_F(LoaderTest, RefusesFilesThatAreNoPlugin) {
  // This file exists and can be read but is no shared library, which sets the second refusal apart
  // from the first, where nothing can be read at all.
  std::string text = testing::TempDir() + "not-a-plugin.so";
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before Load opens it.
  std::ofstream(text) << "just text\n";
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {"/nonexistent/IconPlugin.so", "cannot read plug-in file /nonexistent/IconPlugin.so"},
      {text, text + " is not a loadable plug-in"},
      {FixturePluginPath("NoPluginMain"), "has no REALPluginMain"},
  };
  // The three cases share one host, so a refusal must leave it not started and without a private
  // copy, or the next case would start from a changed state.
  for (const Case& c : cases) {
    host::LoadResult result = host().Load(c.path);
    EXPECT_FALSE(result.ok) << c.path;
    EXPECT_THAT(result.error, HasSubstr(c.reason));
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    EXPECT_FALSE(host().started());
    EXPECT_TRUE(host().privateCopyPath().empty());
  }
  // None of the three files got as far as a registration call.
  EXPECT_TRUE(host().registration().calls.empty());
  unlink(text.c_str());
}

TEST_F(LoaderTest, RefusesAClassRegisteredTwice) {
  host::LoadResult result = host().Load(FixturePluginPath("RegistersClassTwice"));
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("class Twice is registered twice"));
  const host::Registration& registration = host().registration();
  ASSERT_EQ(registration.classes.size(), 1u);
  // Both attempts are recorded although one class is kept. The refused attempt stays in the list
  // as an entry with an empty name, so calls has 2 entries where classes has 1.
  ASSERT_EQ(registration.calls.size(), 2u);
  EXPECT_EQ(registration.calls[0].name, "Twice");
  EXPECT_EQ(registration.calls[1].name, "");  // refused
  EXPECT_TRUE(ViolationReported("PluginRegisterClass", "registered twice"));
}

TEST_F(LoaderTest, ReportsReleasesOfWhatThePluginNeverHeld) {
  host::LoadResult result = host().Load(FixturePluginPath("UnlocksNeverLocked"));
  // Releasing a handle that is not held is enough to make the load itself fail.
  EXPECT_FALSE(result.ok);
  std::vector<host::Violation> violations = TakeViolations();
  // An assertion rather than an expectation, because the lines below index three entries. The
  // order is fixed too: the string first, then the two objects, where a freed object is told apart
  // from a pointer that was no object.
  ASSERT_EQ(violations.size(), 3u);
  EXPECT_EQ(violations[0].entryPoint, "REALUnlockString");
  EXPECT_THAT(violations[0].what, HasSubstr("freed string"));
  EXPECT_EQ(violations[1].entryPoint, "REALUnlockObject");
  EXPECT_THAT(violations[1].what, HasSubstr("freed object"));
  EXPECT_EQ(violations[2].entryPoint, "REALUnlockObject");
  EXPECT_THAT(violations[2].what, HasSubstr("no host object"));
}

TEST_F(LoaderTest, ReportsRecordsThatDisagreeWithThemselves) {
  EXPECT_FALSE(host().Load(FixturePluginPath("BrokenRecords")).ok);
  std::vector<std::string> reported;
  for (const host::Violation& violation : TakeViolations()) reported.push_back(violation.ToString());
  // ElementsAre fixes both the number and the order of the reports, so registration has to go on
  // after each bad record instead of stopping at the first. Offset 14 starts inside the 16 bytes
  // but leaves room for 2 only, so the check has to count the width of the value as well as where
  // it starts.
  EXPECT_THAT(reported,
              testing::ElementsAre(
                  HasSubstr("PluginRegisterClass: class CountedEmpty method count is 3 but the list is null"),
                  HasSubstr("class HalfGood property entry 1 (Outside) lies at offset 14, outside the instance data of 16 bytes"),
                  HasSubstr("class HalfGood method entry 1 has a null or runaway declaration"),
                  HasSubstr("PluginRegisterClass: is given a null class record"),
                  HasSubstr("PluginRegisterMethod: global method has a null or runaway declaration")));
  // What was sound in the records is kept.
  const host::ClassInfo* halfGood = host().registration().FindClass("HalfGood");
  ASSERT_NE(halfGood, nullptr);
  // Entries are judged one by one: entry 1 of each list was refused, and entry 0 stays with its
  // class.
  ASSERT_EQ(halfGood->methods.size(), 1u);
  EXPECT_EQ(halfGood->methods[0].declaration, "Fine");
  ASSERT_EQ(halfGood->properties.size(), 1u);
  EXPECT_EQ(halfGood->properties[0].name, "Inside");
  EXPECT_TRUE(host().registration().globals.empty());
}

// The first host to load a file maps the file itself; while that file is mapped, another host
// loads a private copy, with statics of its own, and leaves no file behind.
TEST_F(LoaderTest, EveryHostLoadsItsOwnCopyOfThePlugin) {
  // A file of the test's own, that nothing in this process has loaded.
  const std::string fresh = testing::TempDir() + "probe-" + std::to_string(getpid()) + ".so";
  {
    std::ifstream in(FixturePluginPath("Probe"), std::ios::binary);
    std::ofstream out(fresh, std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_TRUE(host().Load(fresh).ok);
  EXPECT_TRUE(host().privateCopyPath().empty()) << "a file not loaded yet needs no copy";
  {
    host::CallResult made = host().New("Probe");
    ASSERT_TRUE(made.ok) << made.error;
  }
  EXPECT_EQ(host().CallGlobal("Destroyed").value.integer(), 1);

  // Keeps the file mapped after its host has gone.
  void* held = dlopen(fresh.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(held, nullptr);
  RestartHost(host::Config(), fresh);
  const std::string copy = host().privateCopyPath();
  EXPECT_NE(copy, "");
  EXPECT_NE(copy, fresh);
  // Loaded, the copy needs no file: nothing is left for a signal to strand.
  EXPECT_NE(access(copy.c_str(), F_OK), 0) << "the copy stays on disk while loaded";
  // Fresh statics: the destructor count starts again.
  EXPECT_EQ(host().CallGlobal("Destroyed").value.integer(), 0);

  // The same file under another name is the mapped file too.
  const std::string linked = fresh + ".link.so";
  ASSERT_EQ(link(fresh.c_str(), linked.c_str()), 0);
  RestartHost(host::Config(), linked);
  EXPECT_NE(host().privateCopyPath(), "") << "a hard link of a mapped file needs a copy";
  dlclose(held);
  unlink(linked.c_str());
  unlink(fresh.c_str());
}

TEST_F(LoaderTest, ReadsTheOlderClassLayoutOnOlderHosts) {
  host::Config config;
  // A host of this version reads class records up to version 9, the layout this fixture uses.
  config.version = 2011.5;
  RestartHost(config, FixturePluginPath("OldLayout"));
  const host::ClassInfo* old = host().registration().FindClass("Old");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->version, 9u);
  EXPECT_EQ(old->words.size(), 25u);
  ASSERT_EQ(old->properties.size(), 2u);
  EXPECT_EQ(old->properties[1].name, "Count");
  EXPECT_EQ(old->properties[1].param, 4u);
  EXPECT_EQ(old->properties[1].words.size(), 10u);
  ASSERT_EQ(old->methods.size(), 1u);
  EXPECT_EQ(old->methods[0].words.size(), 4u);
  // The host fills in the offset when it registers the class, so zero would mean that it was not
  // set.
  EXPECT_NE(old->instanceDataOffset, 0u);

  // The plug-in finds its data at the offset the host wrote into word 4.
  host::Value object = host().New("Old").value;
  // The host stores 41 through the property entry and the plug-in's own method reads it back, so
  // 41 + 1 = 42 comes out only if both find the field at the same place. Flag is set in between
  // and read last, which shows that the two fields do not overlap.
  ASSERT_TRUE(host().Set(object, "Count", host::Value::Integer(41)).ok);
  ASSERT_TRUE(host().Set(object, "Flag", host::Value::Boolean(true)).ok);
  EXPECT_EQ(host().Call(object, "CountPlus", {host::Int(1)}).value.integer(), 42);
  EXPECT_TRUE(host().Get(object, "Flag").value.boolean());
}

TEST_F(LoaderTest, RefusesNewerRecordsThanTheHostReads) {
  host::Config config;
  config.version = 2011.5;
  // Restarts without a plug-in so that the load below returns its result to the test.
  RestartHost(config, "");
  host::LoadResult result = host().Load(FixturePluginPath("Probe"));
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, HasSubstr("definition version 13, which this host (reading up to version 9) cannot read"));
  // The refused record leaves no class behind.
  EXPECT_EQ(host().registration().FindClass("Probe"), nullptr);
  // Takes the reports out of the host's list unread, as the error text above is what this test is
  // about.
  TakeViolations();
}

// A plug-in linked into the test binary, as the plug-in's unit tests use the host.
REALclassDefinition gLinkedClass = {13, "Linked", nullptr, 16, 0, nullptr, nullptr, nullptr, 0,
                                    nullptr, 0, nullptr, 0, {}, {}, nullptr, 0, 0x4, nullptr,
                                    0, nullptr, 0, {}};

// Takes the resolver and looks the entry point up by name, then casts it to the type it is called
// with, since the resolver hands out untyped pointers.
void LinkedPluginMain(REALResolver resolver) {
  auto registerClass =
      reinterpret_cast<hostapi::PluginRegisterClass>(resolver("PluginRegisterClass"));
  // The record must outlive this call and be writable, because the host writes the instance data
  // offset into it. That is why it is a global and not const.
  registerClass(&gLinkedClass);
}

TEST_F(LoaderTest, StartsAPluginLinkedIntoTheProcess) {
  ASSERT_TRUE(host().Start(&LinkedPluginMain).ok);
  ASSERT_NE(host().registration().FindClass("Linked"), nullptr);
  // The offset is kept in two places, the plug-in's record and the host's class information, and
  // they must agree for both sides to reach the same data.
  EXPECT_EQ(gLinkedClass.instanceDataOffset, host().registration().FindClass("Linked")->instanceDataOffset);
  EXPECT_NE(gLinkedClass.instanceDataOffset, 0u);
  EXPECT_FALSE(host().Start(&LinkedPluginMain).ok);  // one plug-in per host
  // The record outlives the host. Without the reset, a second run in the same process would find
  // the old offset, and the check for a value other than zero would pass even if the host wrote
  // nothing.
  gLinkedClass.instanceDataOffset = 0;
}

}  // namespace
