#include "plugin/fileicons/FileIconPictures.h"

#include "plugin/bridge/HostBridge.h"
#include "plugin/fileicons/CarbonIconPictures.h"
#include "plugin/fileicons/CocoaIconPictures.h"
#include "plugin/picture/PictureCopy.h"

namespace {

void Release(REALpicture picture) {
  if (picture != nullptr) REALUnlockObject(reinterpret_cast<REALobject>(picture));
}

// The image or the mask alone, always width x width: AppKit's answer when it gives one, else
// the Carbon path's choice, brought to the width.
REALpicture OnePictureAtWidth(REALfolderItem file, int32_t width, bool wantMask) {
  REALpicture chosen = nullptr;
  const bool handled = wantMask ? GetIconCocoaMask(&chosen, file, width)
                                : GetIconCocoaPicture(&chosen, file, width);
  if (!handled) {
    CarbonFileIcon(file, width, wantMask ? nullptr : &chosen, wantMask ? &chosen : nullptr);
  }
  if (chosen == nullptr) return nullptr;
  REALpicture result = FixSize(chosen, width);
  Release(chosen);
  return result;
}

}  // namespace

REALpicture FileIconAtWidth(REALfolderItem file, int32_t width, int32_t /*windowsFlags*/) {
  REALpicture answer = nullptr;
  if (GetIconCocoa(&answer, file, width)) return answer;  // as AppKit made it, not resized

  REALpicture image = nullptr, mask = nullptr;
  CarbonFileIcon(file, width, &image, &mask);
  REALpicture picture = FixSize(image, width);
  REALpicture fixedMask = FixSize(mask, width);
  Release(image);
  Release(mask);
  if (width >= 1 && picture != nullptr && fixedMask != nullptr) {
    REALpicture ownMask = REALGetPictureMask(picture, true);
    if (ownMask != nullptr) {
      // The picture is given out also when the mask could not be drawn into it.
      GraphicsDrawPicture(ownMask, fixedMask, width, width, width, width);
      Release(ownMask);
    }
  }
  Release(fixedMask);
  return picture;
}

REALpicture getIconMaskQOX(REALfolderItem file, int32_t width, int32_t /*windowsFlags*/) {
  return OnePictureAtWidth(file, width, true);
}

REALpicture getIconImageQOX(REALfolderItem file, int32_t width, int32_t /*windowsFlags*/) {
  return OnePictureAtWidth(file, width, false);
}

// These draw nothing here; they are registered so that scripts calling them still run.
void drawicon(REALfolderItem, REALgraphics, int32_t, int32_t) {}
void drawiconw(REALfolderItem, REALgraphics, int32_t, int32_t, int32_t) {}
void drawiconw2(REALfolderItem, REALgraphics, int32_t, int32_t, int32_t, int32_t) {}
