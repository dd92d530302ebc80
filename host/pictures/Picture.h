// Host pictures: a pixel store, the properties Width, Height and HasAlphaChannel, a mask
// picture made on demand, the description lock and the cached rendering the host keeps.
//
// "newPicture"(w, h, 32) makes a picture without alpha channel; tests and tools also make
// pictures with one, as a script's picture of that kind would be. The store follows the
// active host: bitmap contexts on the desktop, libgd images in console and web applications.
// Settings of the host configuration (for tests):
//   "pictureStore"              "bitmapContext" or "console": overrides the application kind
//   "pictureAlphaInfo"          alpha info of contexts without alpha, 0 to 6 (default 6;
//                               0 gives a 24-bit context, which the plug-in must refuse)
//   "pictureAlphaInfoWithAlpha" alpha info of contexts with alpha, 1 to 6 (default 2)
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/Object.h"
#include "host/pictures/PixelStore.h"

namespace host {

class Picture : public Object {
 public:
  // A new picture in the active host's store; one reference, owned by the plug-in (call
  // TakeFromPlugin() when host code keeps it). Null for a size outside 1..32767 or when the
  // store cannot be made. New pixels are opaque white, or transparent with alpha.
  static Picture* Create(int32_t width, int32_t height, bool hasAlpha);
  // The same in a given store, whatever the host's configuration.
  static Picture* CreateIn(StoreKind kind, int32_t width, int32_t height, bool hasAlpha,
                           uint32_t alphaInfo);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool hasAlpha() const { return hasAlpha_; }
  PixelStore& store() const { return *store_; }
  StoreKind storeKind() const { return storeKind_; }

  // Direct pixel access for tests and tools; out-of-range reads give transparent black and
  // out-of-range writes do nothing. Pictures without alpha channel read opaque.
  Rgba Pixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, Rgba pixel);
  void Fill(Rgba pixel);

  // The mask picture (black = opaque), or null; Mask(true) makes an all-black one of the
  // same size on first use. Pictures with an alpha channel have no mask. The picture keeps
  // its own reference; the caller gets none.
  Picture* Mask(bool create);
  Picture* mask() const { return mask_; }
  // Gray level 0..255 of the mask at (x, y): 0 (opaque) without a mask.
  uint8_t MaskLevel(int32_t x, int32_t y) const;
  // The pixel as drawn: the mask, and the alpha channel, merged into its alpha.
  Rgba Composited(int32_t x, int32_t y) const;

  // Description lock, held by the plug-in between "REAL(Un)LockPictureDescription" calls.
  bool descriptionLocked() const { return locked_; }
  void setDescriptionLocked(bool locked);
  long cacheClears() const { return cacheClears_; }
  void ClearCache() { ++cacheClears_; }

  bool GetInt(const std::string& name, int32_t* out) override;
  bool GetBool(const std::string& name, RBBoolean* out) override;
  bool IsA(const std::string& className) const override;
  void ReleaseHeld() override;

 protected:
  void OnLastRelease() override;

 private:
  Picture(std::unique_ptr<PixelStore> store, StoreKind kind, int32_t width, int32_t height,
          bool hasAlpha);
  ~Picture() override;

  std::unique_ptr<PixelStore> store_;
  StoreKind storeKind_;
  int32_t width_;
  int32_t height_;
  bool hasAlpha_;
  Picture* mask_ = nullptr;  // one host reference
  bool locked_ = false;
  long cacheClears_ = 0;
};

// The store pictures of the active host use, and the alpha info of their contexts.
StoreKind CurrentStoreKind();
uint32_t CurrentAlphaInfo(bool hasAlpha);

// Pictures whose description is locked right now (a leak when a test ends).
long LockedPictureCount();

}  // namespace host
