// The legacy picture store: a picture kept in a 32-bit QuickDraw off-screen world, whose
// description (type 4) hands out the world's port as its storage. Older hosts kept pictures
// this way; the plug-in's encoder copies from such a port directly with CopyBits.
//
// The world's pixels are x, R, G, B; the x byte holds the alpha of a picture with an alpha
// channel and 0 otherwise. QuickDraw is opened from the frameworks folder the way the plug-in
// opens it; without it no such store can be made.
#pragma once

#include <cstdint>
#include <memory>

#include "QuickDraw.h"
#include "host/pictures/PixelStore.h"

namespace host {

class QuickDrawWorldStore : public PixelStore {
 public:
  // A world of width x height pixels, all white (opaque) or, with alpha, all transparent; null
  // when QuickDraw cannot be loaded or the world cannot be made.
  static std::unique_ptr<QuickDrawWorldStore> Create(int32_t width, int32_t height,
                                                     bool hasAlpha);
  ~QuickDrawWorldStore() override;
  QuickDrawWorldStore(const QuickDrawWorldStore&) = delete;
  QuickDrawWorldStore& operator=(const QuickDrawWorldStore&) = delete;

  int32_t descriptionType() const override;
  void* storage() const override { return world_; }
  void ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const override;
  void WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels) override;
  GWorldPtr world() const { return world_; }

 private:
  QuickDrawWorldStore(GWorldPtr world, PixMapHandle pixmap, int32_t width, int32_t height,
                      bool hasAlpha);
  // The first of count pixels at (x, y), or null outside the world.
  uint8_t* At(int32_t x, int32_t y, int32_t count) const;

  GWorldPtr world_;
  PixMapHandle pixmap_;  // locked while the store lives, so base_ stays valid
  uint8_t* base_;
  long rowBytes_;
  int32_t width_;
  int32_t height_;
  bool hasAlpha_;
};

// The host configuration asks for this store with the setting "pictureStore" set to
// "quickdraw"; true when the active host's configuration does.
constexpr const char* kQuickDrawStoreSetting = "quickdraw";
bool QuickDrawStoreSelected();

// The store as MakePixelStore's signature has it, for the store kind of QuickDraw worlds.
std::unique_ptr<PixelStore> MakeQuickDrawWorldStore(int32_t width, int32_t height,
                                                    bool hasAlpha);

}  // namespace host
