// What the plug-in hands to hosts of every version, as the host received it. The plug-in under
// test is the loaded shared library; the tables linked into this test are its static tables as
// loaded, the independent account of what each record must hold.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/core/Words.h"
#include "plugin/registration/DefinitionTables.h"
#include "tests/support/HostTest.h"

namespace {

using host::ClassInfo;
using host::MethodInfo;
using host::ModuleInfo;

// One row of the version table at the end of the suite: what the host reports, and the three
// consequences the plug-in must draw from it. The consequences are written out by hand and not
// computed, so a wrong threshold in the plug-in cannot hide in the test.
struct HostVersionCase {
  std::optional<double> version;  // none: the host does not tell its version
  int32_t definitionVersion;
  bool modules;                   // extension and globals as modules
  bool consoleBits;               // table-only console bits become the host's
};

// Used as the test name suffix, where Google Test accepts only letters, digits and underscores, so
// the decimal point is replaced. std::to_string writes six decimals: 2010.028 becomes 2010_028000,
// which keeps it distinct from 2010_029000.
std::string Name(const HostVersionCase& c) {
  if (!c.version) return "none";
  std::string text = std::to_string(*c.version);
  for (char& ch : text) {
    if (ch == '.') ch = '_';
  }
  return text;
}

// Google Test finds this by argument-dependent lookup and uses it in failure messages; without it
// the parameter would be printed as raw bytes.
void PrintTo(const HostVersionCase& c, std::ostream* os) { *os << "host version " << Name(c); }

// What a table flag word reaches the host as.
uint32_t Received(uint32_t tableFlags, const HostVersionCase& c) {
  // Matches whole words, not bits, which is enough because the icon tables use each table-only bit
  // by itself. A combined word such as 0x40004 would fall through to the default and be expected
  // unchanged, so a table that starts to combine them needs a new case here.
  switch (tableFlags) {
    case 0x40000: return c.consoleBits ? 0x4 : 0x0;
    case 0x100000: return 0x0;
    default: return tableFlags;
  }
}

// Table flag words, in table order.
std::vector<uint32_t> IconTableFlags() {
  // The first three methods carry 0x100000, which reaches a host as 0 at every version; the other
  // eleven are plain 0x4.
  std::vector<uint32_t> flags(14, 0x4);
  flags[0] = flags[1] = flags[2] = 0x100000;
  return flags;
}
std::vector<uint32_t> IconFamilyTableFlags() {
  // Most of these methods carry the console bit, so hosts below 2010.029 receive them with flags
  // 0. Method 5 and the last five are 0x4 everywhere.
  std::vector<uint32_t> flags(31, 0x40000);
  flags[5] = 0x4;
  for (int i = 26; i <= 30; ++i) flags[i] = 0x4;
  return flags;
}
std::vector<uint32_t> FolderItemTableFlags() {
  // Entries 2 to 4 are the three methods that return a picture. These expectations apply to the
  // class extension; in module form the flags are checked separately.
  std::vector<uint32_t> flags(11, 0x4);
  flags[2] = flags[3] = flags[4] = 0x40000;
  return flags;
}

// Shared by both forms of registration: global methods keep their declarations whether they arrive
// one by one or inside a module.
const char* const kGlobalDeclarations[] = {
    "NewIconFamilyQOXFromScrap as IconFamilyQOX",
    "NewIconFamilyQOX as IconFamilyQOX",
    "CompositeIconsQOX(ForeGround as IconQOX, BackGround as IconQOX) as IconQOX",
};

// The declarations as a class extension carries them, with the object implied by the class. Index
// for index they match the module forms below.
const char* const kFolderItemDeclarations[] = {
    "OpenAsIconFamilyQOX as IconFamilyQOX",
    "OpenAsIconsFamilyQOX as IconFamilyQOX",
    "IconQOX(width as integer, WindowsFlags as integer=0) as picture",
    "IconMaskQOX(width as integer, WindowsFlags as integer=0) as picture",
    "IconImageQOX(width as integer, WindowsFlags as integer=0) as picture",
    "DrawIconQOX(g as Graphics,x as integer,y as integer)",
    "DrawWideIconQOX(g as Graphics,x as integer,y as integer,width as integer)",
    "DrawWideIconQOX(g as Graphics,x as integer,y as integer,width as integer, WindowsIconIndex "
    "as integer)",
    "RemoveCustomIconFromFileQOX as integer",
    "AddCustomIconQOX(icon as IconFamilyQOX, Compat as boolean) as integer",
    "FinderUpdateQOX as integer",
};

// The same methods once they stand in a module and must name their object.
// "RemoveCustomIconFromFileQOX as integer" has no parameter list and gains one, while
// "DrawIconQOX(g as Graphics,..." gets the object put in front of its parameters.
const char* const kModuleDeclarations[] = {
    "OpenAsIconFamilyQOX(extends ref as folderitem) as IconFamilyQOX",
    "OpenAsIconsFamilyQOX(extends ref as folderitem) as IconFamilyQOX",
    "IconQOX(extends ref as folderitem, width as integer, WindowsFlags as integer=0) as picture",
    "IconMaskQOX(extends ref as folderitem, width as integer, WindowsFlags as integer=0) as "
    "picture",
    "IconImageQOX(extends ref as folderitem, width as integer, WindowsFlags as integer=0) as "
    "picture",
    "DrawIconQOX(extends ref as folderitem, g as Graphics,x as integer,y as integer)",
    "DrawWideIconQOX(extends ref as folderitem, g as Graphics,x as integer,y as integer,width as "
    "integer)",
    "DrawWideIconQOX(extends ref as folderitem, g as Graphics,x as integer,y as integer,width as "
    "integer, WindowsIconIndex as integer)",
    "RemoveCustomIconFromFileQOX(extends ref as folderitem) as integer",
    "AddCustomIconQOX(extends ref as folderitem, icon as IconFamilyQOX, Compat as boolean) as "
    "integer",
    "FinderUpdateQOX(extends ref as folderitem) as integer",
};

// Runs each test below once per version row. The host is built from HostConfig, and the tests then
// look at what it recorded while the plug-in registered itself.
class RegistrationByHostVersion : public testsupport::HostTestWithParam<HostVersionCase> {
 protected:
  host::Config HostConfig() const override {
    host::Config config;
    // An empty optional is passed on as it is and stands for a host that cannot tell its version,
    // which differs from one that reports 0.
    config.version = GetParam().version;
    return config;
  }
  const host::Registration& registration() { return host().registration(); }

