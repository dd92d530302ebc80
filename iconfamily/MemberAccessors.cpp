/*
 * Expands one macro list into a getter and a Set-prefixed setter per name.
 */
#include "iconfamily/MemberAccessors.h"

#define DEFINE_MEMBER_ACCESSOR(name)                  \
  REALpicture name(REALobject) { return nullptr; }    \
  void Set##name(REALobject, REALpicture) {}
// not built yet
ICON_FAMILY_MEMBER_ACCESSORS(DEFINE_MEMBER_ACCESSOR)
#undef DEFINE_MEMBER_ACCESSOR
