#include "host/legacypictures/QuickDrawWorldStore.h"

#include <strings.h>

#include "host/HostContext.h"
#include "host/legacypictures/QuickDrawFunctions.h"
#include "plugin/HostInterface.h"

namespace host {

std::unique_ptr<QuickDrawWorldStore> QuickDrawWorldStore::Create(int32_t width, int32_t height,
                                                                 bool hasAlpha) {
  const QuickDrawFunctions* qd = LoadQuickDrawFunctions();
  if (qd == nullptr || width < 1 || height < 1 || width > 32767 || height > 32767)
    return nullptr;
  const Rect bounds{0, 0, int16_t(height), int16_t(width)};
  GWorldPtr world = nullptr;
  if (qd->NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || world == nullptr)
    return nullptr;
  PixMapHandle pixmap = qd->GetGWorldPixMap(world);
  if (pixmap == nullptr || !qd->LockPixels(pixmap) || qd->GetPixBaseAddr(pixmap) == nullptr) {
    qd->DisposeGWorld(world);
    return nullptr;
  }
  std::unique_ptr<QuickDrawWorldStore> store(new QuickDrawWorldStore(world, pixmap, hasAlpha));
  const Rgba blank = hasAlpha ? Rgba{0, 0, 0, 0} : Rgba{255, 255, 255, 255};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) store->Set(x, y, blank);
  return store;
}

QuickDrawWorldStore::QuickDrawWorldStore(GWorldPtr world, PixMapHandle pixmap, bool hasAlpha)
    : world_(world),
      pixmap_(pixmap),
      base_(reinterpret_cast<uint8_t*>(LoadQuickDrawFunctions()->GetPixBaseAddr(pixmap))),
      rowBytes_(LoadQuickDrawFunctions()->GetPixRowBytes(pixmap)),
      hasAlpha_(hasAlpha) {}

QuickDrawWorldStore::~QuickDrawWorldStore() {
  const QuickDrawFunctions* qd = LoadQuickDrawFunctions();
  qd->UnlockPixels(pixmap_);
  qd->DisposeGWorld(world_);
}

int32_t QuickDrawWorldStore::descriptionType() const { return kPictureDescriptionQuickDraw; }

uint8_t* QuickDrawWorldStore::At(int32_t x, int32_t y) const {
  return base_ + y * rowBytes_ + x * 4;
}

Rgba QuickDrawWorldStore::Get(int32_t x, int32_t y) const {
  const uint8_t* p = At(x, y);
  return Rgba{p[1], p[2], p[3], hasAlpha_ ? p[0] : uint8_t(255)};
}

void QuickDrawWorldStore::Set(int32_t x, int32_t y, Rgba pixel) {
  uint8_t* p = At(x, y);
  p[0] = hasAlpha_ ? pixel.a : 0;
  p[1] = pixel.r;
  p[2] = pixel.g;
  p[3] = pixel.b;
}

bool QuickDrawStoreSelected() {
  return strcasecmp(CurrentConfig().Setting("pictureStore").c_str(), kQuickDrawStoreSetting) == 0;
}

std::unique_ptr<PixelStore> MakeQuickDrawWorldStore(int32_t width, int32_t height,
                                                    bool hasAlpha) {
  return QuickDrawWorldStore::Create(width, height, hasAlpha);
}

}  // namespace host
