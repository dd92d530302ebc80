#include "host/pictures/Picture.h"

#include <strings.h>

#include <cstdlib>

#include "host/HostContext.h"

namespace host {
namespace {

constexpr int32_t kMaxSide = 32767;
long gLockedPictures = 0;

// A setting read as a number in [low, high], or the fallback.
uint32_t SettingInRange(const char* name, uint32_t low, uint32_t high, uint32_t fallback) {
  const std::string text = CurrentConfig().Setting(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < low || value > high) return fallback;
  return uint32_t(value);
}

}  // namespace

StoreKind CurrentStoreKind() {
  const std::string store = CurrentConfig().Setting("pictureStore");
  if (strcasecmp(store.c_str(), "console") == 0) return StoreKind::Console;
  if (strcasecmp(store.c_str(), "bitmapContext") == 0) return StoreKind::BitmapContext;
  return CurrentConfig().kind == AppKind::Desktop ? StoreKind::BitmapContext : StoreKind::Console;
}

uint32_t CurrentAlphaInfo(bool hasAlpha) {
  if (hasAlpha) return SettingInRange("pictureAlphaInfoWithAlpha", 1, 6, kCGImageAlphaPremultipliedFirst);
  return SettingInRange("pictureAlphaInfo", 0, 6, kCGImageAlphaNoneSkipFirst);
}

long LockedPictureCount() { return gLockedPictures; }

Picture* Picture::Create(int32_t width, int32_t height, bool hasAlpha) {
  return CreateIn(CurrentStoreKind(), width, height, hasAlpha, CurrentAlphaInfo(hasAlpha));
}

Picture* Picture::CreateIn(StoreKind kind, int32_t width, int32_t height, bool hasAlpha,
                           uint32_t alphaInfo) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
  std::unique_ptr<PixelStore> store = MakePixelStore(kind, width, height, hasAlpha, alphaInfo);
  if (!store) return nullptr;
  return new Picture(std::move(store), kind, width, height, hasAlpha);
}

Picture::Picture(std::unique_ptr<PixelStore> store, StoreKind kind, int32_t width,
                 int32_t height, bool hasAlpha)
    : Object(ObjectKind::Picture, "Picture"),
      store_(std::move(store)),
      storeKind_(kind),
      width_(width),
      height_(height),
      hasAlpha_(hasAlpha) {}

Picture::~Picture() { setDescriptionLocked(false); }

void Picture::OnLastRelease() {
  if (locked_) {
    ReportViolation("REALUnlockObject", "frees a picture whose description is still locked");
  }
}

void Picture::ReleaseHeld() {
  if (mask_ != nullptr) {
    mask_->HostRelease();
    mask_ = nullptr;
  }
}

void Picture::setDescriptionLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  gLockedPictures += locked ? 1 : -1;
}

bool Picture::IsA(const std::string& className) const {
  return Object::IsA(className) || strcasecmp(className.c_str(), "Object") == 0;
}

Rgba Picture::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgba{0, 0, 0, 0};
  Rgba pixel = store_->Get(x, y);
  // Without an alpha channel a picture is opaque, whatever transparency bits its words carry.
  if (!hasAlpha_) pixel.a = 255;
  return pixel;
}

void Picture::SetPixel(int32_t x, int32_t y, Rgba pixel) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  store_->Set(x, y, pixel);
}

void Picture::Fill(Rgba pixel) {
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; ++x) store_->Set(x, y, pixel);
}

Picture* Picture::Mask(bool create) {
  if (mask_ != nullptr || !create || hasAlpha_) return mask_;
  Picture* mask = CreateIn(storeKind_, width_, height_, false, CurrentAlphaInfo(false));
  if (mask == nullptr) return nullptr;
  mask->TakeFromPlugin();  // the picture's own reference
  mask->Fill(Rgba{0, 0, 0, 255});
  mask_ = mask;
  return mask_;
}

uint8_t Picture::MaskLevel(int32_t x, int32_t y) const {
  return mask_ == nullptr ? 0 : mask_->Pixel(x, y).r;
}

Rgba Picture::Composited(int32_t x, int32_t y) const {
  Rgba p = Pixel(x, y);
  if (mask_ != nullptr) p.a = uint8_t((p.a * (255u - MaskLevel(x, y)) + 127u) / 255u);
  return p;
}

bool Picture::GetInt(const std::string& name, int32_t* out) {
  if (strcasecmp(name.c_str(), "Width") == 0) {
    *out = width_;
    return true;
  }
  if (strcasecmp(name.c_str(), "Height") == 0) {
    *out = height_;
    return true;
  }
  return false;
}

bool Picture::GetBool(const std::string& name, RBBoolean* out) {
  if (strcasecmp(name.c_str(), "HasAlphaChannel") != 0) return false;
  *out = hasAlpha_ ? 1 : 0;
  return true;
}

}  // namespace host
