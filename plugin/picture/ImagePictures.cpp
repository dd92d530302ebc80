/*
 * Turns an NSImage into host pictures, once for its colours and once for its transparency. Both
 * ways take the pixel size from ImagePixels and paint through DrawImageInto, which borrows the
 * thread's current graphics context and puts it back. The colour path paints into the new
 * picture's own storage while its description is locked. The mask path paints into a temporary
 * alpha buffer and copies that, inverted, through a PictureWriter.
 */
#include "plugin/picture/ImagePictures.h"

#include <cstdint>
#include <cstdlib>

#include "CoreGraphics.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/picture/PictureEditor.h"

namespace {

constexpr int32_t kBitmapContextDescription = 8;
constexpr int32_t kMaxMaskSide = 0x7FFF;

// The image's size in whole pixels, truncated towards zero; false for nil, invalid or empty.
bool ImagePixels(NSImage* image, int32_t* width, int32_t* height) {
  if (image == nullptr || !image->isValid()) return false;
  const NSSize size = image->size();
  // Out of range (or not a number) counts as empty rather than as a wrapped integer.
  if (!(size.width >= 1) || !(size.height >= 1) || !(size.width < 2147483648.0f) ||
      !(size.height < 2147483648.0f)) {
    return false;
  }
  *width = int32_t(size.width);
  *height = int32_t(size.height);
  return true;
}

// Draws the image over the whole of ctx (width x height) through a graphics context of its
// own, then makes the caller's context current again. False when none could be made.
bool DrawImageInto(NSImage* image, CGContextRef ctx, int32_t width, int32_t height) {
  NSGraphicsContext* kept = NSGraphicsContext::currentContext();
  // Keeps the caller's context alive while another one is current; the release comes only after it
  // has been put back.
  if (kept != nullptr) kept->retain();
  bool drawn = false;
  NSGraphicsContext* context = NSGraphicsContext::graphicsContextWithGraphicsPort(ctx, NO);
  if (context != nullptr) {
    NSGraphicsContext::setCurrentContext(context);
    context->saveGraphicsState();
    // The same rectangle serves as target and source, so nothing is scaled: an image 16.5 wide
    // gives width 16, and the last half unit is cut off.
    const NSRect all = NSMakeRect(0, 0, CGFloat(width), CGFloat(height));
    image->drawInRect(all, all, NSCompositeCopy, 1.0f);
    context->restoreGraphicsState();
    context->flushGraphics();
    drawn = true;
  }
  NSGraphicsContext::setCurrentContext(kept);
  if (kept != nullptr) kept->release();
  return drawn;
}

}  // namespace

REALpicture NSImageCopyPictureRect(NSImage* image) {
  bool noBitmapContext = false;
  return NSImageCopyPictureRectTelling(image, &noBitmapContext);
}

REALpicture NSImageCopyPictureRectTelling(NSImage* image, bool* noBitmapContext) {
  *noBitmapContext = false;
  int32_t width = 0, height = 0;
  if (!ImagePixels(image, &width, &height)) return nullptr;
  REALpicture picture = REALNewPicture(width, height, 32);
  if (picture == nullptr) return nullptr;
  REALpictureDescription description = {};
  // A host without the entry point has locked nothing, and is not asked to unlock.
  const bool locked = REALLockPictureDescription(picture, &description) || description.type != 0;
  if (description.type != kBitmapContextDescription || description.storage == nullptr) {
    if (locked) REALUnlockPictureDescription(picture);
    REALUnlockObject(reinterpret_cast<REALobject>(picture));
    *noBitmapContext = true;
    return nullptr;
  }
  // The context belongs to the picture's storage, so the description stays locked until the
  // drawing is flushed.
  const bool drawn =
      DrawImageInto(image, static_cast<CGContextRef>(description.storage), width, height);
  REALUnlockPictureDescription(picture);
  if (!drawn) {
    REALUnlockObject(reinterpret_cast<REALobject>(picture));
    return nullptr;
  }
  // The pixels changed behind the host's back, so a rendering it cached earlier must go.
  REALPictureClearCache(picture);
  return picture;
}

REALpicture NSImageCopyPictureMask(NSImage* image) {
  int32_t width = 0, height = 0;
  if (!ImagePixels(image, &width, &height)) return nullptr;
  CGColorSpaceRef grey = CGColorSpaceCreateDeviceGray();
  if (grey == nullptr) return nullptr;
  // Multiplied in 64 bits: 65536 x 65536 is 4294967296, which would wrap to 0 in 32 bits but is
  // refused here.
  const uint64_t count = uint64_t(width) * uint64_t(height);
  if (count < 1 || count > 0x7FFFFFFF) {
    CGColorSpaceRelease(grey);
    return nullptr;
  }
  // Zeroed memory means fully clear, so pixels the image leaves untouched come out white in the
  // mask.
  auto* alpha = static_cast<uint8_t*>(std::calloc(size_t(count), 1));
  if (alpha == nullptr) {
    CGColorSpaceRelease(grey);
    return nullptr;
  }
  REALpicture result = nullptr;
  // One byte per pixel and rows of exactly width bytes, which is why the copy below can step by
  // width.
  CGContextRef ctx = CGBitmapContextCreate(alpha, size_t(width), size_t(height), 8, size_t(width),
                                           grey, kCGImageAlphaOnly);
  if (ctx != nullptr) {
    const bool drawn = DrawImageInto(image, ctx, width, height);
    // The context goes before the buffer it draws into; the buffer itself is freed at the end.
    CGContextRelease(ctx);
    if (drawn && width <= kMaxMaskSide && height <= kMaxMaskSide) {
      REALpicture picture = REALNewPicture(width, height, 32);
      if (picture != nullptr) {
        PictureWriter writer;
        const bool opened = writer.GetPictureEditor(picture, false, true);
        REALUnlockObject(reinterpret_cast<REALobject>(picture));  // the writer holds its own
        if (opened) {
          const uint8_t* row = alpha;
          for (int32_t r = 0; r < height; ++r, row += width) {
            for (int32_t c = 0; c < width; ++c) {
              // Alpha 255 gives 0 (black), alpha 0 gives 255 (white), and alpha 64 gives 191.
              const uint8_t v = uint8_t(255 - row[c]);
              writer.WritePixel(v, v, v);
            }
            writer.NextRow();
          }
          // Passes a reference on to the caller. When the writer did not open, the unlock above
          // already gave back the one from REALNewPicture and the result stays null.
          result = writer.RenderPictureWriter();
        }
      }
    }
  }
  CGColorSpaceRelease(grey);
  std::free(alpha);
  return result;
}
