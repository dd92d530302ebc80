#include "plugin/iconfamily/ImageSelection.h"

#include <cstddef>

#include "IconServices.h"
#include "MemoryManager.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/MemberCatalogue.h"
#include "plugin/iconfamily/MemberDecoding.h"
#include "plugin/picture/PictureCopy.h"
#include "plugin/picture/PictureEditor.h"
#include "plugin/bridge/HostBridge.h"

namespace {

// One member as the choice tries it: its type and, for the 1-bit members, which half.
struct MemberChoice {
  OSType type;
  MemberPart part;
};

enum class AlphaUse : uint8_t {
  kNever,  // the older members only ('ic04' and 'ic05' are for GetIconImage alone)
  kFirst,  // the alpha member, then the older members
  kOnly,   // the alpha member alone
};

constexpr size_t kMaxImageChoices = 4;
constexpr size_t kMaxMaskChoices = 2;

// What each standard size tries, in order of preference; a type of 0 ends a list.
struct SizePreference {
  int32_t size;
  AlphaUse alpha;
  MemberChoice images[kMaxImageChoices];
  MemberChoice masks[kMaxMaskChoices];
};

// Smallest first: the search towards bigger sizes walks it forwards, towards smaller backwards.
constexpr SizePreference kSizePreferences[] = {
    {16, AlphaUse::kNever,
     {{kSmall32BitData, kWholeMember}, {kSmall8BitData, kWholeMember},
      {kSmall4BitData, kWholeMember}, {kSmall1BitMask, kFirstHalf}},
     {{kSmall8BitMask, kWholeMember}, {kSmall1BitMask, kSecondHalf}}},
    {32, AlphaUse::kNever,
     {{kLarge32BitData, kWholeMember}, {kLarge8BitData, kWholeMember},
      {kLarge4BitData, kWholeMember}, {kLarge1BitMask, kFirstHalf}},
     {{kLarge8BitMask, kWholeMember}, {kLarge1BitMask, kSecondHalf}}},
    {48, AlphaUse::kFirst,
     {{kHuge32BitData, kWholeMember}, {kHuge8BitData, kWholeMember},
      {kHuge4BitData, kWholeMember}, {kHuge1BitMask, kFirstHalf}},
     {{kHuge8BitMask, kWholeMember}, {kHuge1BitMask, kSecondHalf}}},
    {128, AlphaUse::kFirst, {{kThumbnail32BitData, kWholeMember}},
     {{kThumbnail8BitMask, kWholeMember}}},
    {256, AlphaUse::kOnly, {}, {}},
    {512, AlphaUse::kOnly, {}, {}},
    {1024, AlphaUse::kOnly, {}, {}},
};
constexpr size_t kSizeCount = sizeof(kSizePreferences) / sizeof(kSizePreferences[0]);

const SizePreference* FindPreference(int32_t size) {
  for (const SizePreference& preference : kSizePreferences) {
    if (preference.size == size) return &preference;
  }
  return nullptr;
}

void ClearSlot(REALpicture* slot) {
  if (slot == nullptr || *slot == nullptr) return;
  REALUnlockObject(*slot);
  *slot = nullptr;
}

// One attempt: the member decoded with a colour table of its own.
REALpicture DecodeMember(IconFamilyClassData* data, const MemberChoice& choice) {
  const IconMember* member = FindMemberByTypeAndPart(choice.type, choice.part);
  return member == nullptr ? nullptr : DecodeCatalogueMember(data, *member);
}

// Tries the list in order until one member gives a picture; true when the slot holds one.
bool TryMembers(IconFamilyClassData* data, const MemberChoice* choices, size_t count,
                REALpicture* slot) {
  for (size_t i = 0; i < count && choices[i].type != 0; ++i) {
    ClearSlot(slot);
    *slot = DecodeMember(data, choices[i]);
    if (*slot != nullptr) return true;
  }
  return *slot != nullptr;
}

// Opens a writer on a new size x size picture; the writer keeps the only reference.
bool OpenNewPicture(PictureWriter& writer, int32_t size) {
  REALpicture picture = REALNewPicture(size, size, 32);
  if (picture == nullptr) return false;
  const bool opened = writer.GetPictureEditor(picture, false, true);
  REALUnlockObject(picture);
  return opened;
}

// Opens a writer on the own mask of a picture, made for it when it has none.
bool OpenOwnMask(PictureWriter& writer, REALpicture picture) {
  REALpicture ownMask = picture == nullptr ? nullptr : REALGetPictureMask(picture, true);
  if (ownMask == nullptr) return false;
  const bool opened = writer.GetPictureEditor(ownMask, false, true);
  REALUnlockObject(ownMask);
  return opened;
}

// Writes the A, R, G, B pixels of an alpha member: colours unchanged into the image, grey
// 255 - alpha into the mask.
void DecodeAlphaPixels(const unsigned char* source, int32_t size, PictureWriter* image,
                       PictureWriter* mask) {
  for (int32_t y = 0; y < size; ++y) {
    if (image != nullptr) {
      image->WriteRowFromARGB(source, size, false);
      image->NextRow();
    }
    if (mask != nullptr) {
      mask->WriteGreyRow(source, 4, size, true);
      mask->NextRow();
    }
    source += static_cast<size_t>(size) * 4;
  }
}

// Exact size, then bigger, then smaller, each only if the one before failed.
void Choose(IconFamilyClassData* data, int32_t width, REALpicture* image, REALpicture* mask) {
  if (SelectImageAndMaskExactSize(data, width, image, mask)) return;
  if (SelectImageAndMaskBigger(data, width, image, mask)) return;
  SelectImageAndMaskSmaller(data, width, image, mask);
}

// The alpha member of a size: its colours into a new *image and its alpha as grey levels into
// a new *mask, or, with maskInImage, into the image's own mask, which then needs no picture of
// its own drawn into it.
bool DecodeAlphaMember(IconFamilyClassData* data, int32_t size, REALpicture* image,
                       REALpicture* mask, bool maskInImage) {
  ClearSlot(mask);
  ClearSlot(image);
  if (data == nullptr) return false;
  data->LastError = -1;
  if (data->handle == nullptr) return false;
  const IconMember* member = FindAlphaMember(size);
  if (member == nullptr) return false;

  Handle bytes = NewHandle(0);
  if (bytes == nullptr) return false;
  const OSErr status = GetIconFamilyData(data->handle, member->type, bytes);
  data->LastError = status;
  // A member shorter than its rows (one still in a coded form) counts as missing: reading it
  // would run past its end.
  if (status != noErr || GetHandleSize(bytes) < member->dataLength) {
    DisposeHandle(bytes);
    return false;
  }
  HLock(bytes);

  bool decoded = false;
  if (image != nullptr || mask != nullptr) {
    PictureWriter imageWriter;
    PictureWriter maskWriter;
    const bool wantsMask = mask != nullptr || (maskInImage && image != nullptr);
    const bool ready = (image == nullptr || OpenNewPicture(imageWriter, size)) &&
                       (mask == nullptr || OpenNewPicture(maskWriter, size)) &&
                       (mask != nullptr || !wantsMask ||
                        OpenOwnMask(maskWriter, imageWriter.picture));
    if (ready) {
      DecodeAlphaPixels(reinterpret_cast<const unsigned char*>(*bytes), size,
                        image != nullptr ? &imageWriter : nullptr,
                        wantsMask ? &maskWriter : nullptr);
      if (mask != nullptr) *mask = maskWriter.RenderPictureWriter();
      if (image != nullptr) *image = imageWriter.RenderPictureWriter();
      decoded = true;
    }
  }

  HUnlock(bytes);
  DisposeHandle(bytes);
  return decoded;
}

}  // namespace

