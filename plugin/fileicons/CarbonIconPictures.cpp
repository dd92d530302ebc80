/*
 * Resolves a file to an icon reference, expands that into a temporary icon family and lets the
 * selectors pick pictures from it, then gives back both the family and the reference.
 */
#include "plugin/fileicons/CarbonIconPictures.h"

#include "IconReferences.h"
#include "MemoryManager.h"
#include "plugin/icon/IconObject.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/ImageSelection.h"

void CarbonFileIcon(REALfolderItem file, int32_t width, REALpicture* image, REALpicture* mask) {
  IconClassData icon = {};
  MakeIconFileInternal(&icon, file);
  if (icon.handle == nullptr) return;
  IconFamilyHandle familyHandle = nullptr;
  IconRefToIconFamily(static_cast<IconRef>(icon.handle), kSelectorAllAvailableData, &familyHandle);
  if (familyHandle != nullptr) {
    IconFamilyClassData family = {};
    family.handle = familyHandle;
    family.Valid = true;
    family.Release = true;
    // Short-circuiting stops at the first selector that returns true; the last one's result is
    // ignored, since nothing is left to try.
    if (!SelectImageAndMaskExactSize(&family, width, image, mask) &&
        !SelectImageAndMaskBigger(&family, width, image, mask)) {
      SelectImageAndMaskSmaller(&family, width, image, mask);
    }
    if (family.Release && family.handle != nullptr) DisposeHandle(family.handle);
  }
  if (icon.Release) ReleaseIconRef(static_cast<IconRef>(icon.handle));
}