  void ExpectMethodFlags(const std::vector<MethodInfo>& methods,
                         const std::vector<uint32_t>& tableFlags, const std::string& what) {
    // Guards the indexing below. An ASSERT in a helper leaves only the helper, so the calling test
    // carries on and reports its other findings.
    ASSERT_EQ(methods.size(), tableFlags.size()) << what;
    for (size_t i = 0; i < methods.size(); ++i) {
      EXPECT_EQ(methods[i].flags, Received(tableFlags[i], GetParam()))
          << what << " method " << i << " \"" << methods[i].declaration << "\"";
    }
  }

  // The class record the plug-in handed over, read from the plug-in's memory at the layout
  // this host version calls for: 25 words with 10-word properties and 4-word methods for
  // definition version 9; 29, 12 and 6 words from version 10 on. Each entry is compared with
  // the plug-in's static table and with what the host decoded, so that a layout fault in the
  // plug-in or in the decoder fails; no list is left where the tables have none.
  void ExpectLayout(const ClassInfo& info, const REALproperty* properties, uint32_t propertyCount,
                    const REALmethodDefinition* methods, uint32_t methodCount) {
    const bool v9 = GetParam().definitionVersion == 9;
    // In bytes this is a record of 100 or 116, properties of 40 or 48 and methods of 16 or 24. The
    // record size limits how far the plug-in's memory is read: taking 29 words of a version 9
    // record would run past its end.
    const size_t recordWords = v9 ? 25 : 29, propertyWords = v9 ? 10 : 12, methodWords = v9 ? 4 : 6;
    const auto* record = static_cast<const uint32_t*>(info.record);
    ASSERT_NE(record, nullptr) << info.name;
    // A copy, because word 4 is cleared below for the comparison and the plug-in's own record must
    // keep the offset the host stored there.
    std::vector<uint32_t> handed(record, record + recordWords);
    EXPECT_EQ(handed[0], static_cast<uint32_t>(GetParam().definitionVersion)) << info.name;
    EXPECT_EQ(handed[4], info.instanceDataOffset) << info.name;  // the one word the host writes
    // The host's snapshot has 0 in this word, since it was taken before the offset was filled in.
    // With the word cleared, the remaining words must be just what was handed over.
    handed[4] = 0;
    EXPECT_EQ(info.words, handed) << info.name;
    EXPECT_EQ(handed[8], propertyCount) << info.name;
    EXPECT_EQ(handed[10], methodCount) << info.name;
    EXPECT_EQ(handed[20], 0x4u) << info.name;
    EXPECT_EQ(info.version, handed[0]) << info.name;
    EXPECT_EQ(info.classFlags, handed[20]) << info.name;
    // No superclass, constructor, events, constants or shared members; no property list
    // without properties.
    for (size_t i = 2; i < recordWords; ++i) {
      // Words 1, 3, 4, 6 and 8 to 10 may hold values, and so may 7 when there are properties and
      // 20, the class flags. From version 10 on the range from 11 upwards also takes in words 25
      // to 28, which the older record does not have.
      const bool zero = i == 2 || i == 5 || (i == 7 && propertyCount == 0) || (i >= 11 && i != 20);
      if (!zero) continue;
      EXPECT_EQ(handed[i], 0u) << info.name << " word " << i;
    }

    ASSERT_EQ(info.properties.size(), propertyCount) << info.name;
    // Null for a class without properties. That is harmless, as the count is then 0 and the loop
    // does not run.
    const auto* propertyList = static_cast<const uint32_t*>(host::WordPointer(handed[7]));
    for (uint32_t i = 0; i < propertyCount; ++i) {
      // The stride depends on the layout: property 2 starts at word 20 for version 9 and at word
      // 24 later. If the plug-in and the host disagreed on it, the first entry would still look
      // right and the second would not.
      const uint32_t* entry = propertyList + i * propertyWords;
      const REALproperty& table = properties[i];
      const host::PropertyInfo& decoded = info.properties[i];
      SCOPED_TRACE(info.name + " property " + std::to_string(i));
      EXPECT_EQ(decoded.words, std::vector<uint32_t>(entry, entry + propertyWords));
      EXPECT_EQ(decoded.name, table.name);
      EXPECT_EQ(decoded.type, table.type);
      EXPECT_EQ(entry[0], 0u);  // no group
      EXPECT_EQ(entry[3], Received(table.flags, GetParam()));
      EXPECT_EQ(entry[4], host::PointerWord(table.getter));
      EXPECT_EQ(entry[5], host::PointerWord(table.setter));
      EXPECT_EQ(entry[6], table.param);
      // Words 7 to 9 in the older layout, 7 to 11 in the newer one.
      for (size_t k = 7; k < propertyWords; ++k) EXPECT_EQ(entry[k], 0u) << "word " << k;
    }

    ASSERT_EQ(info.methods.size(), methodCount) << info.name;
    const auto* methodList = static_cast<const uint32_t*>(host::WordPointer(handed[9]));
    for (uint32_t i = 0; i < methodCount; ++i) {
      const uint32_t* entry = methodList + i * methodWords;
      const REALmethodDefinition& table = methods[i];
      const MethodInfo& decoded = info.methods[i];
      SCOPED_TRACE(info.name + " method " + std::to_string(i));
      EXPECT_EQ(decoded.words, std::vector<uint32_t>(entry, entry + methodWords));
      // Compares text, not addresses: the table linked into the test and the one in the loaded
      // plug-in each have their own copy of the strings.
      EXPECT_EQ(decoded.declaration, table.declaration);
      // The plug-in is loaded as a separate library, so its functions lie at other addresses than
      // those linked here. What can be compared is whether a function is present at all.
      EXPECT_EQ(entry[0] != 0, table.function != nullptr);
      EXPECT_EQ(entry[1] != 0, table.setterFunction != nullptr);
      EXPECT_EQ(entry[3], Received(table.flags, GetParam()));
      // A version 9 entry ends after the flags. Reading word 4 there would land on the function
      // word of the next method, or past the list for the last one.
      if (!v9) {
        EXPECT_EQ(entry[4], table.attributeCount);
        EXPECT_EQ(entry[5], host::PointerWord(table.attributes));
      }
    }
  }
};

// The plug-in announces the layout it is going to use, and this has to agree with the first word
// of the records it hands over, which ExpectLayout checks against the same number.
TEST_P(RegistrationByHostVersion, DefinitionVersion) {
  ASSERT_TRUE(registration().pluginVersion.has_value());
  EXPECT_EQ(*registration().pluginVersion, GetParam().definitionVersion);
}

TEST_P(RegistrationByHostVersion, Classes) {
  const ClassInfo* icon = registration().FindClass("IconQOX");
  const ClassInfo* family = registration().FindClass("IconFamilyQOX");
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(family, nullptr);
  // The properties are stored in these blocks: the highest offsets listed below are 12 for IconQOX
  // and 16 for IconFamilyQOX, so both fit.
  EXPECT_EQ(icon->dataSize, 16u);
  EXPECT_EQ(family->dataSize, 32u);
  EXPECT_NE(icon->destructor, nullptr);
  EXPECT_NE(family->destructor, nullptr);
  EXPECT_EQ(icon->constructor, nullptr);
  // Checks the raw words against the tables linked into the test. The literal lists that follow
  // are a second account, so an unwanted change to a table is caught even when plug-in and test
  // share it.
  ExpectLayout(*icon, IconProperties, kIconPropertyCount, IconMethods, kIconMethodCount);
  ExpectLayout(*family, IconFamilyProperties, kIconFamilyPropertyCount, IconFamilyMethods,
               kIconFamilyMethodCount);

  struct ExpectedProperty {
    const char* name;
    const char* type;
    uint32_t offset;
  };
  // In table order, which is not offset order: Release at 12 comes before LastError at 8.
  const ExpectedProperty iconProperties[] = {
      {"Handle", "Integer", 0}, {"Valid", "Boolean", 4}, {"Release", "Boolean", 12},
      {"LastError", "Integer", 8}};
  const ExpectedProperty familyProperties[] = {{"Handle", "Integer", 4},
                                               {"Valid", "Boolean", 8},
                                               {"LastError", "Integer", 12},
                                               {"Release", "Boolean", 16},
                                               {"Dither", "Boolean", 0}};
  // The ASSERT on the count returns from this lambda alone, so a mismatch in one class still lets
  // the other be checked.
  auto expectProperties = [](const ClassInfo& info, const ExpectedProperty* expected,
                             size_t count) {
    ASSERT_EQ(info.properties.size(), count) << info.name;
    for (size_t i = 0; i < count; ++i) {
      const host::PropertyInfo& p = info.properties[i];
      EXPECT_EQ(p.name, expected[i].name) << info.name << " property " << i;
      EXPECT_EQ(p.type, expected[i].type) << p.name;
      // The parameter word of these properties is the byte offset of the value in the instance
      // data, which the host reads and writes directly.
      EXPECT_EQ(p.param, expected[i].offset) << p.name;
      EXPECT_EQ(p.flags, 0x6u) << p.name;
      EXPECT_TRUE(p.hostReads() && p.hostWrites()) << p.name;
    }
  };
  expectProperties(*icon, iconProperties, 4);
  expectProperties(*family, familyProperties, 5);

  ExpectMethodFlags(icon->methods, IconTableFlags(), "IconQOX");
  ExpectMethodFlags(family->methods, IconFamilyTableFlags(), "IconFamilyQOX");
  for (size_t i = 0; i < family->methods.size(); ++i) {
    // Methods 6 to 25 and the last two can be assigned to, 22 of the 31. Both directions are
    // checked: a setter where none belongs fails just as a missing one does.
    const bool assignable = (i >= 6 && i <= 25) || i == 29 || i == 30;
    EXPECT_EQ(family->methods[i].setter != nullptr, assignable) << "IconFamilyQOX method " << i;
    EXPECT_NE(family->methods[i].function, nullptr);
  }
  EXPECT_EQ(family->methods[27].declaration, "Close");
  // Close and the destructor are the same function. Both addresses come from the loaded plug-in,
  // so here they can be compared directly.
  EXPECT_EQ(family->methods[27].function, family->destructor);
  EXPECT_EQ(family->methods[8].declaration, "Huge1BitMask as picture");
  EXPECT_EQ(family->methods[30].declaration, "DataMemory as Memoryblock");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // full text has already been compared with the table in ExpectLayout.
  EXPECT_EQ(icon->methods[13].declaration.rfind("RectInIcon(rectx as integer,", 0), 0u);
}

// The same methods reach a host in one of two forms: as two modules, or as a class extension plus
// separately registered globals. Each branch also checks that nothing arrived in the other form,
// since a host given both would see the methods twice.
TEST_P(RegistrationByHostVersion, FolderItemExtensionAndGlobalMethods) {
  const HostVersionCase& c = GetParam();
  std::vector<std::string> order;
  for (const host::RegistrationCall& call : registration().calls) {
    // The version announcement is left out, so its place among the calls is not pinned here; the
    // order of everything else is.
    if (call.entryPoint != "RegisterPluginVersion") order.push_back(call.entryPoint + " " + call.name);
  }
  // The two classes come first in both forms.
  std::vector<std::string> expectedOrder = {"PluginRegisterClass IconQOX",
                                            "PluginRegisterClass IconFamilyQOX"};

  if (c.modules) {
    EXPECT_TRUE(registration().extensions.empty());
    EXPECT_TRUE(registration().globals.empty());
    const ModuleInfo* extension = registration().FindModule("folderitemIconExtensionQOX");
    const ModuleInfo* globals = registration().FindModule("IconGlobalsQOX");
    ASSERT_NE(extension, nullptr);
    ASSERT_NE(globals, nullptr);
    for (const ModuleInfo* module : {extension, globals}) {
      // Modules carry the definition version in the record just as classes do. From word 4 on a
      // module record is expected to be all zero: these modules have methods and nothing else.
      EXPECT_EQ(module->version, static_cast<uint32_t>(c.definitionVersion)) << module->name;
      for (size_t i = 4; i < module->words.size(); ++i) {
        EXPECT_EQ(module->words[i], 0u) << module->name << " word " << i;
      }
    }
    ASSERT_EQ(extension->methods.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
      const MethodInfo& method = extension->methods[i];
      EXPECT_EQ(method.declaration, kModuleDeclarations[i]);
      // The 0x4 that both table words turn into at these versions, plus 0x10, which methods carry
      // in a module. Entries 2 to 4 start from 0x40000 and the others from 0x4, yet all arrive as
      // 0x14.
      EXPECT_EQ(method.flags, 0x14u) << method.declaration;
      EXPECT_NE(method.function, nullptr);
      // None of these methods is assignable, so their declarations show the object parameter but
      // no "assigns value".
      EXPECT_EQ(method.setter, nullptr);
    }
    ASSERT_EQ(globals->methods.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(globals->methods[i].declaration, kGlobalDeclarations[i]);
      EXPECT_EQ(globals->methods[i].flags, 0x14u);
    }
    expectedOrder.push_back("PluginRegisterModule folderitemIconExtensionQOX");
    expectedOrder.push_back("PluginRegisterModule IconGlobalsQOX");
  } else {
    EXPECT_TRUE(registration().modules.empty());
    // Must stop when the list is empty, because front() on an empty vector is undefined.
    ASSERT_EQ(registration().extensions.size(), 1u);
    const ClassInfo& extension = registration().extensions.front();
    EXPECT_EQ(extension.name, "folderitem");
    // An extension adds methods to a class the host already has, so it brings no instance data and
    // no properties.
    EXPECT_EQ(extension.dataSize, 0u);
    EXPECT_TRUE(extension.properties.empty());
    ExpectLayout(extension, nullptr, 0, folderitemMethods, kFolderItemMethodCount);
    ExpectMethodFlags(extension.methods, FolderItemTableFlags(), "folderitem");
    for (size_t i = 0; i < extension.methods.size(); ++i) {
      EXPECT_EQ(extension.methods[i].declaration, kFolderItemDeclarations[i]);
    }
    ASSERT_EQ(registration().globals.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(registration().globals[i].declaration, kGlobalDeclarations[i]);
      EXPECT_EQ(registration().globals[i].flags, 0x4u);
      // The six words handed over: no setter, no attribute list.
      const std::vector<uint32_t>& words = registration().globals[i].words;
      // Global methods are handed over one at a time with all six words, even to a version 9 host,
      // whose class records use four-word entries. That is why words 4 and 5 can be read here at
      // any version.
      EXPECT_EQ(words[1], host::PointerWord(globalMethods[i].setterFunction));
      EXPECT_EQ(words[4], globalMethods[i].attributeCount);
      EXPECT_EQ(words[5], host::PointerWord(globalMethods[i].attributes));
    }
    expectedOrder.push_back("PluginRegisterClassExtension folderitem");
    // The host logs the bare name taken from the declaration, without parameters or return type.
    for (const char* name : {"NewIconFamilyQOXFromScrap", "NewIconFamilyQOX", "CompositeIconsQOX"}) {
      expectedOrder.push_back(std::string("PluginRegisterMethod ") + name);
    }
  }
  // One comparison of the whole sequence, so a missing, extra, repeated or misplaced call fails.
  EXPECT_EQ(order, expectedOrder);
}

// The rows sit on both sides of each change: console bits between 2010.028 and 2010.029,
// definition version 10 from 2012.0, 11 together with modules from 2013.0, 12 at 2013.03 and 13 at
// 2013.04. The last row has an upper limit in view: at 3000.0 the definition version stays 13
// while extension and globals are registered separately again, which pairs the 29-word record with
// the older form of registration.
INSTANTIATE_TEST_SUITE_P(
    HostVersions, RegistrationByHostVersion,
    ::testing::Values(HostVersionCase{std::nullopt, 9, false, false},
                      HostVersionCase{2010.028, 9, false, false},
                      HostVersionCase{2010.029, 9, false, true},
                      HostVersionCase{2011.999, 9, false, true},
                      HostVersionCase{2012.0, 10, false, true},
                      HostVersionCase{2012.5, 10, false, true},
                      HostVersionCase{2013.0, 11, true, true},
                      HostVersionCase{2013.03, 12, true, true},
                      HostVersionCase{2013.04, 13, true, true},
                      HostVersionCase{2015.0, 13, true, true},
                      HostVersionCase{3000.0, 13, false, true}),
    [](const ::testing::TestParamInfo<HostVersionCase>& info) { return Name(info.param); });

}  // namespace