bool GetIconImageInternal(IconFamilyClassData* data, int32_t size, REALpicture* image,
                          REALpicture* mask) {
  return DecodeAlphaMember(data, size, image, mask, false);
}

bool SelectImageAndMaskExactSize(IconFamilyClassData* data, int32_t size, REALpicture* image,
                                 REALpicture* mask) {
  const SizePreference* preference = FindPreference(size);
  if (preference == nullptr) return false;
  if (preference->alpha == AlphaUse::kOnly) return GetIconImageInternal(data, size, image, mask);
  if (preference->alpha == AlphaUse::kFirst && GetIconImageInternal(data, size, image, mask)) {
    return true;
  }

  bool found = true;
  if (image != nullptr) found = TryMembers(data, preference->images, kMaxImageChoices, image);
  if (mask != nullptr) {
    found = TryMembers(data, preference->masks, kMaxMaskChoices, mask) && found;
  }
  if (found) return true;
  ClearSlot(mask);
  ClearSlot(image);
  return false;
}

bool SelectImageAndMaskBigger(IconFamilyClassData* data, int32_t size, REALpicture* image,
                              REALpicture* mask) {
  for (const SizePreference& preference : kSizePreferences) {
    if (size > preference.size) continue;
    if (SelectImageAndMaskExactSize(data, preference.size, image, mask)) return true;
  }
  return false;
}

void SelectImageAndMaskSmaller(IconFamilyClassData* data, int32_t size, REALpicture* image,
                               REALpicture* mask) {
  for (size_t i = kSizeCount; i-- > 0;) {
    const int32_t standard = kSizePreferences[i].size;
    if (size < standard) continue;
    if (SelectImageAndMaskExactSize(data, standard, image, mask)) return;
  }
}

REALpicture FamilyIconAtWidth(REALobject object, int32_t width) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr || data->handle == nullptr) return nullptr;
  REALpicture image = nullptr;
  REALpicture mask = nullptr;
  // An alpha member of the very width gives its mask straight into the picture's own.
  const SizePreference* exact = FindPreference(width);
  if (exact != nullptr && exact->alpha != AlphaUse::kNever &&
      DecodeAlphaMember(data, width, &image, nullptr, true)) {
    return image;
  }
  Choose(data, width, &image, &mask);

  REALpicture picture = FixSize(image, width);
  REALpicture sizedMask = FixSize(mask, width);
  ClearSlot(&image);
  ClearSlot(&mask);
  if (width >= 1 && picture != nullptr && sizedMask != nullptr) {
    REALpicture ownMask = REALGetPictureMask(picture, true);
    if (ownMask != nullptr) {
      GraphicsDrawPicture(ownMask, sizedMask, width, width, width, width);
      REALUnlockObject(ownMask);
    }
  }
  ClearSlot(&sizedMask);
  return picture;
}

REALpicture geticonMask(REALobject object, int32_t width) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr || data->handle == nullptr) return nullptr;
  REALpicture mask = nullptr;
  Choose(data, width, nullptr, &mask);
  return mask;
}

REALpicture geticonImage(REALobject object, int32_t width) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr) return nullptr;
  data->LastError = -1;
  if (data->handle == nullptr) return nullptr;
  REALpicture image = nullptr;
  Choose(data, width, &image, nullptr);
  return image;
}

RBBoolean GetIconImage(REALobject object, int32_t size, REALpicture* pic, REALpicture* mask) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr) {
    ClearSlot(mask);
    ClearSlot(pic);
    return false;
  }
  return GetIconImageInternal(data, size, pic, mask);
}
