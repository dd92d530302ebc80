#include "plugin/fileicons/CocoaIconPictures.h"

#include "plugin/bridge/HostBridge.h"
#include "plugin/picture/ImagePictures.h"
#include "plugin/picture/PictureCopy.h"
#include "plugin/text/CocoaFrame.h"
#include "plugin/text/StringConversion.h"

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

REALpicture MaskedPictureFromImage(NSImage* image, bool* noBitmapContext) {
  bool unused = false;
  if (noBitmapContext == nullptr) noBitmapContext = &unused;
  *noBitmapContext = false;
  if (image == nullptr) return nullptr;
  if (!AnyRepresentationHasAlpha(image)) return NSImageCopyPictureRectTelling(image, noBitmapContext);
  REALpicture mask = NSImageCopyPictureMask(image);
  if (mask == nullptr) return nullptr;
  REALpicture picture = NSImageCopyPictureRectTelling(image, noBitmapContext);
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

namespace {

// The common part of the three: the icon at width x width points, then the own step. The
// picture goes into the slot only once the work is through, so that nothing made before an
// exception is left behind in it.
bool AskAppKit(REALpicture* slot, REALfolderItem file, int32_t width,
               REALpicture (*ownStep)(NSImage* image, bool* noBitmapContext)) {
  *slot = nullptr;
  REALpicture answer = nullptr;
  const bool handled = InCocoaFrame(false, [&]() {
    NSString* path = NewNSStringPath(file);
    if (path == nullptr) return false;
    NSImage* image = NSWorkspace::sharedWorkspace()->iconForFile(path);
    if (image == nullptr) return true;
    image->setSize(NSMakeSize(CGFloat(width), CGFloat(width)));
    bool noBitmapContext = false;
    answer = ownStep(image, &noBitmapContext);
    // Console pictures cannot take AppKit's drawing; Icon Services can still give the icon.
    return !noBitmapContext;
  });
  if (handled) {
    *slot = answer;
  } else if (answer != nullptr) {
    Release(answer);
  }
  return handled;
}

}  // namespace

bool GetIconCocoa(REALpicture* slot, REALfolderItem file, int32_t width) {
  return AskAppKit(slot, file, width, &MaskedPictureFromImage);
}

bool GetIconCocoaPicture(REALpicture* slot, REALfolderItem file, int32_t width) {
  return AskAppKit(slot, file, width, &NSImageCopyPictureRectTelling);
}

bool GetIconCocoaMask(REALpicture* slot, REALfolderItem file, int32_t width) {
  return AskAppKit(slot, file, width, [](NSImage* image, bool*) {
    return NSImageCopyPictureMask(image);  // written pixel by pixel: every store takes it
  });
}
