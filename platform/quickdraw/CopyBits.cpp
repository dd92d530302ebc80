// CopyBits: scaling, colour conversion and, for ditherCopy, error diffusion between any two
// pixel maps. The source pixels under the copy are decoded first, so a copy within one world
// may overlap itself.
#include <algorithm>
#include <exception>

#include "NearestColor.h"
#include "PixelFormats.h"
#include "Resampling.h"

namespace platform::qd {
namespace {

struct Span {
  long lo = 0, hi = 0;  // [lo, hi)
  long Size() const { return hi - lo; }
};

// The smallest interval that covers the taps, whatever their order: sources 7, 3 and 5 give [3,
// 8). The map must have at least one tap, which Copy checks first.
Span SourceSpan(const AxisMap& map) {
  Span s{map.taps.front().source, map.taps.front().source + 1};
  for (const Tap& t : map.taps) s.lo = std::min(s.lo, t.source), s.hi = std::max(s.hi, t.source + 1);
  return s;
}

// The source pixels that the copy reads, as colours and, where asked, as indices.
struct SourcePixels {
  // In the source's own coordinates, those of its bounds, not counted from 0.
  Span xs, ys;
  std::vector<Packed> colors;
  std::vector<UInt8> indices;

  // With xs = [3, 8) and ys = [2, 4), pixel (5, 3) is at 1 * 5 + 2 = 7.
  size_t Offset(long x, long y) const { return size_t(y - ys.lo) * size_t(xs.Size()) + size_t(x - xs.lo); }
};

// Pixels c0 to c1 of a row of kDepth bits a pixel as the colours of their indices: with the
// depth known, each index is a fixed shift and mask of its byte.
template <int kDepth>
Packed* DecodeIndexedRow(const UInt8* row, long c0, long c1, const std::vector<Packed>& palette,
                         Packed* out) {
  for (long c = c0; c < c1; ++c) *out++ = palette[ReadIndex(row, c, kDepth)];
  return out;
}

SourcePixels Decode(const PixMap& pm, Span xs, Span ys, bool keepIndices) {
  SourcePixels px{xs, ys, {}, {}};
  const size_t count = size_t(xs.Size()) * size_t(ys.Size());
  px.colors.resize(count);
  if (keepIndices) px.indices.resize(count);
  const auto* base = reinterpret_cast<const UInt8*>(pm.baseAddr);
  const int depth = pm.pixelSize;
  const std::vector<Packed> palette = IsIndexed(depth) ? PaletteOf(pm) : std::vector<Packed>{};
  Packed* out = px.colors.data();
  UInt8* indexOut = px.indices.data();
  for (long y = ys.lo; y < ys.hi; ++y) {
    const UInt8* row = base + size_t(y - pm.bounds.top) * size_t(pm.rowBytes);
    const long c0 = xs.lo - pm.bounds.left, c1 = xs.hi - pm.bounds.left;
    if (depth == 8) {
      for (long c = c0; c < c1; ++c) *out++ = palette[row[c]];
    } else if (depth == 4) {
      out = DecodeIndexedRow<4>(row, c0, c1, palette, out);
    } else if (depth == 2) {
      out = DecodeIndexedRow<2>(row, c0, c1, palette, out);
    } else if (depth == 1) {
      out = DecodeIndexedRow<1>(row, c0, c1, palette, out);
    } else if (IsIndexed(depth)) {
      for (long c = c0; c < c1; ++c) *out++ = palette[ReadIndex(row, c, depth)];
    } else if (depth == 24) {
      for (long c = c0; c < c1; ++c) *out++ = Pack(row[3 * c], row[3 * c + 1], row[3 * c + 2]);
    } else {
      for (long c = c0; c < c1; ++c) *out++ = ReadDirect(row, c, depth);
    }
    if (keepIndices)
      for (long c = c0; c < c1; ++c) *indexOut++ = UInt8(ReadIndex(row, c, depth));
  }
  return px;
}

// Black source pixels take the foreground colour, white ones the background, others between.
struct Colorizer {
  bool active;
  unsigned fore[3], back[3];

