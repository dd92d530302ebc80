// CopyBits: scaling, colour conversion and, for ditherCopy, error diffusion between any two
// pixel maps. The source pixels under the copy are decoded first, so a copy within one world
// may overlap itself.
#include <algorithm>

#include "NearestColor.h"
#include "PixelFormats.h"
#include "Resampling.h"

namespace platform::qd {
namespace {

struct Span {
  long lo = 0, hi = 0;  // [lo, hi)
};

Span SourceSpan(const AxisMap& map) {
  Span s{map.taps.front().source, map.taps.front().source + 1};
  for (const Tap& t : map.taps) s.lo = std::min(s.lo, t.source), s.hi = std::max(s.hi, t.source + 1);
  return s;
}

// The source pixels that the copy reads, as colours and, for indexed maps, indices.
struct SourcePixels {
  Span xs, ys;
  std::vector<RGB8> colors;
  std::vector<UInt8> indices;

  size_t Offset(long x, long y) const {
    return size_t(y - ys.lo) * size_t(xs.hi - xs.lo) + size_t(x - xs.lo);
  }
};

SourcePixels Decode(const PixMap& pm, Span xs, Span ys) {
  SourcePixels px{xs, ys, {}, {}};
  const size_t count = size_t(xs.hi - xs.lo) * size_t(ys.hi - ys.lo);
  px.colors.reserve(count);
  const auto* base = reinterpret_cast<const UInt8*>(pm.baseAddr);
  const std::vector<RGB8> palette = IsIndexed(pm.pixelSize) ? PaletteOf(pm) : std::vector<RGB8>{};
  if (!palette.empty()) px.indices.reserve(count);
  for (long y = ys.lo; y < ys.hi; ++y) {
    const UInt8* row = base + size_t(y - pm.bounds.top) * size_t(pm.rowBytes);
    for (long x = xs.lo; x < xs.hi; ++x) {
      const long column = x - pm.bounds.left;
      if (palette.empty()) {
        px.colors.push_back(ReadDirect(row, column, pm.pixelSize));
      } else {
        const unsigned index = ReadIndex(row, column, pm.pixelSize);
        px.indices.push_back(UInt8(index));
        px.colors.push_back(palette[index]);
      }
    }
  }
  return px;
}

// Black source pixels take the foreground colour, white ones the background, others between.
struct Colorizer {
  bool active;
  RGB8 fore, back;

  static UInt8 High(UInt16 v) { return UInt8(v >> 8); }

  explicit Colorizer(const OpaqueGrafPtr& port)
      : fore{High(port.foreColor.red), High(port.foreColor.green), High(port.foreColor.blue)},
        back{High(port.backColor.red), High(port.backColor.green), High(port.backColor.blue)} {
    active = !(fore.r == 0 && fore.g == 0 && fore.b == 0 && back.r == 255 && back.g == 255 &&
               back.b == 255);
  }

  static UInt8 Mix(unsigned c, unsigned f, unsigned b) {
    return UInt8((c * b + (255 - c) * f + 127) / 255);
  }

  RGB8 Apply(RGB8 c) const {
    if (!active) return c;
    return RGB8{Mix(c.r, fore.r, back.r), Mix(c.g, fore.g, back.g), Mix(c.b, fore.b, back.b)};
  }
};

RGB8 Sample(const SourcePixels& px, const AxisMap& mx, const AxisMap& my, long i, long j) {
  const size_t x0 = mx.begin[size_t(i)], x1 = mx.begin[size_t(i) + 1];
  const size_t y0 = my.begin[size_t(j)], y1 = my.begin[size_t(j) + 1];
  if (x1 - x0 == 1 && y1 - y0 == 1) return px.colors[px.Offset(mx.taps[x0].source, my.taps[y0].source)];
  long long r = 0, g = 0, b = 0, total = 0;
  for (size_t ty = y0; ty < y1; ++ty) {
    for (size_t tx = x0; tx < x1; ++tx) {
      const long long w = (long long)mx.taps[tx].weight * my.taps[ty].weight;
      const RGB8& c = px.colors[px.Offset(mx.taps[tx].source, my.taps[ty].source)];
      r += w * c.r, g += w * c.g, b += w * c.b, total += w;
    }
  }
  return RGB8{UInt8((r + total / 2) / total), UInt8((g + total / 2) / total),
              UInt8((b + total / 2) / total)};
}

inline int RoundSixteenths(int e) { return e >= 0 ? (e + 8) / 16 : -((-e + 8) / 16); }
inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Writes one destination row of colours, quantising to the destination and, when diffusing,
// carrying the error to the right and into the next row (Floyd-Steinberg, in sixteenths).
class RowWriter {
 public:
  RowWriter(PixMap& pm, long width, bool diffuse)
      : pm_(pm), diffuse_(diffuse && pm.pixelSize <= 16) {
    if (IsIndexed(pm.pixelSize)) {
      std::vector<RGB8> palette = PaletteOf(pm);
      palette.resize(std::min(palette.size(), std::max<size_t>(pm.colors.size(), 1)));
      nearest_.emplace_back(std::move(palette));
    }
    if (diffuse_) current_.assign(size_t(width + 2) * 3, 0), next_ = current_;
  }

