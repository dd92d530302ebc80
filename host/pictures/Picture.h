// Host pictures: a pixel store, the properties Width, Height and HasAlphaChannel, a mask
// picture made on demand, the description lock and the cached rendering the host keeps.
//
// "newPicture"(w, h, 32) makes a picture without alpha channel; tests and tools also make
// pictures with one, as a script's picture of that kind would be. The store follows the
// active host: bitmap contexts on the desktop, libgd images in console and web applications.
// Settings of the host configuration (for tests):
//   "pictureStore"              "bitmapContext" or "console": overrides the application kind;
//                               "quickdraw": scripts' pictures are kept in QuickDraw worlds
//                               (description type 4), the plug-in's new ones in the
//                               application's store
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

  // Direct pixel access for the host's own drawing, tests and tools: count pixels of row y
  // from column x on, or one pixel. Out-of-range reads give transparent black and
  // out-of-range writes do nothing. Pictures without alpha channel read opaque.
  void ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const;
  void WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels);
  Rgba Pixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, Rgba pixel);
  void Fill(Rgba pixel);

  // The mask picture (black = opaque), or null; Mask(true) makes an all-black one of the
  // same size on first use. Pictures with an alpha channel have no mask. The picture keeps
  // its own reference; the caller gets none.
  Picture* Mask(bool create);
  Picture* mask() const { return mask_; }
  // Takes mask (its own reference) as the mask of a picture that has neither alpha nor a mask
  // yet, instead of a copy of its levels; false, and nothing taken, unless mask is another
  // picture of the same size without alpha or a mask of its own.
  bool UseAsMask(Picture* mask);
  // Gray level 0..255 of the mask at (x, y): 0 (opaque) without a mask.
  uint8_t MaskLevel(int32_t x, int32_t y) const;
  // The pixels as drawn: the mask, and the alpha channel, merged into their alpha.
  void CompositedRow(int32_t x, int32_t y, int32_t count, Rgba* out) const;
  Rgba Composited(int32_t x, int32_t y) const;

  // Description locks, held by the plug-in between "REAL(Un)LockPictureDescription" calls.
  // They nest: the plug-in keeps a reader's typed lock while it takes the untyped one, and
  // each unlock gives back one. UnlockDescription is false when none is held.
  bool descriptionLocked() const { return locks_ > 0; }
  long descriptionLocks() const { return locks_; }
  void LockDescription();
  bool UnlockDescription();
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
  // The part [*from, *to) of count pixels from (x, y) that lies in the picture; false if none.
  bool CutRow(int32_t x, int32_t y, int32_t count, int32_t* from, int32_t* to) const;

  std::unique_ptr<PixelStore> store_;
  StoreKind storeKind_;
  int32_t width_;
  int32_t height_;
  bool hasAlpha_;
  Picture* mask_ = nullptr;  // one host reference
  long locks_ = 0;
  long cacheClears_ = 0;
};

// The store pictures of the active host use, and the alpha info of their contexts.
StoreKind CurrentStoreKind();
// The store of the pictures the plug-in asks for ("newPicture"): the application's own, also on
// a host whose scripts' pictures are kept in QuickDraw worlds, where the plug-in's editors
// could open none of them.
StoreKind NewPictureStoreKind();
uint32_t CurrentAlphaInfo(bool hasAlpha);

// Description locks not given back right now, every nested lock counted (a leak when a test
// ends).
long LockedPictureCount();

}  // namespace host
