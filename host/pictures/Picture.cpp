#include "host/pictures/Picture.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "host/HostContext.h"
#include "host/legacypictures/QuickDrawWorldStore.h"
#include "host/pictures/MaskedAlpha.h"

namespace host {
namespace {

// CreateIn holds both sides to this bound, which DrawAreaScaled counts on for its 64-bit sums.
constexpr int32_t kMaxSide = 32767;
// The sum of locks_ over all live pictures: each change to one must be matched in the other.
long gDescriptionLocks = 0;

// A setting read as a number in [low, high], or the fallback.
uint32_t SettingInRange(const char* name, uint32_t low, uint32_t high, uint32_t fallback) {
  const std::string text = CurrentConfig().Setting(name);
  if (text.empty()) return fallback;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  // The whole text must be a number in range: for 0 to 6, "6" passes while "6x" and "7" give the
  // fallback. "-1" wraps to a huge unsigned value and so falls back too.
  if (end == text.c_str() || *end != '\0' || value < low || value > high) return fallback;
  return uint32_t(value);
}

}  // namespace

StoreKind CurrentStoreKind() {
  if (QuickDrawStoreSelected()) return StoreKind::QuickDrawWorld;
  return NewPictureStoreKind();
}

StoreKind NewPictureStoreKind() {
  const std::string store = CurrentConfig().Setting("pictureStore");
  if (strcasecmp(store.c_str(), "console") == 0) return StoreKind::Console;
  if (strcasecmp(store.c_str(), "bitmapContext") == 0) return StoreKind::BitmapContext;
  // Any other setting, "quickdraw" included, ends here and follows the application kind.
  return CurrentConfig().kind == AppKind::Desktop ? StoreKind::BitmapContext : StoreKind::Console;
}

uint32_t CurrentAlphaInfo(bool hasAlpha) {
  if (hasAlpha) return SettingInRange("pictureAlphaInfoWithAlpha", 1, 6, kCGImageAlphaPremultipliedFirst);
  return SettingInRange("pictureAlphaInfo", 0, 6, kCGImageAlphaNoneSkipFirst);
}

long LockedPictureCount() { return gDescriptionLocks; }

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

// A picture freed while locked has been reported; its locks go with it.
Picture::~Picture() { gDescriptionLocks -= locks_; }

void Picture::OnLastRelease() {
  if (locks_ > 0) {
    ReportViolation("REALUnlockObject", "frees a picture whose description is still locked");
  }
}

void Picture::ReleaseHeld() {
  if (mask_ != nullptr) {
    mask_->HostRelease();
    mask_ = nullptr;
  }
}

void Picture::LockDescription() {
  ++locks_;
  ++gDescriptionLocks;
}

bool Picture::UnlockDescription() {
  // An unmatched unlock must leave both counters alone, or it would hide another picture's leaked
  // lock in the total.
  if (locks_ == 0) return false;
  --locks_;
  --gDescriptionLocks;
  return true;
}

bool Picture::IsA(const std::string& className) const {
  return Object::IsA(className) || strcasecmp(className.c_str(), "Object") == 0;
}

// The end is summed in 64 bits because x + count can pass the int32_t range. With width 5, x = -3
// and count = 10 give [0, 5).
bool Picture::CutRow(int32_t x, int32_t y, int32_t count, int32_t* from, int32_t* to) const {
  if (count <= 0 || y < 0 || y >= height_) return false;
  *from = int32_t(std::max<int64_t>(x, 0));
  *to = int32_t(std::min<int64_t>(int64_t(x) + count, width_));
  return *from < *to;
}

void Picture::ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const {
  if (count <= 0) return;
  int32_t from = 0, to = 0;
  if (!CutRow(x, y, count, &from, &to)) {
    std::fill_n(out, count, Rgba{0, 0, 0, 0});
    return;
  }
  // Only the parts outside the picture are cleared; the store writes the rest.
  Rgba* inside = out + (int64_t(from) - x);
  // In a picture 5 wide, x = -3 and count = 10 clear 3 entries, leave 5 to the store and clear the
  // last 2.
  std::fill(out, inside, Rgba{0, 0, 0, 0});
  std::fill(inside + (to - from), out + count, Rgba{0, 0, 0, 0});
  store_->ReadRow(from, y, to - from, inside);
  // Without an alpha channel a picture is opaque, whatever transparency bits its words carry.
  if (!hasAlpha_ && !store_->ReadsOpaque()) {
    for (int32_t i = 0; i < to - from; ++i) inside[i].a = 255;
  }
}

void Picture::WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels) {
  int32_t from = 0, to = 0;
  if (!CutRow(x, y, count, &from, &to)) return;
  // The input pointer skips the columns cut on the left: x = -3 starts at pixels[3].
  store_->WriteRow(from, y, to - from, pixels + (int64_t(from) - x));
}