  explicit Colorizer(const OpaqueGrafPtr& port)
      : fore{unsigned(port.foreColor.red >> 8), unsigned(port.foreColor.green >> 8),
             unsigned(port.foreColor.blue >> 8)},
        back{unsigned(port.backColor.red >> 8), unsigned(port.backColor.green >> 8),
             unsigned(port.backColor.blue >> 8)} {
    // With black on white Mix gives back c itself, as (255 * c + 127) / 255 = c, so the step can
    // be left out and Copy may move bare indices.
    active = !(fore[0] == 0 && fore[1] == 0 && fore[2] == 0 && back[0] == 255 && back[1] == 255 &&
               back[2] == 255);
  }

  // Runs from f at c = 0 to b at c = 255, rounded to nearest: c = 128, f = 100, b = 200 gives
  // (25600 + 12700 + 127) / 255 = 150.
  static unsigned Mix(unsigned c, unsigned f, unsigned b) { return (c * b + (255 - c) * f + 127) / 255; }

  Packed Apply(Packed c) const {
    return Pack(Mix(Red(c), fore[0], back[0]), Mix(Green(c), fore[1], back[1]),
                Mix(Blue(c), fore[2], back[2]));
  }
};

// Weighted mean of the source pixels under destination sample (i, j).
Packed Average(const SourcePixels& px, const AxisMap& mx, const AxisMap& my, long i, long j) {
  // begin has one entry more than there are samples, so the taps of sample i run from begin[i] up
  // to, not including, begin[i + 1].
  const size_t x0 = mx.begin[size_t(i)], x1 = mx.begin[size_t(i) + 1];
  const size_t y0 = my.begin[size_t(j)], y1 = my.begin[size_t(j) + 1];
  long long r = 0, g = 0, b = 0, total = 0;
  for (size_t ty = y0; ty < y1; ++ty) {
    for (size_t tx = x0; tx < x1; ++tx) {
      // The weights are summed as they are used and need not add up to a fixed value: reds 100 and
      // 200 weighing 1 and 3 give (700 + 2) / 4 = 175. A sample without taps would divide by zero;
      // Copy passes none.
      const long long w = (long long)mx.taps[tx].weight * my.taps[ty].weight;
      const Packed c = px.colors[px.Offset(mx.taps[tx].source, my.taps[ty].source)];
      r += w * Red(c), g += w * Green(c), b += w * Blue(c), total += w;
    }
  }
  return Pack(unsigned((r + total / 2) / total), unsigned((g + total / 2) / total),
              unsigned((b + total / 2) / total));
}

// Rounds halves away from zero on both sides, so 8 gives 1 and -8 gives -1. Adding 8 to a negative
// e would pull it towards zero: -20 would give 0 instead of -1.
inline int RoundSixteenths(int e) { return e >= 0 ? (e + 8) / 16 : -((-e + 8) / 16); }
inline unsigned Clamp255(int v) { return unsigned(v < 0 ? 0 : v > 255 ? 255 : v); }

// Writes destination rows of colours, quantising to the destination and, when diffusing,
// carrying the error to the right and into the next row (Floyd-Steinberg, in sixteenths).
class RowWriter {
 public:
  RowWriter(PixMap& pm, long width, bool diffuse)
      : depth_(pm.pixelSize), diffuse_(diffuse && pm.pixelSize <= 16) {
    if (IsIndexed(depth_)) {
      std::vector<Packed> palette = PaletteOf(pm);
      // Matching is confined to the entries the table really has, so no index beyond them is
      // written; one entry is kept so that there is something to find.
      palette.resize(std::min(palette.size(), std::max<size_t>(pm.colors.size(), 1)));
      nearest_ = NearestColorFor(palette);
      // Held until the writer is destroyed, so that Find and the Entry that follows it in Diffuse
      // are not interleaved with another writer's use of the same finder.
      hold_ = std::unique_lock<std::mutex>(nearest_->Lock());
    }
    if (diffuse_) current_.assign(size_t(width + 2) * 3, 0), next_ = current_;
  }

