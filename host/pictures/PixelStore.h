// Where a host picture keeps its pixels. Desktop applications (and the development
// environment) keep them in a Core Graphics bitmap context, console and web applications in a
// libgd true-colour image. Each store answers the picture description for its type and gives
// pixel access in one common form; a further store (a QuickDraw world, description type 4)
// joins by deriving from PixelStore and adding a case to MakePixelStore.
#pragma once

#include <cstdint>
#include <memory>

#include "CoreGraphics.h"

struct gdImageStruct;

namespace host {

// One pixel as scripts see it: colour not premultiplied, alpha 255 for opaque.
struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba& o) const { return !(*this == o); }
};

class PixelStore {
 public:
  virtual ~PixelStore() = default;
  virtual int32_t descriptionType() const = 0;
  // The description's storage word: the bitmap context or the gdImage.
  virtual void* storage() const = 0;
  // Coordinates are checked by the caller (Picture).
  virtual Rgba Get(int32_t x, int32_t y) const = 0;
  virtual void Set(int32_t x, int32_t y, Rgba pixel) = 0;
};

enum class StoreKind { BitmapContext, Console };

// A store of width x height pixels, all white (opaque) or, with alpha, all transparent; null
// when it cannot be made. alphaInfo is the bitmap context's (0 gives a 24-bit context) and is
// ignored by the console store.
std::unique_ptr<PixelStore> MakePixelStore(StoreKind kind, int32_t width, int32_t height,
                                           bool hasAlpha, uint32_t alphaInfo);

class BitmapContextStore : public PixelStore {
 public:
  // Takes over the context's one reference.
  explicit BitmapContextStore(CGContextRef context);
  ~BitmapContextStore() override;
  int32_t descriptionType() const override;
  void* storage() const override { return context_; }
  Rgba Get(int32_t x, int32_t y) const override;
  void Set(int32_t x, int32_t y, Rgba pixel) override;
  CGContextRef context() const { return context_; }

 private:
  unsigned char* At(int32_t x, int32_t y) const;
  CGContextRef context_;
  CGImageAlphaInfo alphaInfo_;
  size_t bytesPerPixel_;
};

class ConsoleStore : public PixelStore {
 public:
  // Takes over the true-colour image.
  explicit ConsoleStore(gdImageStruct* image);
  ~ConsoleStore() override;
  int32_t descriptionType() const override;
  void* storage() const override { return image_; }
  Rgba Get(int32_t x, int32_t y) const override;
  void Set(int32_t x, int32_t y, Rgba pixel) override;
  gdImageStruct* image() const { return image_; }

 private:
  gdImageStruct* image_;
};

}  // namespace host
