/*
 * Draws each icon as a stack of layers, every layer pairing a test for whether a point lies inside
 * a shape with a function giving the colour there. Coordinates are fractions of the icon's side
 * with y running downwards, so one design serves any size. The small builders make shapes and
 * paints, the drawing functions stack them, often on top of a shared page, and Render samples the
 * stack into straight-alpha pixels. Designs ties each drawing function to its four-character type
 * for callers to walk through.
 */
#include "SystemIconArt.h"

#include <algorithm>
#include <functional>

#include "tools/drawing/Shapes.h"

namespace systemicons {
namespace {

using drawing::Byte;
using drawing::InPolygon;
using drawing::Point;

// Gives 16 samples a pixel, so edge alpha moves in steps of a sixteenth. Raising it smooths edges
// at a cost that grows with its square.
constexpr int kSubsamples = 4;  // per axis and pixel

struct Colour {
  double r, g, b;
};

using Shape = std::function<bool(Point)>;
using Paint = std::function<Colour(Point)>;

// Position in the vector is depth: later layers lie over earlier ones.
struct Layer {
  Shape shape;
  Paint paint;
};

Shape Polygon(std::vector<Point> points) {
  // The points are captured by copy because the returned function outlives the parameter.
  return [points](Point p) { return InPolygon(points, p); };
}

Shape Box(double left, double top, double right, double bottom) {
  // The left and top edges belong to the box, the right and bottom do not, so two boxes that share
  // an edge never both claim a sample.
  return [=](Point p) { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; };
}

Shape Disc(double cx, double cy, double r) {
  return [=](Point p) { return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= r * r; };
}

Paint Flat(double r, double g, double b) {
  return [=](Point) { return Colour{r, g, b}; };
}

// Top colour to bottom colour.
Paint Vertical(Colour top, Colour bottom) {
  return [=](Point p) {
    // The blend runs over the whole icon, not over the shape: a box from 0.32 to 0.80 shows only
    // that middle stretch. At y 0.5 the folder's front has red 130 + (80 - 130) * 0.5 = 105.
    const double t = std::clamp(p.y, 0.0, 1.0);
    return Colour{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                  top.b + (bottom.b - top.b) * t};
  };
}

// The topmost layer under each sample paints it; the samples of a pixel are averaged with
// their coverage as alpha.
Art Render(int size, const std::vector<Layer>& layers) {
  Art art;
  art.size = size;
  // Pixels that no layer covers keep these zeros, clear and black.
  art.argb.assign(size_t(size) * size_t(size) * 4, 0);
  const double samples = kSubsamples * kSubsamples;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const Point p = drawing::SamplePoint(x, y, sx, sy, kSubsamples, size);
          // Walks from the last layer down and stops at the first hit, so hidden layers add
          // neither colour nor coverage.
          for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
            if (!layer->shape(p)) continue;
            const Colour c = layer->paint(p);
            r += c.r, g += c.g, b += c.b, covered += 1;
            break;
          }
        }
      }
      uint8_t* out = &art.argb[(size_t(y) * size_t(size) + size_t(x)) * 4];
      out[0] = Byte(255.0 * covered / samples);
      // Colour is divided by the covered samples, not by all 16, which keeps it independent of
      // alpha. Four samples of red 200 sum to 800 and give 200 with a quarter alpha; dividing by
      // 16 would give 50 and darken the edge. The test also avoids dividing by zero.
      if (covered > 0) {
        out[1] = Byte(r / covered);
        out[2] = Byte(g / covered);
        out[3] = Byte(b / covered);
      }
    }
  }
  return art;
}

// A sheet of paper with its top right corner folded.
std::vector<Layer> Page() {
  // The first polygon is the full outline in grey; the paper over it is drawn in by edge, which
  // leaves a border. The fold comes last so that it covers the paper's corner.
  const double l = 0.18, t = 0.05, r = 0.82, b = 0.95, fold = 0.18, edge = 0.025;
  return {
      {Polygon({{l, t}, {r - fold, t}, {r, t + fold}, {r, b}, {l, b}}), Flat(120, 120, 128)},
      {Polygon({{l + edge, t + edge}, {r - fold, t + edge}, {r - edge, t + fold}, {r - edge, b - edge},
                {l + edge, b - edge}}),
       Vertical({255, 255, 255}, {232, 234, 240})},
      {Polygon({{r - fold, t + edge}, {r - fold, t + fold}, {r - edge, t + fold}}), Flat(200, 202, 210)},
  };
}