  // Colours for destination samples start, start + 1, ... of a row; column0 is the pixel
  // column of sample 0.
  void Write(UInt8* row, long column0, long start, const Packed* colors, size_t n) {
    const long x0 = column0 + start;
    if (diffuse_) {
      for (size_t k = 0; k < n; ++k) Diffuse(row, x0 + long(k), size_t(start) + k, colors[k]);
    } else if (nearest_ && depth_ == 8) {
      for (size_t k = 0; k < n; ++k) row[x0 + long(k)] = UInt8(nearest_->Find(colors[k]));
    } else if (nearest_) {
      for (size_t k = 0; k < n; ++k) WriteIndex(row, x0 + long(k), depth_, nearest_->Find(colors[k]));
    } else if (depth_ == 24) {
      UInt8* p = row + 3 * x0;
      for (size_t k = 0; k < n; ++k, p += 3)
        p[0] = UInt8(Red(colors[k])), p[1] = UInt8(Green(colors[k])), p[2] = UInt8(Blue(colors[k]));
    } else {
      for (size_t k = 0; k < n; ++k) WriteDirect(row, x0 + long(k), depth_, colors[k]);
    }
  }

  // Due after each row, even one where nothing was written: Copy calls it for uncovered rows too,
  // so error meant for such a row is dropped instead of reaching the row after it.
  void EndRow() {
    if (!diffuse_) return;
    current_.swap(next_);
    std::fill(next_.begin(), next_.end(), 0);
  }

 private:
  void Diffuse(UInt8* row, long x, size_t i, Packed c) {
    // Sample i has slot i + 1. The first sample's share to the lower left and the last one's to
    // the right thus land in the margin slots, which are not added to any colour.
    int* carried = &current_[(i + 1) * 3];
    const int v[3] = {int(Clamp255(int(Red(c)) + RoundSixteenths(carried[0]))),
                      int(Clamp255(int(Green(c)) + RoundSixteenths(carried[1]))),
                      int(Clamp255(int(Blue(c)) + RoundSixteenths(carried[2])))};
    const Packed wanted = Pack(unsigned(v[0]), unsigned(v[1]), unsigned(v[2]));
    Packed got;
    if (nearest_) {
      const unsigned index = nearest_->Find(wanted);
      WriteIndex(row, x, depth_, index);
      got = nearest_->Entry(index);
    } else {
      got = WriteDirect(row, x, depth_, wanted);
    }
    // Measured from the clamped value, so an excess that cannot be shown is not passed on: 250
    // with 20 carried becomes 255, and if 255 is written the error is 0.
    const int e[3] = {v[0] - int(Red(got)), v[1] - int(Green(got)), v[2] - int(Blue(got))};
    for (int k = 0; k < 3; ++k) {
      // The shares 7, 3, 5 and 1 add up to 16 and are divided only when used, so they are rounded
      // once, as a sum. An error of 100 stores 700 for the right neighbour, which adds 44 to it.
      current_[(i + 2) * 3 + k] += e[k] * 7;
      next_[i * 3 + k] += e[k] * 3;
      next_[(i + 1) * 3 + k] += e[k] * 5;
      next_[(i + 2) * 3 + k] += e[k];
    }
  }

