/*
 * Answers what an element type of an icon family holds: its pixel layout, side and byte count. The
 * facts sit in one constant table, and the look-up goes through it from the start, so supporting
 * another type means adding a row. Nothing here is changed at run time, so the answers stay valid
 * for the whole run.
 */
#include "MemberLayouts.h"

#include "IconServices.h"

#include <iterator>

namespace iconservices {
namespace {

// Four bytes for each pixel of a square, so 128 gives 65536. The side is widened before
// multiplying, which keeps the product out of int.
constexpr size_t Pixels32(int side) { return size_t(side) * size_t(side) * 4; }

// The byte counts of the kRows members follow from the depth: at 48 pixels, 4 bits take 48 * 48 /
// 2 = 1152 bytes and 8 bits take 2304. The 1-bit ones are twice 48 * 48 / 8 = 288, thus 576, for
// an icon and its mask. The 16 x 12 rows still give 16 as their side, so their size cannot be
// computed from it: 8 bits take 192 bytes, not 256.
constexpr MemberInfo kCatalog[] = {
    {kThumbnail32BitData, MemberLayout::kXRGB32, 128, Pixels32(128), 4},
    {kThumbnail8BitMask, MemberLayout::kMask8, 128, 16384, 0},
    {kHuge1BitMask, MemberLayout::kRows, 48, 576, 0},
    {kHuge4BitData, MemberLayout::kRows, 48, 1152, 0},
    {kHuge8BitData, MemberLayout::kRows, 48, 2304, 0},
    {kHuge32BitData, MemberLayout::kXRGB32, 48, Pixels32(48), 0},
    {kHuge8BitMask, MemberLayout::kMask8, 48, 2304, 0},
    {kLarge1BitMask, MemberLayout::kRows, 32, 256, 0},
    {kLarge4BitData, MemberLayout::kRows, 32, 512, 0},
    {kLarge8BitData, MemberLayout::kRows, 32, 1024, 0},
    {kLarge32BitData, MemberLayout::kXRGB32, 32, Pixels32(32), 0},
    {kLarge8BitMask, MemberLayout::kMask8, 32, 1024, 0},
    {kSmall1BitMask, MemberLayout::kRows, 16, 64, 0},
    {kSmall4BitData, MemberLayout::kRows, 16, 128, 0},
    {kSmall8BitData, MemberLayout::kRows, 16, 256, 0},
    {kSmall32BitData, MemberLayout::kXRGB32, 16, Pixels32(16), 0},
    {kSmall8BitMask, MemberLayout::kMask8, 16, 256, 0},
    // 16 x 12 pixels.
    {kMini1BitMask, MemberLayout::kRows, 16, 48, 0},
    {kMini4BitData, MemberLayout::kRows, 16, 96, 0},
    {kMini8BitData, MemberLayout::kRows, 16, 192, 0},
    {kIcon16PixelARGBData, MemberLayout::kARGB32, 16, Pixels32(16), 0},
    {kIcon32PixelARGBData, MemberLayout::kARGB32, 32, Pixels32(32), 0},
    {kIcon48PixelARGBData, MemberLayout::kARGB32, 48, Pixels32(48), 0},
    {kIcon128PixelARGBData, MemberLayout::kARGB32, 128, Pixels32(128), 0},
    {kIcon256PixelARGBData, MemberLayout::kARGB32, 256, Pixels32(256), 0},
    {kIcon512PixelARGBData, MemberLayout::kARGB32, 512, Pixels32(512), 0},
    {kIcon1024PixelARGBData, MemberLayout::kARGB32, 1024, Pixels32(1024), 0},
    {kIcon32PixelDoubleARGBData, MemberLayout::kARGB32, 32, Pixels32(32), 0},
    {kIcon64PixelDoubleARGBData, MemberLayout::kARGB32, 64, Pixels32(64), 0},
    {kIcon256PixelDoubleARGBData, MemberLayout::kARGB32, 256, Pixels32(256), 0},
    {kIcon512PixelDoubleARGBData, MemberLayout::kARGB32, 512, Pixels32(512), 0},
    {kIcon16PixelCompressedData, MemberLayout::kARGB32, 16, Pixels32(16), 0},
    {kIcon32PixelCompressedData, MemberLayout::kARGB32, 32, Pixels32(32), 0},
    {kIcon64PixelCompressedData, MemberLayout::kARGB32, 64, Pixels32(64), 0},
    {kIcon18PixelARGBData, MemberLayout::kARGB32, 18, Pixels32(18), 0},
    {kIcon36PixelARGBData, MemberLayout::kARGB32, 36, Pixels32(36), 0},
    {kIcon24PixelARGBData, MemberLayout::kARGB32, 24, Pixels32(24), 0},
    {kIcon48PixelDoubleARGBData, MemberLayout::kARGB32, 48, Pixels32(48), 0},
};

}  // namespace

// Null means the type is not in the table, so callers must test for it. The pointer leads into the
// table itself and is not to be freed.
const MemberInfo* FindMemberInfo(OSType type) {
  for (const MemberInfo& info : kCatalog) {
    if (info.type == type) return &info;
  }
  return nullptr;
}

}  // namespace iconservices