  // Colours for destination samples start, start + 1, ... of the row; column0 is the pixel
  // column of sample 0.
  void Write(UInt8* row, long column0, long start, const std::vector<RGB8>& colors) {
    for (size_t k = 0; k < colors.size(); ++k) {
      const size_t i = size_t(start) + k;
      RGB8 c = colors[k];
      int* carried = diffuse_ ? &current_[(i + 1) * 3] : nullptr;
      if (carried)
        c = RGB8{UInt8(Clamp255(c.r + RoundSixteenths(carried[0]))),
                 UInt8(Clamp255(c.g + RoundSixteenths(carried[1]))),
                 UInt8(Clamp255(c.b + RoundSixteenths(carried[2])))};
      const RGB8 q = Quantise(row, column0 + long(i), c);
      if (carried) Spread(i, int(c.r) - q.r, int(c.g) - q.g, int(c.b) - q.b);
    }
  }

  void EndRow() {
    if (!diffuse_) return;
    current_.swap(next_);
    std::fill(next_.begin(), next_.end(), 0);
  }

 private:
  RGB8 Quantise(UInt8* row, long x, RGB8 c) {
    if (!nearest_.empty()) {
      const unsigned index = nearest_[0].Find(c);
      WriteIndex(row, x, pm_.pixelSize, index);
      return nearest_[0].Entry(index);
    }
    WriteDirect(row, x, pm_.pixelSize, c);
    if (pm_.pixelSize != 16) return c;
    return RGB8{From5Bits(To5Bits(c.r)), From5Bits(To5Bits(c.g)), From5Bits(To5Bits(c.b))};
  }

  void Spread(size_t i, int er, int eg, int eb) {
    const int e[3] = {er, eg, eb};
    for (int k = 0; k < 3; ++k) {
      current_[(i + 2) * 3 + k] += e[k] * 7;
      next_[i * 3 + k] += e[k] * 3;
      next_[(i + 1) * 3 + k] += e[k] * 5;
      next_[(i + 2) * 3 + k] += e[k];
    }
  }

  PixMap& pm_;
  const bool diffuse_;
  std::vector<NearestColor> nearest_;  // one, for an indexed destination
  std::vector<int> current_, next_;    // carried error, one pixel of margin on each side
};

bool SameTable(const PixMap& a, const PixMap& b) {
  if (a.pixelSize != b.pixelSize || a.colors.size() != b.colors.size()) return false;
  for (size_t i = 0; i < a.colors.size(); ++i)
    if (a.colors[i].red != b.colors[i].red || a.colors[i].green != b.colors[i].green ||
        a.colors[i].blue != b.colors[i].blue)
      return false;
  return true;
}

void Copy(const PixMap& src, PixMap& dst, const Rect& sr, const Rect& dr, short mode,
          const Colorizer& colorizer) {
  const AxisMap mx = MapAxis(sr.left, sr.right, src.bounds.left, src.bounds.right, dr.left,
                             dr.right, dst.bounds.left, dst.bounds.right);
  const AxisMap my = MapAxis(sr.top, sr.bottom, src.bounds.top, src.bounds.bottom, dr.top,
                             dr.bottom, dst.bounds.top, dst.bounds.bottom);
  if (mx.taps.empty() || my.taps.empty()) return;
  const SourcePixels px = Decode(src, SourceSpan(mx), SourceSpan(my));
  auto* base = reinterpret_cast<UInt8*>(dst.baseAddr);

  // Indices between identical tables need no colour matching when nothing is averaged.
  const bool copyIndices = IsIndexed(src.pixelSize) && SameTable(src, dst) && mx.single &&
                           my.single && !colorizer.active;
  RowWriter writer(dst, mx.count, mode == ditherCopy);
  std::vector<RGB8> colors;
  for (long j = 0; j < my.count; ++j) {
    UInt8* row = base + size_t(my.first + j - dst.bounds.top) * size_t(dst.rowBytes);
    const bool rowHasSource = my.begin[size_t(j)] != my.begin[size_t(j) + 1];
    long i = 0;
    while (rowHasSource && i < mx.count) {
      // A run of destination pixels that all have source pixels under them.
      while (i < mx.count && mx.begin[size_t(i)] == mx.begin[size_t(i) + 1]) ++i;
      const long start = i;
      colors.clear();
      for (; i < mx.count && mx.begin[size_t(i)] != mx.begin[size_t(i) + 1]; ++i) {
        if (copyIndices) {
          const size_t at = px.Offset(mx.taps[mx.begin[size_t(i)]].source,
                                      my.taps[my.begin[size_t(j)]].source);
          WriteIndex(row, mx.first + i - dst.bounds.left, dst.pixelSize, px.indices[at]);
        } else {
          colors.push_back(colorizer.Apply(Sample(px, mx, my, i, j)));
        }
      }
      if (!colors.empty()) writer.Write(row, mx.first - dst.bounds.left, start, colors);
    }
    writer.EndRow();
  }
}

}  // namespace
}  // namespace platform::qd

using namespace platform::qd;

extern "C" void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
                         const Rect* dstRect, short mode, RgnHandle maskRgn) {
  OpaqueGrafPtr* source = PortOfBitMap(srcBits);
  OpaqueGrafPtr* destination = PortOfBitMap(dstBits);
  if (!source || !destination || !srcRect || !dstRect || maskRgn ||
      (mode != srcCopy && mode != ditherCopy)) {
    SetQDError(paramErr);
    return;
  }
  Copy(source->pixmap, destination->pixmap, *srcRect, *dstRect, mode, Colorizer(*CurrentPort()));
  SetQDError(noErr);
}
