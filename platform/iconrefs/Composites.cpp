// Composite icons and icons turned back into families.
#include "IconImage.h"

#include "MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace iconrefs {
namespace {

// Pairs a side with the member types written for it; a colour of 0 means the size gets only its
// ARGB member.
struct FlatMember {
  int side;
  OSType argb;
  OSType colour;  // a classic colour member and its mask, for readers that want those
  OSType mask;
};

constexpr FlatMember kFlatMembers[] = {
    {16, kIcon16PixelARGBData, kSmall32BitData, kSmall8BitMask},
    {32, kIcon32PixelARGBData, kLarge32BitData, kLarge8BitMask},
    {48, kIcon48PixelARGBData, kHuge32BitData, kHuge8BitMask},
    {128, kIcon128PixelARGBData, kThumbnail32BitData, kThumbnail8BitMask},
    {256, kIcon256PixelARGBData, 0, 0},
    {512, kIcon512PixelARGBData, 0, 0},
    {1024, kIcon1024PixelARGBData, 0, 0},
};

// The handle only carries the bytes and is disposed of whether or not the family accepted them.
OSErr Store(IconFamilyHandle family, OSType type, const std::vector<uint8_t>& bytes) {
  Handle member = NewHandle(Size(bytes.size()));
  if (member == nullptr) return memFullErr;
  std::memcpy(*member, bytes.data(), bytes.size());
  const OSErr status = SetIconFamilyData(family, type, member);
  DisposeHandle(member);
  return status;
}

// The composite drawn at every size its parts give, as a family of its own.
OSErr FlattenComposite(IconRef ref, IconFamilyHandle family) {
  std::vector<int> sides;
  if (!ImageSizes(ref, &sides)) return memFullErr;
  for (const FlatMember& m : kFlatMembers) {
    // A side missing from the list has no image of exactly that size and gets no member.
    if (std::find(sides.begin(), sides.end(), m.side) == sides.end()) continue;
    IconImage image;
    if (!ImageForSize(ref, m.side, &image) || image.side != m.side) return memFullErr;
    OSErr status = Store(family, m.argb, image.argb);
    if (status == noErr && m.colour != 0) {
      const size_t count = size_t(m.side) * size_t(m.side);
      // Splits alpha from colour: a pixel of 128, 10, 20, 30 gives mask 128 and colour 0, 10, 20,
      // 30. The alpha has to be copied before its byte is cleared.
      std::vector<uint8_t> colour(image.argb), mask(count);
      for (size_t i = 0; i < count; ++i) {
        mask[i] = colour[i * 4];
        colour[i * 4] = 0;
      }
      status = Store(family, m.colour, colour);
      if (status == noErr) status = Store(family, m.mask, mask);
    }
    if (status != noErr) return status;
  }
  return noErr;
}

}  // namespace
}  // namespace iconrefs

using namespace iconrefs;

extern "C" {

OSErr IconRefToIconFamily(IconRef theIconRef, IconSelectorValue, IconFamilyHandle* iconFamily) {
  const OpaqueIconRef* record = Lookup(theIconRef);
  if (record == nullptr) return invalidIconRefErr;
  if (iconFamily == nullptr) return paramErr;
  if (record->family != nullptr) {
    // HandToHand replaces the variable with a new handle, so the record keeps its own and the
    // caller owns the duplicate.
    Handle copy = record->family;
    const OSErr status = HandToHand(&copy);
    if (status != noErr) return status;
    *iconFamily = copy;
    return noErr;
  }
  Handle family = NewHandle(0);
  if (family == nullptr) return memFullErr;
  // This value stands if FlattenComposite throws, as when a vector can't be allocated; the catch
  // keeps such exceptions from leaving a C function.
  OSErr status = memFullErr;
  try {
    status = FlattenComposite(theIconRef, family);
  } catch (const std::exception&) {
  }
  // Some members may already be stored, so the partial family is dropped and the caller's variable
  // stays untouched.
  if (status != noErr) {
    DisposeHandle(family);
    return status;
  }
  *iconFamily = family;
  return noErr;
}

// Counts the call before any check, so refused calls are counted too. On success the caller holds
// the composite's one owner.
OSErr CompositeIconRef(IconRef backgroundIconRef, IconRef foregroundIconRef,
                       IconRef* compositeIconRef) {
  ++platform::IconRefCalls().compositeCalls;
  if (compositeIconRef == nullptr) return paramErr;
  if (Lookup(backgroundIconRef) == nullptr || Lookup(foregroundIconRef) == nullptr) {
    return invalidIconRefErr;
  }
  IconRef composite = NewCompositeIcon(backgroundIconRef, foregroundIconRef);
  if (composite == nullptr) return memFullErr;
  *compositeIconRef = composite;
  return noErr;
}

// A plain icon also answers noErr, with both parts null, so callers tell the two kinds apart by
// the parts. The parts are lent: no owner is added for the caller.
OSErr IsIconRefComposite(IconRef compositeIconRef, IconRef* backgroundIconRef,
                         IconRef* foregroundIconRef) {
  const OpaqueIconRef* record = Lookup(compositeIconRef);
  if (record == nullptr) return invalidIconRefErr;
  if (backgroundIconRef == nullptr || foregroundIconRef == nullptr) return paramErr;
  *backgroundIconRef = record->background;
  *foregroundIconRef = record->foreground;
  return noErr;
}

}  // extern "C"
