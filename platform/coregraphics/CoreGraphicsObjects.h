// The records behind Core Graphics references, shared by the files of this folder.
#pragma once

#include "CoreGraphics.h"
#include "PixelLayout.h"

#include <cstddef>
#include <new>
#include <unordered_set>

namespace coregraphics {

enum class ColorModel { kRGB, kGrey };

// Objects that are live; every entry point looks its argument up here first.
template <typename T>
std::unordered_set<const T*>& LiveSet() {
  static std::unordered_set<const T*> live;
  return live;
}

template <typename T>
T* Lookup(T* object) {
  if (object == nullptr || LiveSet<T>().count(object) == 0) return nullptr;
  return object;
}

// A copy of record made live; null when memory runs out, since no exception may leave a C
// entry point.
template <typename T>
T* MakeLive(const T& record) {
  T* object = new (std::nothrow) T(record);
  if (object == nullptr) return nullptr;
  try {
    LiveSet<T>().insert(object);
  } catch (...) {
    delete object;
    return nullptr;
  }
  return object;
}

}  // namespace coregraphics

struct CGColorSpace {
  long references;
  coregraphics::ColorModel model;
};

struct CGContext {
  long references;
  size_t width;
  size_t height;
  size_t bytesPerRow;
  coregraphics::PixelLayout layout;
  CGBitmapInfo bitmapInfo;
  CGColorSpaceRef space;  // retained; null for an alpha-only context made without one
  unsigned char* data;
  bool ownsData;
};

struct CGImage {
  long references;
  size_t width;
  size_t height;
  size_t bytesPerRow;
  coregraphics::PixelLayout layout;
  CGColorSpaceRef space;  // retained, or null
  unsigned char* bytes;   // bytesPerRow * height, owned
};