  const int depth_;
  const bool diffuse_;
  std::shared_ptr<NearestColor> nearest_;  // for an indexed destination
  // Declared after nearest_ so that it is destroyed first and unlocks while the finder still
  // exists.
  std::unique_lock<std::mutex> hold_;
  std::vector<int> current_, next_;  // carried error, one pixel of margin on each side
};

// The order of the entries counts: the same colours in other places would make a copied index mean
// another colour.
bool SameTable(const PixMap& a, const PixMap& b) {
  if (a.pixelSize != b.pixelSize || a.colors.size() != b.colors.size()) return false;
  for (size_t i = 0; i < a.colors.size(); ++i)
    if (a.colors[i].red != b.colors[i].red || a.colors[i].green != b.colors[i].green ||
        a.colors[i].blue != b.colors[i].blue)
      return false;
  return true;
}

bool HasTaps(const AxisMap& map, long i) { return map.begin[size_t(i)] != map.begin[size_t(i) + 1]; }

void Copy(const PixMap& src, PixMap& dst, const Rect& sr, const Rect& dr, short mode,
          const Colorizer& colorizer) {
  const AxisMap mx = MapAxis(sr.left, sr.right, src.bounds.left, src.bounds.right, dr.left,
                             dr.right, dst.bounds.left, dst.bounds.right);
  const AxisMap my = MapAxis(sr.top, sr.bottom, src.bounds.top, src.bounds.bottom, dr.top,
                             dr.bottom, dst.bounds.top, dst.bounds.bottom);
  if (mx.taps.empty() || my.taps.empty()) return;
  const bool single = mx.single && my.single;
  // Indices between identical tables need no colour matching when nothing is averaged.
  const bool copyIndices = IsIndexed(src.pixelSize) && SameTable(src, dst) && single && !colorizer.active;
  const SourcePixels px = Decode(src, SourceSpan(mx), SourceSpan(my), copyIndices);
  auto* base = reinterpret_cast<UInt8*>(dst.baseAddr);
  const long column0 = mx.first - dst.bounds.left;

  std::unique_ptr<RowWriter> writer;
  if (!copyIndices) writer = std::make_unique<RowWriter>(dst, mx.count, mode == ditherCopy);
  // Per destination column (and row): the decoded source column (row) under it, or -1.
  auto sources = [](const AxisMap& map, long lo) {
    std::vector<long> at(size_t(map.count), -1);
    for (long i = 0; i < map.count; ++i)
      if (HasTaps(map, i)) at[size_t(i)] = map.taps[map.begin[size_t(i)]].source - lo;
    return at;
  };
  const std::vector<long> columns = sources(mx, px.xs.lo), rows = sources(my, px.ys.lo);
  const size_t width = size_t(px.xs.Size());

  // The runs of destination pixels that all have source pixels under them, the same in every
  // row; a run whose source columns follow one another is read where it was decoded.
  struct Run {
    long start, end;
    bool contiguous;
  };
  std::vector<Run> runs;
  for (long i = 0; i < mx.count;) {
    while (i < mx.count && columns[size_t(i)] < 0) ++i;
    const long start = i;
    bool contiguous = true;
    for (; i < mx.count && columns[size_t(i)] >= 0; ++i) {
      if (i > start && columns[size_t(i)] != columns[size_t(i) - 1] + 1) contiguous = false;
    }
    if (i > start) runs.push_back(Run{start, i, contiguous});
  }

  std::vector<Packed> colors(size_t(mx.count));
  for (long j = 0; j < my.count; ++j) {
    UInt8* row = base + size_t(my.first + j - dst.bounds.top) * size_t(dst.rowBytes);
    for (const Run& run : runs) {
      if (rows[size_t(j)] < 0) break;
      const long start = run.start, i = run.end;
      const size_t from = size_t(rows[size_t(j)]) * width;
      if (copyIndices) {
        for (long k = start; k < i; ++k)
          WriteIndex(row, column0 + k, dst.pixelSize, px.indices[from + size_t(columns[size_t(k)])]);
        continue;
      }
      if (single && run.contiguous && !colorizer.active) {
        writer->Write(row, column0, start, &px.colors[from + size_t(columns[size_t(start)])],
                      size_t(i - start));
        continue;
      }
      Packed* out = colors.data();
      if (single) {
        for (long k = start; k < i; ++k) *out++ = px.colors[from + size_t(columns[size_t(k)])];
      } else {
        for (long k = start; k < i; ++k) *out++ = Average(px, mx, my, k, j);
      }
      if (colorizer.active)
        for (long k = 0; k < i - start; ++k) colors[size_t(k)] = colorizer.Apply(colors[size_t(k)]);
      writer->Write(row, column0, start, colors.data(), size_t(i - start));
    }
    if (writer) writer->EndRow();
  }
}

}  // namespace
}  // namespace platform::qd

using namespace platform::qd;

extern "C" void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
                         const Rect* dstRect, short mode, RgnHandle maskRgn) {
  OpaqueGrafPtr* source = PortOfBitMap(srcBits);
  OpaqueGrafPtr* destination = PortOfBitMap(dstBits);
  // A mask region is refused, not ignored, and so is a mode other than these two; nothing is drawn
  // in either case.
  if (!source || !destination || !srcRect || !dstRect || maskRgn ||
      (mode != srcCopy && mode != ditherCopy)) {
    SetQDError(paramErr);
    return;
  }
  try {
    // The foreground and background colours come from the current port, which need not be the
    // destination.
    Copy(source->pixmap, destination->pixmap, *srcRect, *dstRect, mode, Colorizer(*CurrentPort()));
  } catch (const std::exception&) {  // the decoded source did not fit; no exception leaves here
    SetQDError(memFullErr);
    return;
  }
  SetQDError(noErr);
}