// The additions go after the base and so lie on top of it.
std::vector<Layer> With(std::vector<Layer> base, const std::vector<Layer>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

Art Document(int size) { return Render(size, Page()); }

Art Text(int size) {
  std::vector<Layer> lines;
  // Six lines of text, the last one shorter, as a paragraph ends; it starts at 0.32 + 5 * 0.095 =
  // 0.795, still well inside the page.
  for (int i = 0; i < 6; ++i) {
    const double top = 0.32 + i * 0.095;
    lines.push_back({Box(0.28, top, i == 5 ? 0.56 : 0.72, top + 0.035), Flat(70, 74, 90)});
  }
  return Render(size, With(Page(), lines));
}

// The hill is a circle of radius 0.3 (0.09 squared) centred at 0.45, 0.95, below the picture. The
// extra bounds in its test cut it to the frame, leaving a cap that rises to y 0.65.
Art Image(int size) {
  return Render(size, With(Page(), {
      {Box(0.27, 0.32, 0.73, 0.80), Vertical({120, 180, 240}, {200, 230, 255})},
      {[](Point p) { return p.x >= 0.27 && p.x < 0.73 && p.y < 0.80 &&
                            (p.x - 0.45) * (p.x - 0.45) + (p.y - 0.95) * (p.y - 0.95) <= 0.09; },
       Flat(60, 160, 70)},
      {Disc(0.62, 0.44, 0.06), Flat(250, 200, 40)},
  }));
}

Art Photo(int size) {
  return Render(size, With(Page(), {
      {Box(0.27, 0.32, 0.73, 0.80), Vertical({250, 170, 90}, {190, 90, 80})},
      {Polygon({{0.27, 0.80}, {0.45, 0.50}, {0.56, 0.64}, {0.62, 0.56}, {0.73, 0.72}, {0.73, 0.80}}),
       Flat(70, 50, 60)},
  }));
}

Art IconFile(int size) {
  const std::vector<Point> star = drawing::Star({0.5, 0.58}, 0.24, 0.10);
  return Render(size, With(Page(), {{Polygon(star), Vertical({60, 120, 210}, {20, 40, 120})}}));
}

Art Archive(int size) {
  std::vector<Layer> zip = {{Box(0.42, 0.05, 0.58, 0.95), Flat(150, 110, 60)}};
  // Teeth alternate about the middle line: even ones span 0.44 to 0.50, odd ones 0.50 to 0.56. The
  // last ends at 0.57 + 0.035 = 0.605, just above the slider at 0.64.
  for (int i = 0; i < 8; ++i) {
    const double top = 0.08 + i * 0.07;
    zip.push_back({Box(i % 2 ? 0.50 : 0.44, top, i % 2 ? 0.56 : 0.50, top + 0.035), Flat(230, 230, 235)});
  }
  zip.push_back({Box(0.43, 0.64, 0.57, 0.78), Flat(90, 90, 100)});
  return Render(size, With(Page(), zip));
}

Art Folder(int size) {
  return Render(size, {
      {Polygon({{0.06, 0.20}, {0.38, 0.20}, {0.45, 0.28}, {0.94, 0.28}, {0.94, 0.86}, {0.06, 0.86}}),
       Flat(60, 120, 190)},
      {Polygon({{0.06, 0.36}, {0.94, 0.36}, {0.94, 0.86}, {0.06, 0.86}}),
       Vertical({130, 190, 245}, {80, 150, 225})},
  });
}

// The rings are whole discs laid over each other from large to small, so their order matters: the
// largest placed last would hide the rest.
Art Application(int size) {
  return Render(size, {
      {Disc(0.5, 0.5, 0.44), Vertical({150, 90, 210}, {70, 30, 130})},
      {Disc(0.5, 0.5, 0.30), Flat(250, 250, 255)},
      {Disc(0.5, 0.5, 0.22), Vertical({150, 90, 210}, {70, 30, 130})},
      {Disc(0.5, 0.5, 0.08), Flat(250, 250, 255)},
  });
}

}  // namespace

// The table is built on the first call and kept, so the reference stays valid. Each type must have
// exactly four characters, hence the space that ends "ZIP ".
const std::vector<IconDesign>& Designs() {
  static const std::vector<IconDesign> designs = {
      {"docu", Document}, {"fldr", Folder},   {"APPL", Application}, {"TEXT", Text},
      {"PNGf", Image},    {"JPEG", Photo},    {"icns", IconFile},    {"ZIP ", Archive},
  };
  return designs;
}

}  // namespace systemicons
