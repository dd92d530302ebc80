#include "plugin/fileicons/CustomIcons.h"

#include "FileForks.h"
#include "IconServices.h"
#include "MemoryManager.h"
#include "ResourceManager.h"
#include "plugin/fileicons/FinderUpdate.h"
#include "plugin/iconfamily/IconFamilyObject.h"

namespace {

constexpr ResID kCustomIconID = -16455;
constexpr OSType kFamilyResourceType = FourCC("icns");
constexpr SInt8 kReadWritePermission = 3;
constexpr int32_t kNoResourceFile = -20;

// Old-style members written beside 'icns' for systems that read only them, in this order.
constexpr OSType kCompatTypes[] = {FourCC("icl8"), FourCC("icl4"), FourCC("ICN#"),
                                   FourCC("ics8"), FourCC("ics4"), FourCC("ics#")};
// Everything a custom icon may have left in a fork, in the order it is removed.
constexpr OSType kCustomIconTypes[] = {FourCC("icns"), FourCC("icl8"), FourCC("icl4"),
                                       FourCC("ICN#"), FourCC("ics8"), FourCC("ics4"),
                                       FourCC("ics#"), FourCC("icm8"), FourCC("icm4"),
                                       FourCC("icm#")};

const unsigned char kEmptyName[] = {0};
const unsigned char kIconName[] = {4, 'I', 'c', 'o', 'n'};

// Removes the custom-icon resource of that type from the resource chain, if there is one. The
// handle is disposed of only once the Resource Manager has let go of it.
void RemoveCustomIconResource(OSType type) {
  Handle old = GetResource(type, kCustomIconID);
  if (!old) return;
  RemoveResource(old);
  if (ResError() == noErr) DisposeHandle(old);
}

bool RefNumOpened(ResFileRefNum refNum) { return refNum != -1 && refNum != 0; }

}  // namespace

void addResourceType(Handle family, OSType type) {
  Handle member = NewHandle(0);
  if (!member) return;
  if (GetIconFamilyData(family, type, member) != noErr || GetHandleSize(member) <= 0) {
    DisposeHandle(member);  // a member the family lacks is not written
    return;
  }
  RemoveCustomIconResource(type);
  AddResource(member, type, kCustomIconID, kIconName);
  if (ResError() != noErr) DisposeHandle(member);  // refused: still ours
}

int32_t setAsCustomIconForFile(REALfolderItem file, REALobject icon, RBBoolean compat) {
  IconFamilyClassData* family = FamilyInstance(icon);
  if (!family) return -1;
  OpenedItem item;
  if (const int32_t status = OpenItem(file, &item); status != 0) return status;

  // Without the Finder information nothing can be written: that is a failure, not success.
  FInfo info;
  OSErr err = FSpGetFInfo(&item.spec, &info);
  if (err != noErr) return err;

  FSpCreateResFile(&item.spec, info.fdCreator, info.fdType, 0);
  err = ResError();
  if (err != noErr && err != dupFNErr) return err;
  const ResFileRefNum refNum = FSpOpenResFile(&item.spec, kReadWritePermission);
  if (!RefNumOpened(refNum)) return kNoResourceFile;

  Handle copy = family->handle;
  err = HandToHand(&copy);
  if (err != noErr) {
    CloseResFile(refNum);
    return err;
  }
  RemoveCustomIconResource(kFamilyResourceType);
  AddResource(copy, kFamilyResourceType, kCustomIconID, kEmptyName);
  err = ResError();
  if (err != noErr) {
    DisposeHandle(copy);
    CloseResFile(refNum);
    return err;
  }
  if (compat)
    for (OSType type : kCompatTypes) addResourceType(family->handle, type);
  CloseResFile(refNum);
  if ((err = ResError()) != noErr) return err;

  // The Finder looks at the file again once its inited bit is clear.
  info.fdFlags = UInt16((info.fdFlags | kHasCustomIcon) & ~kHasBeenInited);
  if ((err = FSpSetFInfo(&item.spec, &info)) != noErr) return err;
  TellSystemItemChanged(item);
  return 0;
}

int32_t removeCustomIconFromFile(REALfolderItem file) {
  OpenedItem item;
  if (const int32_t status = OpenItem(file, &item); status != 0) return status;
  const ResFileRefNum refNum = FSpOpenResFile(&item.spec, kReadWritePermission);
  if (!RefNumOpened(refNum)) return kNoResourceFile;
  UseResFile(refNum);
  for (OSType type : kCustomIconTypes) RemoveCustomIconResource(type);
  const SInt16 typesLeft = Count1Types();
  CloseResFile(refNum);
  OSErr err = ResError();
  if (err != noErr) return err;

  // A fork left with nothing in it is emptied; failures here change nothing that matters.
  if (typesLeft == 0) {
    SInt16 fork = 0;
    if (FSpOpenRF(&item.spec, fsCurPerm, &fork) == noErr) {
      SInt32 length = 0;
      if (GetEOF(fork, &length) == noErr) SetEOF(fork, 0);
      FSClose(fork);
    }
  }

  FInfo info;
  if ((err = FSpGetFInfo(&item.spec, &info)) != noErr) return err;
  info.fdFlags = UInt16(info.fdFlags & ~(kHasCustomIcon | kHasBeenInited));
  if ((err = FSpSetFInfo(&item.spec, &info)) != noErr) return err;
  return TellSystemItemChanged(item);
}

int32_t FinderUpdateObject(REALfolderItem file) {
  OpenedItem item;
  if (const int32_t status = OpenItem(file, &item); status != 0) return status;
  return TellSystemItemChanged(item);
}
