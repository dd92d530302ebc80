#include "SampleArt.h"

#include <cmath>

namespace samplegen {
namespace {

constexpr int kSubsamples = 8;  // per axis and pixel
constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x, y;
};

// The square fills the icon but for a margin, as icons leave one; corners round off.
bool InRoundedSquare(Point p) {
  const double margin = 0.06, radius = 0.2;
  const double lo = margin + radius, hi = 1.0 - margin - radius;
  const double dx = p.x < lo ? lo - p.x : (p.x > hi ? p.x - hi : 0.0);
  const double dy = p.y < lo ? lo - p.y : (p.y > hi ? p.y - hi : 0.0);
  if (p.x < margin || p.x > 1.0 - margin || p.y < margin || p.y > 1.0 - margin) return false;
  return dx * dx + dy * dy <= radius * radius;
}

std::vector<Point> StarOutline() {
  std::vector<Point> outline;
  const Point centre{0.5, 0.53};
  const double outer = 0.31, inner = outer * 0.42;
  for (int i = 0; i < 10; ++i) {
    const double angle = -kPi / 2 + i * kPi / 5;
    const double r = i % 2 == 0 ? outer : inner;
    outline.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
  }
  return outline;
}

// Even-odd crossing test; the outline is a simple polygon.
bool InPolygon(const std::vector<Point>& polygon, Point p) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point a = polygon[i], b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

// Light blue at the top left to deep navy at the bottom right; every shade is nearer black
// than white, so the 1-bit members show a black square with the white star.
void Gradient(Point p, double rgb[3]) {
  const double t = std::fmin(1.0, std::fmax(0.0, (p.x + p.y) / 2.0));
  const double top[3] = {40, 110, 200}, bottom[3] = {12, 30, 100};
  for (int c = 0; c < 3; ++c) rgb[c] = top[c] + (bottom[c] - top[c]) * t;
}

uint8_t Byte(double value) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, value)))); }

}  // namespace

Art DrawSampleIcon(int32_t size) {
  Art art;
  if (size < 1) return art;
  art.size = size;
  art.rgb.resize(size_t(size) * size_t(size) * 3);
  art.mask.resize(size_t(size) * size_t(size));
  const std::vector<Point> star = StarOutline();
  const double samples = kSubsamples * kSubsamples;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x) {
      int inSquare = 0, inStar = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const Point p{(x + (sx + 0.5) / kSubsamples) / size, (y + (sy + 0.5) / kSubsamples) / size};
          inSquare += InRoundedSquare(p);
          inStar += InPolygon(star, p);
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
