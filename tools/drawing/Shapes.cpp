/*
 * Geometry for supersampled drawing: sample points in the unit square, an outline to test them
 * against, and the final rounding to a byte.
 */
#include "Shapes.h"

#include <cmath>

namespace drawing {

constexpr double kPi = 3.14159265358979323846;

bool InPolygon(const std::vector<Point>& polygon, Point p) {
  bool inside = false;
  // j trails i and starts at the last corner, so the closing edge is tested too.
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point a = polygon[i], b = polygon[j];
    // Horizontal edges fail the first comparison, so the division never meets zero.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

std::vector<Point> Star(Point centre, double outer, double inner) {
  std::vector<Point> outline;
  for (int i = 0; i < 10; ++i) {
    // Minus a quarter turn is straight up because y runs downwards; each step is 36 degrees.
    const double angle = -kPi / 2 + i * kPi / 5;
    const double r = i % 2 == 0 ? outer : inner;
    outline.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
  }
  return outline;
}

Point SamplePoint(int x, int y, int sx, int sy, int subsamples, int size) {
  return {(x + (sx + 0.5) / subsamples) / size, (y + (sy + 0.5) / subsamples) / size};
}

// Clamped before rounding: 300 gives 255.
uint8_t Byte(double value) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, value)))); }

}  // namespace drawing
