/*
 * Checks the catalogue of icon members against sizes and offsets written out by hand, then checks
 * that the look-ups lead back into the same tables. Accessor rows have a script name and no alpha;
 * alpha rows are found by pixel size or type. The look-ups are compared by row address where the
 * row is known, so a copy or a twin row of the same type would not pass. The last test ties the
 * order of the accessor rows to the class's method table, so a row moved in one must move in the
 * other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/iconfamily/MemberCatalogue.h"
#include "plugin/registration/DefinitionTables.h"

namespace {

TEST(MemberCatalogue, AccessorRows) {
  struct Expected {
    const char* name;
    // Four characters and the terminating zero.
    const char type[5];
    int32_t pixels, depth, rowBytes, dataLength, colorTable, partOffset;
  };
  // A row takes pixels * depth / 8 bytes and a member rowBytes * pixels: 48 pixels at 4 bits give
  // 24 and 1152. The 1-bit types hold two such parts, so Huge1BitData has 6 * 48 = 288 bytes, a
  // dataLength of 576, and its mask begins at 288.
  const Expected rows[] = {
      {"Thumbnail32BitData", "it32", 128, 32, 512, 65536, 0, 0},
      {"Thumbnail8BitMask", "t8mk", 128, 8, 128, 16384, 40, 0},
      {"Huge1BitMask", "ich#", 48, 1, 6, 576, 33, 288},
      {"Huge1BitData", "ich#", 48, 1, 6, 576, 33, 0},
      {"Huge4BitData", "ich4", 48, 4, 24, 1152, 68, 0},
      {"Huge8BitData", "ich8", 48, 8, 48, 2304, 72, 0},
      {"Huge32BitData", "ih32", 48, 32, 192, 9216, 0, 0},
      {"Huge8BitMask", "h8mk", 48, 8, 48, 2304, 40, 0},
      {"Large1BitMask", "ICN#", 32, 1, 4, 256, 33, 128},
      {"Large1BitData", "ICN#", 32, 1, 4, 256, 33, 0},
      {"Large4BitData", "icl4", 32, 4, 16, 512, 68, 0},
      {"Large8BitData", "icl8", 32, 8, 32, 1024, 72, 0},
      {"Large32BitData", "il32", 32, 32, 128, 4096, 0, 0},
      {"Large8BitMask", "l8mk", 32, 8, 32, 1024, 40, 0},
      {"Small1BitMask", "ics#", 16, 1, 2, 64, 33, 32},
      {"Small1BitData", "ics#", 16, 1, 2, 64, 33, 0},
      {"Small4BitData", "ics4", 16, 4, 8, 128, 68, 0},
      {"Small8BitData", "ics8", 16, 8, 16, 256, 72, 0},
      {"Small32BitData", "is32", 16, 32, 64, 1024, 0, 0},
      {"Small8BitMask", "s8mk", 16, 8, 16, 256, 40, 0},
  };
  // Must hold before the loop, which indexes both tables with one counter.
  ASSERT_EQ(std::size(rows), kAccessorMemberCount);
  for (size_t i = 0; i < kAccessorMemberCount; ++i) {
    const Expected& e = rows[i];
    const IconMember& m = kAccessorMembers[i];
    SCOPED_TRACE(e.name);
    EXPECT_STREQ(m.scriptName, e.name);
    EXPECT_EQ(m.type, FourCC(e.type));
    EXPECT_EQ(m.pixels, e.pixels);
    EXPECT_EQ(m.depth, e.depth);
    EXPECT_EQ(m.rowBytes, e.rowBytes);
    EXPECT_EQ(m.dataLength, e.dataLength);
    EXPECT_EQ(m.colorTableId, e.colorTable);
    EXPECT_EQ(MemberPartOffset(m), e.partOffset);
    EXPECT_FALSE(m.hasAlpha);
    // The address is compared: the name has to lead to this very row, not to one with equal
    // fields.
    EXPECT_EQ(FindMemberByScriptName(e.name), &m);
  }
}

TEST(MemberCatalogue, AlphaRows) {
  // At 32 bits a row is 4 * pixels bytes, so ic07 has 512 bytes a row and 512 * 128 = 65536 in
  // all.
  const struct {
    char type[5];
    int32_t pixels, rowBytes, dataLength;
  } rows[] = {
      {"ic04", 16, 64, 1024},        {"ic05", 32, 128, 4096},     {"ic06", 48, 192, 9216},
      {"ic07", 128, 512, 65536},     {"ic08", 256, 1024, 262144}, {"ic09", 512, 2048, 1048576},
      {"ic10", 1024, 4096, 4194304},
  };
  ASSERT_EQ(std::size(rows), kAlphaMemberCount);
  for (size_t i = 0; i < kAlphaMemberCount; ++i) {
    const IconMember& m = kAlphaMembers[i];
    SCOPED_TRACE(rows[i].type);
    EXPECT_EQ(m.type, FourCC(rows[i].type));
    EXPECT_EQ(m.pixels, rows[i].pixels);
    EXPECT_EQ(m.depth, 32);
    EXPECT_EQ(m.rowBytes, rows[i].rowBytes);
    EXPECT_EQ(m.dataLength, rows[i].dataLength);
    EXPECT_TRUE(m.hasAlpha);
    EXPECT_EQ(FindAlphaMember(rows[i].pixels), &m);
    EXPECT_EQ(FindMemberByType(m.type), &m);
  }
  // No alpha row has 64 pixels; the look-up gives null and does not fall back to the 48 or 128
  // pixel row.
  EXPECT_EQ(FindAlphaMember(64), nullptr);
}

TEST(MemberCatalogue, LookUps) {
  // A 1-bit type is found as its picture rows.
  const IconMember* large1 = FindMemberByType(FourCC("ICN#"));
  ASSERT_NE(large1, nullptr);
  // The mask row of ICN# stands before the data row in the table, so taking the first row of the
  // type would give Large1BitMask here.
  EXPECT_STREQ(large1->scriptName, "Large1BitData");
  EXPECT_EQ(FindMemberByType(FourCC("xxxx")), nullptr);
  // By type and part: each half of a 1-bit type is its own row; other types are whole.
  const struct {
    char type[5];
    MemberPart part;
    const char* scriptName;  // "" for a row without accessor, null for no row
  } byPart[] = {
      {"ICN#", kFirstHalf, "Large1BitData"}, {"ICN#", kSecondHalf, "Large1BitMask"},
      {"ics#", kSecondHalf, "Small1BitMask"}, {"ICN#", kWholeMember, nullptr},
      {"il32", kWholeMember, "Large32BitData"}, {"il32", kFirstHalf, nullptr},
      {"ic07", kWholeMember, ""}, {"xxxx", kWholeMember, nullptr},
  };
  for (const auto& c : byPart) {
    SCOPED_TRACE(std::string(c.type) + " part " + std::to_string(int(c.part)));
    const IconMember* row = FindMemberByTypeAndPart(FourCC(c.type), c.part);
    // A null name expects no row at all: a 1-bit type asked for as a whole, a whole type asked for
    // by half, or an unknown type.
    if (c.scriptName == nullptr) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, FourCC(c.type));
    EXPECT_EQ(row->part, c.part);
    // Rows without an accessor may have a null name, which is turned into "" to match the
    // expectation.
    EXPECT_STREQ(row->scriptName == nullptr ? "" : row->scriptName, c.scriptName);
  }
  // One letter short of a real name: a prefix is not a match.
  EXPECT_EQ(FindMemberByScriptName("Large1BitDat"), nullptr);
  EXPECT_EQ(FindMemberByScriptName(nullptr), nullptr);
}

// The accessor methods 6 to 25 of the class are the catalogue's rows, in order.
TEST(MemberCatalogue, MatchesTheClassMethodTable) {
  // Row 0, Thumbnail32BitData, is method 6, and row 19, Small8BitMask, is method 25. Inserting a
  // method before these shifts the 6.
  for (size_t i = 0; i < kAccessorMemberCount; ++i) {
    const REALmethodDefinition& method = IconFamilyMethods[6 + i];
    EXPECT_EQ(std::string(method.declaration),
              std::string(kAccessorMembers[i].scriptName) + " as picture");
    // Members can be assigned as well as read, so each of these methods needs a setter.
    EXPECT_NE(method.setterFunction, nullptr);
  }
}

}  // namespace
