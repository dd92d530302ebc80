/*
 * Draws a picture into another, preferring the host's DrawPicture and falling back to a plain copy
 * of console pixel rows. FixSize builds on this to give a square picture of a wanted size.
 * GraphicsDrawPicture looks the method up on the destination's graphics object, and OwnCopy runs
 * only when that object, the method or the source is missing. OwnCopy holds both descriptions
 * locked while it reads and writes the rows.
 */
#include "plugin/picture/PictureCopy.h"

#include <cstring>

#include "plugin/picture/PictureDescription.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/PluginGlobals.h"

void AskForLegacyDrawPicture() {
  if (rbversion_rbversion < 2012.0) (void)hostentry::RuntimeGraphicsDrawPicture();
}

bool GraphicsDrawPicture(REALpicture destination, REALpicture source, int32_t width,
                         int32_t height, int32_t sourceWidth, int32_t sourceHeight) {
  REALgraphics graphics = REALGetPictureGraphics(destination);
  bool drawn = false;
  if (graphics != nullptr && source != nullptr) {
    auto draw = reinterpret_cast<hostapi::GraphicsDrawPictureMethod>(
        REALLoadObjectMethod(graphics, hostapi::kDrawPictureDeclaration));
    if (draw != nullptr) {
      // The call returns nothing to test, so having made it counts as drawn.
      draw(graphics, source, 0, 0, width, height, 0, 0, sourceWidth, sourceHeight);
      drawn = true;
    }
  }
  bool result = drawn;
  if (!drawn) {
    AskForLegacyDrawPicture();
    result = OwnCopy(destination, source, width, height, sourceWidth, sourceHeight);
  }
  if (graphics != nullptr) REALUnlockObject(graphics);
  return result;
}

bool OwnCopy(REALpicture destination, REALpicture source, int32_t width, int32_t height,
             int32_t sourceWidth, int32_t sourceHeight) {
  if (destination == nullptr || source == nullptr || sourceWidth != width ||
      sourceHeight != height) {
    return false;
  }
  REALpictureDescription from = {}, to = {};
  // Locks are taken source first; if the destination then refuses, the source must be unlocked
  // before leaving.
  if (!LockPictureDescriptionAs(source, &from, kPictureDescriptionConsole)) return false;
  if (!LockPictureDescriptionAs(destination, &to, kPictureDescriptionConsole)) {
    REALUnlockPictureDescription(source);
    REALPictureClearCache(destination);
    return false;
  }

  ConsoleRecord a, b;
  // Both records must agree in size, but the requested area may be smaller than they are: 50 x 20
  // out of two 100 x 100 records copies the top left part.
  const bool result = ReadConsoleRecord(from, &a) && ReadConsoleRecord(to, &b) &&
                      a.width == b.width && a.height == b.height &&
                      // The rows copied must exist in both records.
                      width <= a.width && height <= a.height;
  // A width of 0 or less copies nothing and still succeeds, as a height of 0 or less does.
  if (result && width > 0) {
    for (int32_t r = 0; r < height; ++r) {
      // Each row has its own pointer, so rows are copied singly, at 4 bytes per pixel: a width of
      // 50 moves 200 bytes.
      std::memcpy(b.rows[r], a.rows[r], size_t(width) * 4);
    }
  }

  REALUnlockPictureDescription(destination);
  REALUnlockPictureDescription(source);
  REALPictureClearCache(destination);
  return result;
}

REALpicture FixSize(REALpicture picture, int32_t size) {
  if (picture == nullptr) return nullptr;
  int32_t width = 0, height = 0;
  // A size that cannot be read counts as 0, so the picture is not taken to fit already when size
  // is positive.
  if (!REALGetPropValueInt32(picture, "Width", &width)) width = 0;
  if (!REALGetPropValueInt32(picture, "Height", &height)) height = 0;
  if (width == size && height == size) {
    // The extra reference lets the caller release the result the same way in both cases.
    REALLockObject(picture);
    return picture;
  }
  REALpicture fixed = REALNewPicture(size, size, 32);
  if (fixed == nullptr) return nullptr;
  GraphicsDrawPicture(fixed, picture, size, size, width, height);
  return fixed;
}
