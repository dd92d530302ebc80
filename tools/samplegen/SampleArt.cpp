#include "SampleArt.h"

#include <cmath>

#include "tools/drawing/Shapes.h"

namespace samplegen {
namespace {

using drawing::Byte;
using drawing::Point;

constexpr int kSubsamples = 8;  // per axis and pixel

// The square fills the icon but for a margin, as icons leave one; corners round off.
bool InRoundedSquare(Point p) {
  const double margin = 0.06, radius = 0.2;
  const double lo = margin + radius, hi = 1.0 - margin - radius;
  const double dx = p.x < lo ? lo - p.x : (p.x > hi ? p.x - hi : 0.0);
  const double dy = p.y < lo ? lo - p.y : (p.y > hi ? p.y - hi : 0.0);
  if (p.x < margin || p.x > 1.0 - margin || p.y < margin || p.y > 1.0 - margin) return false;
  return dx * dx + dy * dy <= radius * radius;
}

// Light blue at the top left to deep navy at the bottom right; every shade is nearer black
// than white, so the 1-bit members show a black square with the white star.
void Gradient(Point p, double rgb[3]) {
  const double t = std::fmin(1.0, std::fmax(0.0, (p.x + p.y) / 2.0));
  const double top[3] = {40, 110, 200}, bottom[3] = {12, 30, 100};
  for (int c = 0; c < 3; ++c) rgb[c] = top[c] + (bottom[c] - top[c]) * t;
}

}  // namespace

Art DrawSampleIcon(int32_t size) {
  Art art;
  if (size < 1) return art;
  art.size = size;
  art.rgb.resize(size_t(size) * size_t(size) * 3);
  art.mask.resize(size_t(size) * size_t(size));
  const double outer = 0.31;
  const std::vector<Point> star = drawing::Star({0.5, 0.53}, outer, outer * 0.42);
  const double samples = kSubsamples * kSubsamples;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      int inSquare = 0, inStar = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const Point p = drawing::SamplePoint(x, y, sx, sy, kSubsamples, size);
          inSquare += InRoundedSquare(p);
          inStar += drawing::InPolygon(star, p);
        }
      }
      double rgb[3];
      Gradient({(x + 0.5) / size, (y + 0.5) / size}, rgb);
      const double white = inStar / samples;
      const size_t at = size_t(y) * size_t(size) + size_t(x);
      for (int c = 0; c < 3; ++c) art.rgb[at * 3 + size_t(c)] = Byte(rgb[c] + (255.0 - rgb[c]) * white);
      art.mask[at] = Byte(255.0 * (1.0 - inSquare / samples));
    }
  }
  return art;
}

}  // namespace samplegen
