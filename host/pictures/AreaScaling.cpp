#include "host/pictures/AreaScaling.h"

#include <gd.h>

#include <algorithm>
#include <vector>

#include "host/pictures/GdLibrary.h"

namespace host {
namespace {

// Along one axis, the source pixels each destination pixel covers and by how much. In units
// of 1 / destination length of a source pixel, destination pixel d covers [d * S, (d + 1) * S)
// and source pixel i covers [i * D, (i + 1) * D): the overlaps are whole numbers and those of
// one destination pixel sum to S exactly.
struct Axis {
  std::vector<int32_t> first;    // per destination pixel: its first source pixel
  std::vector<size_t> start;     // per destination pixel, and one more: into weights
  std::vector<uint32_t> weights;
};

Axis CoverageOf(int64_t sourceLength, int64_t destinationLength, int64_t from, int64_t to) {
  Axis axis;
  const int64_t s = sourceLength, d = destinationLength;
  for (int64_t p = from; p < to; ++p) {
    const int64_t lo = p * s, hi = (p + 1) * s;
    const int64_t firstPixel = lo / d, lastPixel = (hi - 1) / d;
    axis.first.push_back(int32_t(firstPixel));
    axis.start.push_back(axis.weights.size());
    for (int64_t i = firstPixel; i <= lastPixel; ++i)
      axis.weights.push_back(uint32_t(std::min(hi, (i + 1) * d) - std::max(lo, i * d)));
  }
  axis.start.push_back(axis.weights.size());
  return axis;
}

// Sums of one destination pixel: alpha and alpha-weighted colour, times the weights.
struct Sums {
  uint64_t a = 0, r = 0, g = 0, b = 0;
};

// libgd's 7-bit transparency: 0 opaque, 127 clear.
int TransparencyOf(unsigned alpha) { return int(((255 - alpha) * 127 + 127) / 255); }

// At its own size each destination pixel covers one source pixel, whose alpha and colour the
// weighted sums give back unchanged (a clear pixel with colour 0): no sums are needed.
void DrawUnscaled(gdImageStruct* target, const Picture& source, int32_t sx, int32_t sy,
                  int64_t dx, int64_t dy, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  std::vector<Rgba> line(static_cast<size_t>(x1 - x0));
  for (int64_t y = y0; y < y1; ++y) {
    source.CompositedRow(sx + int32_t(x0), sy + int32_t(y), int32_t(x1 - x0), line.data());
    for (size_t col = 0; col < line.size(); ++col) {
      const Rgba p = line[col];
      const bool clear = p.a == 0;
      gd::SetPixel(target, int(dx + x0 + int64_t(col)), int(dy + y),
                   gdTrueColorAlpha(clear ? 0 : p.r, clear ? 0 : p.g, clear ? 0 : p.b,
                                    TransparencyOf(p.a)));
    }
  }
}

}  // namespace

void DrawAreaScaled(gdImageStruct* target, const Picture& source, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, int64_t dx, int64_t dy, int64_t dw, int64_t dh) {
  if (target == nullptr || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // Destination sizes come from a script: bounded, so that the coverage products stay within
  // 64 bits. Only the destination pixels that land in the image are worked out.
  constexpr int64_t kLimit = int64_t(1) << 40;
  if (dw > kLimit || dh > kLimit || dx < -kLimit || dx > kLimit || dy < -kLimit || dy > kLimit)
    return;
  const int64_t x0 = std::max<int64_t>(0, -dx), x1 = std::min<int64_t>(dw, target->sx - dx);
  const int64_t y0 = std::max<int64_t>(0, -dy), y1 = std::min<int64_t>(dh, target->sy - dy);
  if (x0 >= x1 || y0 >= y1) return;
  if (sw == dw && sh == dh) {
    DrawUnscaled(target, source, sx, sy, dx, dy, x0, x1, y0, y1);
    return;
  }
  const Axis columns = CoverageOf(sw, dw, x0, x1);
  const Axis rows = CoverageOf(sh, dh, y0, y1);
  // Every weight of a destination pixel together: sw * sh. Sums stay below 255 * 255 * that,
  // which fits 64 bits for any picture side up to 32767.
  const uint64_t total = uint64_t(sw) * uint64_t(sh);

  std::vector<Rgba> line(static_cast<size_t>(sw));
  std::vector<Sums> sums(static_cast<size_t>(x1 - x0));
  for (int64_t y = y0; y < y1; ++y) {
    std::fill(sums.begin(), sums.end(), Sums{});
    const size_t row = size_t(y - y0);
    for (size_t k = rows.start[row]; k < rows.start[row + 1]; ++k) {
      const uint64_t wy = rows.weights[k];
      source.CompositedRow(sx, sy + rows.first[row] + int32_t(k - rows.start[row]), sw,
                           line.data());
      for (size_t col = 0; col < sums.size(); ++col) {
        Sums across;
        const Rgba* p = &line[size_t(columns.first[col])];
        for (size_t j = columns.start[col]; j < columns.start[col + 1]; ++j, ++p) {
          const uint64_t weight = uint64_t(columns.weights[j]) * p->a;
          across.a += weight;
          across.r += weight * p->r;
          across.g += weight * p->g;
          across.b += weight * p->b;
        }
        sums[col].a += across.a * wy;
        sums[col].r += across.r * wy;
        sums[col].g += across.g * wy;
        sums[col].b += across.b * wy;
      }
    }
    for (size_t col = 0; col < sums.size(); ++col) {
      const Sums& s = sums[col];
      const unsigned alpha = unsigned((s.a + total / 2) / total);
      auto colour = [&s](uint64_t c) { return s.a == 0 ? 0 : int((c + s.a / 2) / s.a); };
      gd::SetPixel(target, int(dx + x0 + int64_t(col)), int(dy + y),
                   gdTrueColorAlpha(colour(s.r), colour(s.g), colour(s.b), TransparencyOf(alpha)));
    }
  }
}

}  // namespace host