Rgba Picture::Pixel(int32_t x, int32_t y) const {
  Rgba pixel;
  ReadRow(x, y, 1, &pixel);
  return pixel;
}

void Picture::SetPixel(int32_t x, int32_t y, Rgba pixel) { WriteRow(x, y, 1, &pixel); }

void Picture::Fill(Rgba pixel) { store_->Fill(width_, height_, pixel); }

Picture* Picture::Mask(bool create) {
  if (mask_ != nullptr || !create || hasAlpha_) return mask_;
  Picture* mask = CreateIn(storeKind_, width_, height_, false, CurrentAlphaInfo(false));
  if (mask == nullptr) return nullptr;
  // CreateIn hands out a plug-in reference; it becomes the host's here, to match the HostRelease
  // in ReleaseHeld.
  mask->TakeFromPlugin();  // the picture's own reference
  // New pixels are white, which as a mask would hide the whole picture, so it is blackened before
  // being attached.
  mask->Fill(Rgba{0, 0, 0, 255});
  mask_ = mask;
  return mask_;
}

bool Picture::UseAsMask(Picture* mask) {
  // Sizes must agree because both pictures are read at the same coordinates. A mask's own mask
  // would be ignored, since CompositedRow reads levels with plain ReadRow.
  if (mask == nullptr || mask == this || mask_ != nullptr || hasAlpha_ || mask->hasAlpha_ ||
      mask->mask_ != nullptr || mask->width_ != width_ || mask->height_ != height_) {
    return false;
  }
  mask->HostRetain();
  mask_ = mask;
  return true;
}

uint8_t Picture::MaskLevel(int32_t x, int32_t y) const {
  return mask_ == nullptr ? 0 : mask_->Pixel(x, y).r;
}

void Picture::CompositedRow(int32_t x, int32_t y, int32_t count, Rgba* out) const {
  if (count <= 0) return;
  ReadRow(x, y, count, out);
  if (mask_ == nullptr) return;
  // The mask's levels a stretch at a time, in a buffer made once for the thread (one on the
  // stack would be cleared on every call).
  constexpr int32_t kStretch = 256;
  thread_local Rgba levels[kStretch];
  for (int32_t done = 0; done < count; done += kStretch) {
    // Columns past the largest offset lie outside the mask, whose level there is 0.
    const int64_t from = int64_t(x) + done;
    if (from > INT32_MAX) break;
    const int32_t n = std::min(kStretch, count - done);
    mask_->ReadRow(int32_t(from), y, n, levels);
    ApplyMaskLevels(out + done, levels, size_t(n));
  }
}

Rgba Picture::Composited(int32_t x, int32_t y) const {
  Rgba p;
  CompositedRow(x, y, 1, &p);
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
  // Unknown names leave *out untouched.
  return false;
}

bool Picture::GetBool(const std::string& name, RBBoolean* out) {
  if (strcasecmp(name.c_str(), "HasAlphaChannel") != 0) return false;
  *out = hasAlpha_ ? 1 : 0;
  return true;
}

}  // namespace host
