/*
 * Checks, one function at a time, how the plug-in's static definition tables are rewritten for a
 * given host version: flag words, declaration strings, and the shorter class record that
 * definition version 9 calls for. The tests feed hand-built records or the real icon family table
 * to the adaptation and compare the result with literal values, reading converted records as plain
 * 32-bit words. The adaptation works from process-wide state, namely the tables, the host version
 * and the definition version, and some tests write to these. The fixture therefore restores them
 * around each test, so that the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "plugin/registration/DefinitionAdaptation.h"
#include "plugin/registration/DefinitionTables.h"
#include "plugin/bridge/KeptAllocations.h"
#include "plugin/bridge/PluginGlobals.h"

namespace {

// The rewrites hand back C heap memory, and one of them is fed a strdup result, so the owner has
// to release with std::free; the default delete would be undefined behaviour on such a block.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Owned = std::unique_ptr<char, FreeDeleter>;

// Building a std::string from a null pointer is undefined, so a null result gets a marker text.
// Expected values use the same marker, which lets one string comparison cover both outcomes.
std::string TextOf(const Owned& text) { return text ? std::string(text.get()) : "<null>"; }

// Every test here runs on fresh tables and frees what the adaptation kept.
class DefinitionAdaptation : public ::testing::Test {
 protected:
  // The tables are reset before the test as well as after it, so a test does not depend on what
  // ran earlier in the process. Both version globals are saved here because tests assign to them
  // directly.
  void SetUp() override {
    RestoreDefinitionTablesForTests();
    savedVersion_ = rbversion_rbversion;
    savedDefinitionVersion_ = CurrentREALControlVersion;
  }
  // Runs after a failed ASSERT too, so the version globals do not leak into the next test even
  // when a test body returns early.
  void TearDown() override {
    RestoreDefinitionTablesForTests();
    ReleaseKeptAllocations();
    rbversion_rbversion = savedVersion_;
    CurrentREALControlVersion = savedDefinitionVersion_;
  }

 private:
  double savedVersion_ = 0;
  int32_t savedDefinitionVersion_ = 0;
};

// Three bits, 0x40000, 0x80000 and 0x100000, exist in the tables alone and are cleared for every
// version listed. From 2010.029 on the first becomes 0x4 and the second 0x8; the third has no
// replacement. Other bits pass through: 0xC0004 at 2011.0 loses 0xC0000 and gains 0xC, while its
// own 0x4 stays. With all bits set, 0xFFFFFFFF less 0x1C0000 gives 0xFFE3FFFF.
TEST_F(DefinitionAdaptation, FlagRule) {
  struct Case {
    uint32_t flags;
    double version;
    uint32_t expected;
  };
  const Case cases[] = {
      {0x40000, 2010.029, 0x4},  {0x40000, 2010.028, 0x0},   {0x40000, 0.0, 0x0},
      {0x80000, 2010.029, 0x8},  {0x80000, 2010.028, 0x0},   {0x100000, 0.0, 0x0},
      {0x100000, 2015.0, 0x0},   {0xC0004, 2011.0, 0xC},     {0x4, 2015.0, 0x4},
      {0x6, 2010.028, 0x6},      {0x140000, 2013.0, 0x4},    {0x40010, 2013.04, 0x14},
      {0xFFFFFFFF, 2013.0, 0xFFE3FFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixFlagWord(c.flags, c.version), c.expected)
        << std::hex << "flags 0x" << c.flags << " at version " << c.version;
  }
}

// The lists carry different words so that a skipped or mixed-up list shows: 0x40000 turns into 0x4
// and 0x80000 into 0x8, while 0x100004 just loses its high bit.
TEST_F(DefinitionAdaptation, FixConsoleFlagsRewritesEveryListAndSkipsEmptyOnes) {
  REALmethodDefinition methods[2] = {{nullptr, nullptr, "a", 0x40000, 0, nullptr},
                                     {nullptr, nullptr, "b", 0x100004, 0, nullptr}};
  REALmethodDefinition sharedMethods[1] = {{nullptr, nullptr, "c", 0x80000, 0, nullptr}};
  REALproperty properties[1] = {{nullptr, "p", "Integer", 0x40006, nullptr, nullptr, 0, {}}};
  REALproperty sharedProperties[1] = {{nullptr, "q", "Integer", 0x100006, nullptr, nullptr, 0, {}}};
  REALmethodDefinition untouched[1] = {{nullptr, nullptr, "d", 0x40000, 0, nullptr}};

  REALclassDefinition definition{};
  definition.classFlags = 0x40000;
  definition.methods = methods;
  definition.methodCount = 2;
  definition.sharedMethods = sharedMethods;
  definition.sharedMethodCount = 1;
  definition.properties = properties;
  definition.propertyCount = 1;
  definition.sharedProperties = sharedProperties;
  definition.sharedPropertyCount = 1;

  // FixConsoleFlags takes no version argument; it reads this global. 2012.0 lies above the
  // 2010.029 threshold, so the console bits are translated and not merely dropped.
  rbversion_rbversion = 2012.0;
  FixConsoleFlags(&definition);
  EXPECT_EQ(definition.classFlags, 0x4u);
  EXPECT_EQ(methods[0].flags, 0x4u);
  EXPECT_EQ(methods[1].flags, 0x4u);
  EXPECT_EQ(sharedMethods[0].flags, 0x8u);
  EXPECT_EQ(properties[0].flags, 0x6u);
  EXPECT_EQ(sharedProperties[0].flags, 0x6u);

  // A count of 0, or one that reads as negative, leaves its list alone.
  for (uint32_t count : {0u, 0xFFFFFFFFu}) {
    // The rest of the record is zero, so the other lists are null with a count of 0 and the call
    // has to cope with them as well. Taken as unsigned, 0xFFFFFFFF would run far past the
    // one-element array.
    REALclassDefinition empty{};
    empty.methods = untouched;
    empty.methodCount = count;
    FixConsoleFlags(&empty);
    EXPECT_EQ(untouched[0].flags, 0x40000u) << "count " << count;
  }
}

// AddClassParameter turns a method of a class into a free-standing one that takes the object
// first. Whichever of blank and opening parenthesis comes first decides the form, so the blanks
// inside an existing parameter list do not matter. For setters AddAssignsParameter then moves the
// return type into a last parameter: "as string" after the parenthesis becomes "assigns value as
// string" inside it.
TEST_F(DefinitionAdaptation, DeclarationRewrites) {
  struct Case {
    const char* declaration;
    bool assignable;  // also through the assignment rewrite
    const char* expected;
  };
  const Case cases[] = {
      // A blank comes first: the parameter list is inserted before it.
      {"OpenAsIconFamilyQOX as IconFamilyQOX", false,
       "OpenAsIconFamilyQOX(extends ref as folderitem) as IconFamilyQOX"},
      // A parenthesis comes first: the object joins the existing parameters.
      {"IconQOX(width as integer, WindowsFlags as integer=0) as picture", false,
       "IconQOX(extends ref as folderitem, width as integer, WindowsFlags as integer=0) as "
       "picture"},
      {"DrawIconQOX(g as Graphics,x as integer,y as integer)", false,
       "DrawIconQOX(extends ref as folderitem, g as Graphics,x as integer,y as integer)"},
      // Neither.
      {"PutOnScrap", false, "PutOnScrap(extends ref as folderitem)"},
      {"", false, "(extends ref as folderitem)"},
      // Setters: the value joins the parameters before the first closing parenthesis.
      {"FinderUpdateQOX as integer", true,
       "FinderUpdateQOX(extends ref as folderitem, assigns value as integer)"},
      {"Huge8BitMask as picture", true,
       "Huge8BitMask(extends ref as folderitem, assigns value as picture)"},
      {"Data(index as integer) as string", true,
       "Data(extends ref as folderitem, index as integer, assigns value as string)"},
  };
  for (const Case& c : cases) {
    Owned result(AddClassParameter(c.declaration, "folderitem"));
    // The assignment rewrite takes over the buffer it is given, so ownership is released to it
    // before the new pointer is stored. Using get() here would leave two owners of one block.
    if (c.assignable) result.reset(AddAssignsParameter(result.release()));
    EXPECT_EQ(TextOf(result), c.expected) << "declaration \"" << c.declaration << "\"";
  }
}

// Without a preceding class parameter there may be no parenthesis to extend, so the rewrite has to
// open one. A declaration with no type to assign gives null instead of a setter that takes
// nothing.
TEST_F(DefinitionAdaptation, AssignmentRewriteOnItsOwn) {
  struct Case {
    const char* declaration;
    const char* expected;  // null: no declaration
  };
  const Case cases[] = {
      {"Value as integer", "Value(assigns value as integer)"},  // blank, no parenthesis
      {"Value", nullptr},                                         // neither
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // The argument must be a heap copy, because the call takes ownership; passing the literal
    // itself would hand over memory that cannot be freed.
    Owned result(AddAssignsParameter(strdup(c.declaration)));
    EXPECT_EQ(TextOf(result), c.expected ? c.expected : "<null>") << c.declaration;
  }
  EXPECT_EQ(AddAssignsParameter(nullptr), nullptr);
}

// A rewrite writes its tail with room for 999 bytes less the text before it, the terminator
// included, so a cut result is 998 characters long; a declaration with neither a blank nor a
// parenthesis is written whole into the 1000 bytes, 999 characters when cut.
TEST_F(DefinitionAdaptation, OverlongDeclarationsAreCutToTheBuffer) {
  // x is longer than the whole 1000-byte buffer. y and z fit but leave little room: after 990
  // characters the tail gets 1000 - 1 - 990 = 9 bytes, which is "(extends" plus the terminator,
  // 998 characters in all.
  const std::string x(1200, 'x'), y(990, 'y'), z(990, 'z');
  // The full texts are built first and cut in the table below. The fixed start of the added form
  // is 50 characters, so 948 of the z's survive; the assigned form starts with 64, so 934 survive
  // and its closing parenthesis is lost.
  const std::string added = "Value(extends ref as folderitem, a as integer) as " + z;
  const std::string assigned =
      "Value(extends ref as folderitem, a as integer, assigns value as " + z + ")";
  struct Case {
    std::string declaration, added, assigned;  // "<null>": the assignment rewrite gives none
  } cases[] = {
      {x, std::string(999, 'x'), "<null>"},
      {x + " as integer", std::string(999, 'x'), "<null>"},  // the text before the blank fills it
      {y + " as integer", y + "(extends", "<null>"},
      {y + "(a as integer)", y + "(extends", "<null>"},
      {"Value(a as integer) as " + z, added.substr(0, 998), assigned.substr(0, 998)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration.substr(0, 20) + "... of " + std::to_string(c.declaration.size()));
    Owned result(AddClassParameter(c.declaration.c_str(), "folderitem"));
    // Has to stop here on null, since strlen below would dereference it.
    ASSERT_TRUE(result);
    EXPECT_EQ(std::strlen(result.get()), c.added.size());
    EXPECT_EQ(std::string(result.get()), c.added);
    // The second rewrite works on the already cut text. A result such as y followed by "(extends"
    // holds no blank and no closing parenthesis any more, so there is no type to move and the
    // answer is null.
    Owned rewritten(AddAssignsParameter(result.release()));
    EXPECT_EQ(TextOf(rewritten), c.assigned);
  }
}

// The older layout read back as the words a version 9 host sees.
const uint32_t* Words(const void* p) { return static_cast<const uint32_t*>(p); }
// Records hold pointers as 32-bit words, and the tests turn such words back into pointers. That
// round trip is exact only where pointers are 32 bits wide.
uint32_t WordOf(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

TEST_F(DefinitionAdaptation, FixClassOfTheIconFamilyRecord) {
  CurrentREALControlVersion = 9;
  IconFamilyClass.instanceDataOffset = 0x24;  // as a host would have left it
  // The call takes no version either; the 9 written to the global above is what the record has to
  // carry in its first word.
  REALclassDefinitionV9* old = FixClass(&IconFamilyClass);
  ASSERT_NE(old, nullptr);
  const uint32_t* w = Words(old);
  const uint32_t* source = Words(&IconFamilyClass);

  EXPECT_EQ(w[0], 9u);
  // Words 1 to 6 sit at the same place in both layouts and are copied as they are. Word 4 is the
  // instance data offset, checked again below because a host's value has to survive the
  // conversion.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(w[i], source[i]) << "word " << i;
  EXPECT_EQ(w[4], 0x24u);
  EXPECT_EQ(w[8], 5u);
  EXPECT_EQ(w[10], 31u);
  for (int i : {11, 18, 21, 23}) EXPECT_EQ(w[i], 0u) << "list at " << i << " should be null";
  for (int i : {13, 14, 15, 16, 17, 19, 22, 24}) EXPECT_EQ(w[i], 0u) << "word " << i;
  EXPECT_EQ(w[20], IconFamilyClass.classFlags);

  // Properties: ten words each, the first ten of every source entry.
  const uint32_t* properties = Words(reinterpret_cast<void*>(w[7]));
  for (uint32_t i = 0; i < kIconFamilyPropertyCount; ++i) {
    EXPECT_EQ(std::memcmp(properties + 10 * i, &IconFamilyProperties[i], 40), 0) << "property " << i;
  }
  // Word 1 of an entry is the name and word 6 the parameter, here the offset into the instance
  // data. Entry 4 starts at word 40, so a wrong stride would read another field as the name.
  EXPECT_STREQ(reinterpret_cast<const char*>(properties[10 * 4 + 1]), "Dither");
  EXPECT_EQ(properties[10 * 4 + 6], 0u);
  EXPECT_EQ(properties[10 * 3 + 6], 16u);

  // Methods: four words each, function, setter, declaration and flags.
  const uint32_t* methods = Words(reinterpret_cast<void*>(w[9]));
  for (uint32_t i = 0; i < kIconFamilyMethodCount; ++i) {
    const REALmethodDefinition& m = IconFamilyMethods[i];
    EXPECT_EQ(methods[4 * i + 0], WordOf(m.function)) << "method " << i;
    EXPECT_EQ(methods[4 * i + 1], WordOf(m.setterFunction)) << "method " << i;
    EXPECT_EQ(methods[4 * i + 2], WordOf(m.declaration)) << "method " << i;
    EXPECT_EQ(methods[4 * i + 3], m.flags) << "method " << i;
  }
  EXPECT_STREQ(reinterpret_cast<const char*>(methods[4 * 30 + 2]), "DataMemory as Memoryblock");
  // FixClass gives the record to its caller, which frees it. The converted lists it points to are
  // not freed here; the fixture releases what the adaptation kept.
  std::free(old);
}

// The icon tables have no events or constants, so hand-made lists cover those two conversions.
// Distinct numbers in each word show which words were kept and from which entry.
TEST_F(DefinitionAdaptation, FixClassConvertsEventAndConstantLists) {
  uint32_t events[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  uint32_t constants[2][5] = {{10, 11, 12, 13, 14}, {20, 21, 22, 23, 24}};
  REALclassDefinition definition{};
  definition.name = "Fixture";
  definition.events = events;
  definition.eventCount = 2;
  definition.constants = constants;
  definition.constantCount = 2;
  // The values repeat the word positions: 0x13 goes in word 13, 0x15 in word 15. Words 13 and 15
  // are carried over, while 16 and 17 arrive as zero although the source sets them. Word 25 lies
  // past the older record, whose last word is 24.
  definition.reserved13[0] = 0x13;
  definition.reserved13[2] = 0x15;
  definition.reserved16[0] = 0x16;
  definition.reserved16[1] = 0x17;
  definition.reserved25[0] = 0x25;
  CurrentREALControlVersion = 9;

  REALclassDefinitionV9* old = FixClass(&definition);
  ASSERT_NE(old, nullptr);
  const uint32_t* w = Words(old);
  EXPECT_EQ(w[12], 2u);
  EXPECT_EQ(w[13], 0x13u);
  EXPECT_EQ(w[15], 0x15u);
  EXPECT_EQ(w[16], 0u);
  EXPECT_EQ(w[17], 0u);
  EXPECT_EQ(w[19], 2u);

  // Events shrink from four words to two. The converted entries still hold the original second
  // words, 2 and 6, so these must be copied before the source words are overwritten with the new
  // addresses checked below.
  const uint32_t* convertedEvents = Words(reinterpret_cast<void*>(w[11]));
  EXPECT_EQ(convertedEvents[0], 1u);
  EXPECT_EQ(convertedEvents[1], 2u);
  EXPECT_EQ(convertedEvents[2], 5u);
  EXPECT_EQ(convertedEvents[3], 6u);
  // Each source event's second word now points at its converted entry.
  EXPECT_EQ(events[0][1], WordOf(convertedEvents));
  EXPECT_EQ(events[1][1], WordOf(convertedEvents + 2));
  EXPECT_EQ(events[1][2], 7u);

  const uint32_t* convertedConstants = Words(reinterpret_cast<void*>(w[18]));
  const uint32_t expected[] = {10, 11, 12, 20, 21, 22};
  // Constants shrink from five words to three, so 13, 14, 23 and 24 are dropped. Unlike events,
  // the source entries are not redirected: their second word keeps its 11.
  EXPECT_EQ(std::memcmp(convertedConstants, expected, sizeof(expected)), 0);
  EXPECT_EQ(constants[0][1], 11u);
  std::free(old);
}

// Either a missing list or a count of 0 is enough for null, whatever the other argument says, so
// no empty block is allocated for a class without properties.
TEST_F(DefinitionAdaptation, FixPropertiesOfNothingIsNull) {
  EXPECT_EQ(FixProperties(nullptr, 3), nullptr);
  EXPECT_EQ(FixProperties(IconFamilyProperties, 0), nullptr);
}

}  // namespace
