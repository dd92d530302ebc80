/*
 * Turns an icon reference into straight-alpha pixels for a wanted size. ImageForSize sends a plain
 * icon to FamilyImage, which tries the family's members in turn until Decode accepts one; for a
 * composite it resolves both parts by recursion and blends them with DrawOver. An icon without a
 * usable member is a success with side 0, so callers must check the side before reading pixels.
 * ImageSizes asks for each standard size and keeps the exact matches.
 */
#include "IconImage.h"

#include "MemoryManager.h"

#include <algorithm>
#include <exception>

namespace iconrefs {
namespace {

// Where a size can come from, best first within the size: an image with alpha, or a colour
// member with its mask (an 8-bit mask, or the mask half of a 1-bit member).
struct Source {
  int side;
  OSType image;
  OSType mask;  // 0: the image has its own alpha
  bool oneBit;  // image and mask are the halves of one 1-bit member
};

constexpr Source kSources[] = {
    {16, kIcon16PixelARGBData, 0, false},   {16, kSmall32BitData, kSmall8BitMask, false},
    {16, kSmall1BitMask, kSmall1BitMask, true},
    {32, kIcon32PixelARGBData, 0, false},   {32, kLarge32BitData, kLarge8BitMask, false},
    {32, kLarge1BitMask, kLarge1BitMask, true},
    {48, kIcon48PixelARGBData, 0, false},   {48, kHuge32BitData, kHuge8BitMask, false},
    {48, kHuge1BitMask, kHuge1BitMask, true},
    {128, kIcon128PixelARGBData, 0, false}, {128, kThumbnail32BitData, kThumbnail8BitMask, false},
    {256, kIcon256PixelARGBData, 0, false}, {512, kIcon512PixelARGBData, 0, false},
    {1024, kIcon1024PixelARGBData, 0, false},
};

// Only a member of exactly the expected length counts, so Decode can index it without bounds
// checks; a wrong length is treated like a missing member and leaves the output alone.
bool Member(IconFamilyHandle family, OSType type, size_t length, std::vector<uint8_t>* bytes) {
  Handle out = NewHandle(0);
  if (out == nullptr) return false;
  const bool ok = GetIconFamilyData(family, type, out) == noErr && GetHandleSize(out) == Size(length);
  if (ok) bytes->assign(*out, *out + length);
  DisposeHandle(out);
  return ok;
}

// The image is written only once its members have been read, so a refused source leaves it
// unchanged for the next attempt.
bool Decode(IconFamilyHandle family, const Source& source, IconImage* image) {
  const size_t count = size_t(source.side) * size_t(source.side);
  std::vector<uint8_t> bytes, mask;
  if (source.oneBit) {
    // One bit per pixel, picture first and then mask: side 16 has 256 pixels, so 32 bytes of each
    // and 64 in all. Pixel 10 is bit 5 of byte 1 in either half.
    if (!Member(family, source.image, count / 4, &bytes)) return false;
    image->argb.assign(count * 4, 0);
    for (size_t i = 0; i < count; ++i) {
      const bool black = (bytes[i / 8] >> (7 - i % 8)) & 1;
      const bool opaque = (bytes[count / 8 + i / 8] >> (7 - i % 8)) & 1;
      const uint8_t grey = black ? 0 : 255;
      image->argb[i * 4] = opaque ? 255 : 0;
      image->argb[i * 4 + 1] = image->argb[i * 4 + 2] = image->argb[i * 4 + 3] = grey;
    }
  } else {
    if (!Member(family, source.image, count * 4, &bytes)) return false;
    if (source.mask != 0) {
      if (!Member(family, source.mask, count, &mask)) return false;
      for (size_t i = 0; i < count; ++i) bytes[i * 4] = mask[i];
    }
    image->argb.swap(bytes);
  }
  image->side = source.side;
  return true;
}

bool FamilyImage(IconFamilyHandle family, int wanted, IconImage* image) {
  // Smallest of at least the wanted size first, then downwards from the largest below it.
  std::vector<const Source*> order;
  // Table order is kept here, so sides must rise in kSources: a wanted 40 starts with 48, then
  // 128.
  for (const Source& s : kSources) {
    if (s.side >= wanted) order.push_back(&s);
  }
  for (auto it = std::rbegin(kSources); it != std::rend(kSources); ++it) {
    if (it->side < wanted) order.push_back(&*it);
  }
  for (const Source* s : order) {
    if (Decode(family, *s, image)) return true;
  }
  image->side = 0;
  image->argb.clear();
  return true;
}

// Foreground over background, both straight alpha, the foreground scaled to the background.
void DrawOver(const IconImage& foreground, IconImage* background) {
  const int side = background->side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const size_t at = (size_t(y) * size_t(side) + size_t(x)) * 4;
      // Nearest-pixel scaling, rounded down: with a foreground of 128 over a background of 32, x 5
      // reads column 20.
      const int fx = x * foreground.side / side, fy = y * foreground.side / side;
      const uint8_t* f = &foreground.argb[(size_t(fy) * size_t(foreground.side) + size_t(fx)) * 4];
      uint8_t* b = &background->argb[at];
      const unsigned fa = f[0], ba = b[0];
      // Foreground alpha 128 over an opaque background gives 128 + 127 = 255; colour 200 over 100
      // then gives (25600 + 12700 + 127) / 255 = 150. Adding half of outA rounds to nearest.
      const unsigned outA = fa + ba * (255 - fa) / 255;
      // Both pixels are fully transparent, and the colours below are divided by outA.
      if (outA == 0) continue;
      for (int c = 1; c < 4; ++c) {
        const unsigned premultiplied = f[c] * fa + b[c] * ba * (255 - fa) / 255;
        b[c] = uint8_t((premultiplied + outA / 2) / outA);
      }
      b[0] = uint8_t(outA);
    }
  }
}

}  // namespace

bool ImageForSize(IconRef ref, int wanted, IconImage* image) {
  const OpaqueIconRef* record = Lookup(ref);
  if (record == nullptr) return false;
  try {
    if (record->family != nullptr) return FamilyImage(record->family, wanted, image);
    if (!ImageForSize(record->background, wanted, image)) return false;
    IconImage foreground;
    // Asks for the background's actual side, not the wanted one, so the foreground is chosen for
    // the size it will be drawn at.
    if (!ImageForSize(record->foreground, image->side > 0 ? image->side : wanted, &foreground)) {
      return false;
    }
    if (foreground.side == 0) return true;
    if (image->side == 0) {
      *image = std::move(foreground);
      return true;
    }
    DrawOver(foreground, image);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ImageSizes(IconRef ref, std::vector<int>* sides) {
  sides->clear();
  for (int side : {16, 32, 48, 128, 256, 512, 1024}) {
    IconImage image;
    if (!ImageForSize(ref, side, &image)) return false;
    // A family with only 32 and 128 answers 16 with its 32 image, so comparing sides keeps just 32
    // and 128.
    if (image.side == side) sides->push_back(side);
  }
  return true;
}

// Points outside the square count as transparent. Others are scaled to an image pixel: x 63 of
// side 64 reads column 31 of a 32-pixel image.
uint8_t AlphaAt(const IconImage& image, int side, int x, int y) {
  if (image.side == 0 || side <= 0 || x < 0 || y < 0 || x >= side || y >= side) return 0;
  const size_t sx = size_t(x) * size_t(image.side) / size_t(side);
  const size_t sy = size_t(y) * size_t(image.side) / size_t(side);
  return image.argb[(sy * size_t(image.side) + sx) * 4];
}

}  // namespace iconrefs
