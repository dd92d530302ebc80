/*
 * Keeps a picture's pixels in a locked 32-bit off-screen world and reads and writes them directly
 * by address. Create makes and checks the world before the constructor takes it over, and the
 * destructor unlocks and disposes of it. Row access goes through At, which turns a position into
 * an address or refuses the whole run.
 */
#include "host/legacypictures/QuickDrawWorldStore.h"

#include <strings.h>

#include <algorithm>
#include <cstddef>

#include "host/HostContext.h"
#include "host/legacypictures/QuickDrawFunctions.h"
#include "abi/HostInterface.h"

namespace host {

std::unique_ptr<QuickDrawWorldStore> QuickDrawWorldStore::Create(int32_t width, int32_t height,
                                                                 bool hasAlpha) {
  const QuickDrawFunctions* qd = LoadQuickDrawFunctions();
  // A Rect holds 16-bit signed coordinates, so 32767 is the largest side the casts below can keep.
  if (qd == nullptr || width < 1 || height < 1 || width > 32767 || height > 32767)
    return nullptr;
  const Rect bounds{0, 0, int16_t(height), int16_t(width)};
  GWorldPtr world = nullptr;
  if (qd->NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || world == nullptr)
    return nullptr;
  PixMapHandle pixmap = qd->GetGWorldPixMap(world);
  // The pixels are locked before their base address is taken, because the address is only
  // dependable while they are.
  if (pixmap == nullptr || !qd->LockPixels(pixmap)) {
    qd->DisposeGWorld(world);
    return nullptr;
  }
  // Rows must hold width pixels of 4 bytes: the store walks them by address.
  if (qd->GetPixBaseAddr(pixmap) == nullptr || qd->GetPixRowBytes(pixmap) < long(width) * 4) {
    qd->UnlockPixels(pixmap);
    qd->DisposeGWorld(world);
    return nullptr;
  }
  std::unique_ptr<QuickDrawWorldStore> store(
      new QuickDrawWorldStore(world, pixmap, width, height, hasAlpha));
  store->Fill(width, height, hasAlpha ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 255});
  return store;
}

// Takes ownership of a world whose pixels are already locked. The function table cannot be null
// here, since Create has loaded it and it stays loaded.
QuickDrawWorldStore::QuickDrawWorldStore(GWorldPtr world, PixMapHandle pixmap, int32_t width,
                                         int32_t height, bool hasAlpha)
    : world_(world),
      pixmap_(pixmap),
      base_(reinterpret_cast<uint8_t*>(LoadQuickDrawFunctions()->GetPixBaseAddr(pixmap))),
      rowBytes_(LoadQuickDrawFunctions()->GetPixRowBytes(pixmap)),
      width_(width),
      height_(height),
      hasAlpha_(hasAlpha) {}

QuickDrawWorldStore::~QuickDrawWorldStore() {
  const QuickDrawFunctions* qd = LoadQuickDrawFunctions();
  // Unlocking comes first, as the pixmap belongs to the world that is disposed of next.
  qd->UnlockPixels(pixmap_);
  qd->DisposeGWorld(world_);
}

int32_t QuickDrawWorldStore::descriptionType() const { return kPictureDescriptionQuickDraw; }

uint8_t* QuickDrawWorldStore::At(int32_t x, int32_t y, int32_t count) const {
  // Comparing count with width_ - x avoids the overflow x + count could have. With a width of 10
  // and x = 8, a count of 2 passes and 3 is refused; x = 10 passes only with a count of 0.
  if (x < 0 || y < 0 || count < 0 || y >= height_ || x > width_ || count > width_ - x)
    return nullptr;
  // Rows lie rowBytes_ apart, which may be more than width * 4.
  return base_ + ptrdiff_t(y) * rowBytes_ + ptrdiff_t(x) * 4;
}

void QuickDrawWorldStore::ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const {
  const uint8_t* p = At(x, y, count);
  if (p == nullptr) {
    // A run that is not wholly inside reads as transparent pixels; max turns a negative count into
    // no pixels.
    std::fill_n(out, std::max(count, 0), Rgba{0, 0, 0, 0});
    return;
  }
  for (int32_t i = 0; i < count; ++i, p += 4)
    out[i] = Rgba{p[1], p[2], p[3], hasAlpha_ ? p[0] : uint8_t(255)};
}

void QuickDrawWorldStore::WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels) {
  uint8_t* p = At(x, y, count);
  // A run that crosses the edge is dropped whole, not clipped.
  if (p == nullptr) return;
  for (int32_t i = 0; i < count; ++i, p += 4) {
    p[0] = hasAlpha_ ? pixels[i].a : 0;
    p[1] = pixels[i].r;
    p[2] = pixels[i].g;
    p[3] = pixels[i].b;
  }
}

bool QuickDrawStoreSelected() {
  return strcasecmp(CurrentConfig().Setting("pictureStore").c_str(), kQuickDrawStoreSetting) == 0;
}

std::unique_ptr<PixelStore> MakeQuickDrawWorldStore(int32_t width, int32_t height,
                                                    bool hasAlpha) {
  return QuickDrawWorldStore::Create(width, height, hasAlpha);
}

}  // namespace host
