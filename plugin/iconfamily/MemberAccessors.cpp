/*
 * Serves every getter and setter through two shared functions, which turn an accessor's position
 * in the name list into a catalogue row. The row supplies the type, geometry, colour table and
 * half that the decoder or encoder works with. An object without instance data reads as null and
 * ignores assignment.
 */
#include "plugin/iconfamily/MemberAccessors.h"

#include <cstddef>

#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/MemberCatalogue.h"
#include "plugin/iconfamily/MemberDecoding.h"
#include "plugin/iconfamily/MemberEncoding.h"

namespace {

// Each accessor's row of the catalogue, which lists them in this same order.
enum AccessorRow : size_t {
// The enumerators number themselves in list order: Thumbnail32BitData becomes 0, Small8BitMask 19,
// and the trailing count 20.
#define ACCESSOR_ROW(name) k##name##Row,
  ICON_FAMILY_MEMBER_ACCESSORS(ACCESSOR_ROW)
#undef ACCESSOR_ROW
  kAccessorRowCount
};
// This compares lengths, not order: two names swapped in one list alone would still compile, and
// each would reach the other's member.
static_assert(kAccessorRowCount == kAccessorMemberCount, "one catalogue row per accessor");

REALpicture GetMember(REALobject object, AccessorRow row) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr) return nullptr;
  return DecodeCatalogueMember(data, kAccessorMembers[row]);
}

void SetMember(REALobject object, REALpicture picture, AccessorRow row) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr) return;
  const IconMember& member = kAccessorMembers[row];
  // The fresh colour table passes to SetIconBild, which disposes it.
  SetIconBild(data, picture, member.type, member.pixels, member.rowBytes, member.depth,
              CatalogueColorTable(member), member.part == kSecondHalf);
}

}  // namespace

#define DEFINE_MEMBER_ACCESSOR(name)                                              \
  REALpicture name(REALobject object) { return GetMember(object, k##name##Row); } \
  void Set##name(REALobject object, REALpicture picture) {                        \
    SetMember(object, picture, k##name##Row);                                     \
  }
ICON_FAMILY_MEMBER_ACCESSORS(DEFINE_MEMBER_ACCESSOR)
#undef DEFINE_MEMBER_ACCESSOR