namespace {

// A host that withholds one entry point: what that entry point would have registered is
// missing, and everything after it still arrives.
struct WithheldCase {
  // The entry point that is missing from the host; it also serves as the test name, which works
  // because it is a plain identifier.
  const char* entryPoint;
  double version;
  // How many registrations of each kind are still expected to arrive.
  size_t classes, extensions, modules, globals;
  // Empty when the announcement itself is what cannot be made.
  std::optional<int32_t> pluginVersion;
  int lookupsOfWithheld;  // each use asks again
};

std::string Name(const WithheldCase& c) { return c.entryPoint; }
void PrintTo(const WithheldCase& c, std::ostream* os) { *os << "without " << c.entryPoint; }

// Sets up the same host as above, except that one entry point cannot be found. The plug-in has to
// notice this and go on without calling it.
class WithheldEntryPoint : public testsupport::HostTestWithParam<WithheldCase> {
 protected:
  host::Config HostConfig() const override {
    host::Config config;
    config.version = GetParam().version;
    config.withheld.insert(GetParam().entryPoint);
    return config;
  }
};

TEST_P(WithheldEntryPoint, SkipsWhatItWouldRegister) {
  const WithheldCase& c = GetParam();
  const host::Registration& r = host().registration();
  EXPECT_EQ(r.classes.size(), c.classes);
  EXPECT_EQ(r.extensions.size(), c.extensions);
  EXPECT_EQ(r.modules.size(), c.modules);
  EXPECT_EQ(r.globals.size(), c.globals);
  // Compares two optionals, so an expected empty value passes only if no version was announced at
  // all.
  EXPECT_EQ(r.pluginVersion, c.pluginVersion);
  int lookups = 0;
  // Adds 1 for each lookup whose name equals the withheld one; the comparison is of text, as one
  // side is a std::string.
  for (const std::string& name : host().lookups()) lookups += name == c.entryPoint;
  EXPECT_EQ(lookups, c.lookupsOfWithheld);
}

// Each row uses a host version at which the entry point is needed: modules at 2015.0, extension
// and single globals at 2012.5. The lookup counts follow the number of registrations, two classes,
// three globals, one extension, two modules, so a failed lookup is not remembered. A missing
// module entry point does not lead back to the older form: extensions and globals stay at 0.
INSTANTIATE_TEST_SUITE_P(
    EntryPoints, WithheldEntryPoint,
    ::testing::Values(
        WithheldCase{"PluginRegisterClass", 2015.0, 0, 0, 2, 0, 13, 2},
        WithheldCase{"PluginRegisterMethod", 2012.5, 2, 1, 0, 0, 10, 3},
        WithheldCase{"PluginRegisterClassExtension", 2012.5, 2, 0, 0, 3, 10, 1},
        WithheldCase{"PluginRegisterModule", 2015.0, 2, 0, 0, 0, 13, 2},
        WithheldCase{"RegisterPluginVersion", 2015.0, 2, 0, 2, 0, std::nullopt, 1},
        // Without a version the host counts as 0.0: layout 9, extension and separate globals.
        WithheldCase{"REALGetRBVersion", 2015.0, 2, 1, 0, 3, 9, 1}),
    [](const ::testing::TestParamInfo<WithheldCase>& info) { return Name(info.param); });

}  // namespace
