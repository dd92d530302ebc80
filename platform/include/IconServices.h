// Icon Services: icon family data.
//
// An icon family is a handle holding 'icns' bytes: the big-endian type 'icns' and the total
// length, then elements, each a type, a length that counts its own 8-byte header, and the
// payload. An empty handle is an empty family.
//
// GetIconFamilyData answers a member in the uncompressed layout of its type whatever coding the
// family holds it in (run-length planes, 'ARGB' planes, PNG, JPEG 2000):
//   1-, 4- and 8-bit colour members          rows as stored, one after the other
//   8-bit masks 's8mk' 'l8mk' 'h8mk' 't8mk'   one byte a pixel: as stored, or an image's alpha
//   'is32' 'il32' 'ih32' 'it32'              4 bytes a pixel: 0, red, green, blue
//   'ic04'-'ic14', 'icp4'-'icp6'            4 bytes a pixel: alpha, red, green, blue
//   'icsb' 'icsB' 'sb24' 'SB24'              (18, 36, 24 and 48 pixels) likewise
//   'slct'                                   the nested family of selected icons, as a whole
//                                            family ('icns' header added where it lacks one)
// A member stored uncompressed is answered byte for byte as stored, also when its length is not
// the one of its type: a short 1-, 4- or 8-bit member or mask is answered short, and the caller
// reads no further than the handle's size. The 32-bit members are always answered at their full
// length or refused. Elements of types not listed are answered as stored. A payload of exactly
// the uncompressed length that does not decode in the coding its first bytes name is taken as
// uncompressed pixels.
//
// The header's total length bounds the family: bytes after it are ignored, and dropped when a
// member is written.
//
// Statuses: noErr; noIconDataAvailableErr when the family is sound but lacks the member;
// paramErr for a null or dead handle, malformed family data, or a payload that cannot be given
// in the member's layout (a corrupt run, an image of another size, an image in a 1-, 4- or 8-bit
// colour member); memFullErr when memory runs out or a handle cannot grow. The receiving handle
// is changed only on success.
#pragma once

#include "PlatformTypes.h"

// The bytes are big-endian, so no record overlays them: a family is reached as plain bytes.
using IconFamilyHandle = Handle;

enum : OSType {
  kIconFamilyType = FourCC("icns"),
  kIconFamilyTableOfContentsType = FourCC("TOC "),

  kThumbnail32BitData = FourCC("it32"),
  kThumbnail8BitMask = FourCC("t8mk"),
  kHuge1BitMask = FourCC("ich#"),
  kHuge4BitData = FourCC("ich4"),
  kHuge8BitData = FourCC("ich8"),
  kHuge32BitData = FourCC("ih32"),
  kHuge8BitMask = FourCC("h8mk"),
  kLarge1BitMask = FourCC("ICN#"),
  kLarge4BitData = FourCC("icl4"),
  kLarge8BitData = FourCC("icl8"),
  kLarge32BitData = FourCC("il32"),
  kLarge8BitMask = FourCC("l8mk"),
  kSmall1BitMask = FourCC("ics#"),
  kSmall4BitData = FourCC("ics4"),
  kSmall8BitData = FourCC("ics8"),
  kSmall32BitData = FourCC("is32"),
  kSmall8BitMask = FourCC("s8mk"),
  kMini1BitMask = FourCC("icm#"),
  kMini4BitData = FourCC("icm4"),
  kMini8BitData = FourCC("icm8"),

  // 32 bits a pixel with alpha, by pixel size.
  kIcon16PixelARGBData = FourCC("ic04"),
  kIcon32PixelARGBData = FourCC("ic05"),
  kIcon48PixelARGBData = FourCC("ic06"),
  kIcon128PixelARGBData = FourCC("ic07"),
  kIcon256PixelARGBData = FourCC("ic08"),
  kIcon512PixelARGBData = FourCC("ic09"),
  kIcon1024PixelARGBData = FourCC("ic10"),
  // Double-density variants: 16, 32, 128 and 256 points at twice the pixels.
  kIcon32PixelDoubleARGBData = FourCC("ic11"),
  kIcon64PixelDoubleARGBData = FourCC("ic12"),
  kIcon256PixelDoubleARGBData = FourCC("ic13"),
  kIcon512PixelDoubleARGBData = FourCC("ic14"),
  kIcon16PixelCompressedData = FourCC("icp4"),
  kIcon32PixelCompressedData = FourCC("icp5"),
  kIcon64PixelCompressedData = FourCC("icp6"),
  kIcon18PixelARGBData = FourCC("icsb"),
  kIcon36PixelARGBData = FourCC("icsB"),
  kIcon24PixelARGBData = FourCC("sb24"),
  kIcon48PixelDoubleARGBData = FourCC("SB24"),
  kSelectedIconFamilyType = FourCC("slct"),
};

extern "C" {
// Copies the member of the given type into memberData, resizing it. memberData must be another
// handle than the family.
OSErr GetIconFamilyData(IconFamilyHandle family, OSType type, Handle memberData);

// Stores memberData's bytes as the member of the given type: in place of the first element of
// that type, or appended. Members given in their full uncompressed layout are stored in the
// codings other readers of icon files expect: 'is32', 'il32', 'ih32' and 'it32' (after its 4
// zero bytes) as run-length planes when every pixel's first byte is 0; 'ic04' and 'ic05' as
// 'ARGB' planes; 'ic07' to 'ic10' as PNG. Anything else is stored as given. An empty family gets its header first; a table of
// contents, if the family has one, is brought up to date. On any failure the family is
// unchanged. The table of contents itself cannot be set.
OSErr SetIconFamilyData(IconFamilyHandle family, OSType type, Handle memberData);
}
