// The shapes both art generators (the system icons and the sample icon) draw with: points in
// the unit square, polygons, stars, and the sample points a pixel is supersampled at.
#pragma once

#include <cstdint>
#include <vector>

namespace drawing {

struct Point {
  double x, y;  // 0..1, y downwards
};

// Even-odd crossing test; the outline is a simple polygon.
bool InPolygon(const std::vector<Point>& polygon, Point p);

// A five-pointed star, its first point straight up from the centre, at radius outer; the inner
// corners at radius inner.
std::vector<Point> Star(Point centre, double outer, double inner);

// Sample (sx, sy) of pixel (x, y) in an icon size pixels wide, subsamples per axis and pixel.
Point SamplePoint(int x, int y, int sx, int sy, int subsamples, int size);

// A channel value rounded and held to 0..255.
uint8_t Byte(double value);

}  // namespace drawing
