// Where a host picture keeps its pixels. Desktop applications (and the development
// environment) keep them in a Core Graphics bitmap context, console and web applications in a
// libgd true-colour image, and a host set up with the legacy store in a QuickDraw world
// (description type 4, host/legacypictures). Each store answers the picture description for its
// type and gives row access to its pixels in one common form.
#pragma once

#include <cstdint>
#include <memory>

#include "CGPixels.h"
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
  // The description's storage word: the bitmap context, the gdImage or the world's port.
  virtual void* storage() const = 0;
  // count pixels of row y from column x on. Picture cuts rows to the picture first; a row
  // that still runs outside the store, or a store whose pixels cannot be reached, reads
  // transparent black and writes nothing. Each call finds the pixels once and walks the row
  // by address.
  virtual void ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const = 0;
  virtual void WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels) = 0;
  // Every pixel of a store of width x height set to one value.
  virtual void Fill(int32_t width, int32_t height, Rgba pixel);
  // True when every row read gives alpha 255, whatever was written (the store keeps none).
  virtual bool ReadsOpaque() const { return false; }

  Rgba Get(int32_t x, int32_t y) const {
    Rgba pixel;
    ReadRow(x, y, 1, &pixel);
    return pixel;
  }
  void Set(int32_t x, int32_t y, Rgba pixel) { WriteRow(x, y, 1, &pixel); }
};

enum class StoreKind { BitmapContext, Console, QuickDrawWorld };

// A store of width x height pixels, all white (opaque) or, with alpha, all transparent; null
// when it cannot be made. alphaInfo is the bitmap context's (0 gives a 24-bit context) and is
// ignored by the other stores. A QuickDraw world needs the QuickDraw framework.
std::unique_ptr<PixelStore> MakePixelStore(StoreKind kind, int32_t width, int32_t height,
                                           bool hasAlpha, uint32_t alphaInfo);

class BitmapContextStore : public PixelStore {
 public:
  // Takes over the context's one reference.
  explicit BitmapContextStore(CGContextRef context);
  ~BitmapContextStore() override;
  BitmapContextStore(const BitmapContextStore&) = delete;
  BitmapContextStore& operator=(const BitmapContextStore&) = delete;
  int32_t descriptionType() const override;
  void* storage() const override { return context_; }
  void ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const override;
  void WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels) override;
  // The first row written, then copied byte for byte to the others.
  void Fill(int32_t width, int32_t height, Rgba pixel) override;
  bool ReadsOpaque() const override;
  CGContextRef context() const { return context_; }

 private:
  // The first of count pixels at (x, y), or null when the context's pixels cannot be reached.
  // The context is looked up once here; its geometry does not change while it lives.
  unsigned char* At(int32_t x, int32_t y, int32_t count) const;
  CGContextRef context_;
  platform::CGPixelFormat format_;
  size_t bytesPerRow_;
  size_t width_;
  size_t height_;
};

class ConsoleStore : public PixelStore {
 public:
  // Takes over the true-colour image.
  explicit ConsoleStore(gdImageStruct* image);
  ~ConsoleStore() override;
  ConsoleStore(const ConsoleStore&) = delete;
  ConsoleStore& operator=(const ConsoleStore&) = delete;
  int32_t descriptionType() const override;
  void* storage() const override { return image_; }
  void ReadRow(int32_t x, int32_t y, int32_t count, Rgba* out) const override;
  void WriteRow(int32_t x, int32_t y, int32_t count, const Rgba* pixels) override;
  gdImageStruct* image() const { return image_; }

 private:
  gdImageStruct* image_;
};

}  // namespace host
