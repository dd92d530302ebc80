// Test-side makers of icon family bytes: families from elements, handles that dispose
// themselves, images, and the two codings written the simplest way (independently of the
// reader under test).
#pragma once

#include "IconServices.h"
#include "MemoryManager.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace icnstest {

using Bytes = std::vector<uint8_t>;

inline void PutBigEndian32(Bytes* out, uint32_t v) {
  out->push_back(uint8_t(v >> 24));
  out->push_back(uint8_t(v >> 16));
  out->push_back(uint8_t(v >> 8));
  out->push_back(uint8_t(v));
}

inline uint32_t BigEndian32At(const Bytes& b, size_t at) {
  return (uint32_t(b.at(at)) << 24) | (uint32_t(b.at(at + 1)) << 16) |
         (uint32_t(b.at(at + 2)) << 8) | uint32_t(b.at(at + 3));
}

inline std::string TypeName(OSType type) {
  return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

struct Element {
  OSType type;
  Bytes payload;
};

inline Bytes Family(std::initializer_list<Element> elements) {
  Bytes out;
  PutBigEndian32(&out, kIconFamilyType);
  PutBigEndian32(&out, 0);
  for (const Element& e : elements) {
    PutBigEndian32(&out, e.type);
    PutBigEndian32(&out, uint32_t(e.payload.size() + 8));
    out.insert(out.end(), e.payload.begin(), e.payload.end());
  }
  out[4] = uint8_t(out.size() >> 24);
  out[5] = uint8_t(out.size() >> 16);
  out[6] = uint8_t(out.size() >> 8);
  out[7] = uint8_t(out.size());
  return out;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A handle that is disposed with its owner.
class OwnedHandle {
 public:
  explicit OwnedHandle(const Bytes& bytes = {}) : h_(NewHandle(Size(bytes.size()))) {
    if (h_ != nullptr && !bytes.empty()) std::memcpy(*h_, bytes.data(), bytes.size());
  }
  ~OwnedHandle() {
    if (h_ != nullptr) DisposeHandle(h_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  Handle get() const { return h_; }
  Bytes bytes() const {
    const auto* p = reinterpret_cast<const uint8_t*>(*h_);
    return Bytes(p, p + GetHandleSize(h_));
  }

 private:
  Handle h_;
};

// Alpha, red, green and blue that vary smoothly, with flat stretches, so that run-length coding
// gets both runs and literals; the seed moves the pattern.
inline Bytes TestImage(int side, unsigned seed) {
  Bytes out(size_t(side) * side * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint8_t* p = &out[(size_t(y) * side + x) * 4];
      p[0] = uint8_t(x < side / 4 ? 0 : 255 - ((x * 7 + seed) & 0x3F));
      p[1] = uint8_t((x / 3) * 16 + seed);
      p[2] = uint8_t(y * 255 / side);
      p[3] = uint8_t((x * y + seed * 13) & 0xFF);
    }
  }
  return out;
}

// One channel of every 4-byte pixel.
inline Bytes Channel(const Bytes& pixels, int byte) {
  Bytes out;
  for (size_t i = byte; i < pixels.size(); i += 4) out.push_back(pixels[i]);
  return out;
}

// Run-length plane coding: runs of three or more equal bytes as c >= 0x80 (c - 0x80 + 3 copies),
// everything else as literals of at most 128 bytes.
inline Bytes PackPlane(const Bytes& plane) {
  Bytes out;
  size_t i = 0;
  while (i < plane.size()) {
    size_t run = 1;
    while (i + run < plane.size() && plane[i + run] == plane[i] && run < 130) ++run;
    if (run >= 3) {
      out.push_back(uint8_t(0x80 + run - 3));
      out.push_back(plane[i]);
      i += run;
      continue;
    }
    size_t start = i, count = 0;
    while (i < plane.size() && count < 128) {
      if (i + 2 < plane.size() && plane[i] == plane[i + 1] && plane[i] == plane[i + 2]) break;
      ++i;
      ++count;
    }
    out.push_back(uint8_t(count - 1));
    out.insert(out.end(), plane.begin() + long(start), plane.begin() + long(i));
  }
  return out;
}

// The channels firstByte .. 3 of 4-byte pixels as consecutive coded planes.
inline Bytes PackPlanes(const Bytes& pixels, int firstByte) {
  Bytes out;
  for (int b = firstByte; b < 4; ++b) out = Concat(out, PackPlane(Channel(pixels, b)));
  return out;
}

inline Bytes ArgbPayload(const Bytes& pixels) { return Concat({'A', 'R', 'G', 'B'}, PackPlanes(pixels, 0)); }

// The pixels with their first byte cleared: the 'is32' .. 'it32' layout.
inline Bytes WithoutAlpha(Bytes pixels) {
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 0;
  return pixels;
}

// argb holds width x height pixels.
inline Bytes EncodePng(const Bytes& argb, int width, int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_ARGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, argb.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

inline Bytes EncodePng(const Bytes& argb, int side) { return EncodePng(argb, side, side); }

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace icnstest
