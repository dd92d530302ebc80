#include "plugin/fileicons/CocoaIconPictures.h"

#include "plugin/bridge/HostBridge.h"
#include "plugin/picture/ImagePictures.h"
#include "plugin/picture/PictureCopy.h"

namespace {

bool AnyRepresentationHasAlpha(NSImage* image) {
  NSArray* representations = image->representations();
  const NSUInteger count = representations != nullptr ? representations->count() : 0;
  for (NSUInteger i = 0; i < count; ++i) {
    auto* representation = static_cast<NSImageRep*>(representations->objectAtIndex(i));
    if (representation->hasAlpha()) return true;
  }
  return false;
}

void Release(REALpicture picture) {
  if (picture != nullptr) REALUnlockObject(reinterpret_cast<REALobject>(picture));
}

}  // namespace

REALpicture MaskedPictureFromImage(NSImage* image) {
  if (image == nullptr) return nullptr;
  if (!AnyRepresentationHasAlpha(image)) return NSImageCopyPictureRect(image);
  REALpicture mask = NSImageCopyPictureMask(image);
  if (mask == nullptr) return nullptr;
  REALpicture picture = NSImageCopyPictureRect(image);
  if (picture == nullptr) {
    Release(mask);
    return nullptr;
  }
  int32_t width = 0, height = 0;
  if (!REALGetPropValueInt32(reinterpret_cast<REALobject>(picture), "Width", &width)) width = 0;
  if (!REALGetPropValueInt32(reinterpret_cast<REALobject>(picture), "Height", &height)) height = 0;
  bool drawn = false;
  if (width >= 1 && height >= 1) {
    REALpicture ownMask = REALGetPictureMask(picture, true);
    if (ownMask != nullptr) {
      drawn = GraphicsDrawPicture(ownMask, mask, width, height, width, height);
      Release(ownMask);
    }
  }
  Release(mask);
  if (drawn) return picture;
  Release(picture);
  return nullptr;
}
