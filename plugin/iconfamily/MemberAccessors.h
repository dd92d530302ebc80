// The twenty assignable members of IconFamilyQOX, one getter and one setter each, read and
// written as host pictures.
#pragma once

#include "abi/HostInterface.h"

// The position of a name here is its index into kAccessorMembers, so adding or moving one needs
// the same change in the catalogue table. X is applied with nothing between the entries; the macro
// passed in has to bring its own comma or semicolon.
#define ICON_FAMILY_MEMBER_ACCESSORS(X) \
  X(Thumbnail32BitData)                 \
  X(Thumbnail8BitMask)                  \
  X(Huge1BitMask)                       \
  X(Huge1BitData)                       \
  X(Huge4BitData)                       \
  X(Huge8BitData)                       \
  X(Huge32BitData)                      \
  X(Huge8BitMask)                       \
  X(Large1BitMask)                      \
  X(Large1BitData)                      \
  X(Large4BitData)                      \
  X(Large8BitData)                      \
  X(Large32BitData)                     \
  X(Large8BitMask)                      \
  X(Small1BitMask)                      \
  X(Small1BitData)                      \
  X(Small4BitData)                      \
  X(Small8BitData)                      \
  X(Small32BitData)                     \
  X(Small8BitMask)

// Small8BitMask, for example, yields the getter Small8BitMask and the setter SetSmall8BitMask.
#define DECLARE_MEMBER_ACCESSOR(name)   \
  REALpicture name(REALobject object); \
  void Set##name(REALobject object, REALpicture picture);
ICON_FAMILY_MEMBER_ACCESSORS(DECLARE_MEMBER_ACCESSOR)
#undef DECLARE_MEMBER_ACCESSOR
