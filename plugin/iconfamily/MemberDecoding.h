// One icon family member turned into a new 32-bit host picture.
#pragma once

#include <cstdint>

#include "PlatformTypes.h"
#include "QuickDraw.h"
#include "abi/HostInterface.h"

struct IconFamilyClassData;
struct IconMember;

// Members are square and at most this many pixels a side (a QuickDraw rectangle's reach).
constexpr int32_t kMaxMemberSide = 32767;

// True when a caller's member geometry can size the copies: depth 1, 4, 8 or 32, 1 to
// kMaxMemberSide pixels, rows long enough for their pixels and both halves countable.
bool MemberGeometryIsSound(int32_t pixels, int32_t rowBytes, int32_t depth);

// Decodes the member `type` (pixels x pixels, rowBytes bytes a row, depth 1, 4, 8 or 32) of the
// family through an off-screen world with `table` (null for 32 bits), which this call owns and
// disposes in every case. `mask` decodes the second half of a 1-bit member. A new picture owned
// by the caller, or null; LastError tells why not.
REALpicture IconBild(IconFamilyClassData* data, OSType type, int32_t pixels, int32_t rowBytes,
                     int32_t depth, CTabHandle table, bool mask);

// A new colour table for a catalogue row (null for the 32-bit rows), as the decoder and the
// encoder take it.
CTabHandle CatalogueColorTable(const IconMember& member);

// IconBild with the geometry, colour table and half of the member's catalogue row.
REALpicture DecodeCatalogueMember(IconFamilyClassData* data, const IconMember& member);
