// Drawing an image into a bitmap context: both sides go through premultiplied 32-bit rows so
// that pixman composites every layout alike; the pixels it changed are then rewritten in the
// context's layout. Only the destination pixels the rectangle touches are converted. Enlargements
// are bilinear; reductions average the area each pixel covers exactly, one axis after the other.
#include "AreaReduction.h"
#include "CoreGraphicsObjects.h"
#include "PixmanLibrary.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

using coregraphics::Lookup;
using coregraphics::PixmanFunctions;

namespace {

// width x height premultiplied words, which may not be had: an image's worth of them can
// exceed the address space, and drawing then draws nothing rather than throwing out of a C
// entry point. Kept within a signed 32-bit byte count, as pixman's strides and sizes need.
struct Words {
  uint32_t* data = nullptr;
  Words(size_t width, size_t height) {
    constexpr size_t kMaxWords = size_t(INT32_MAX) / sizeof(uint32_t);
    if (width != 0 && height != 0 && height <= kMaxWords / width) {
      data = static_cast<uint32_t*>(std::malloc(width * height * sizeof(uint32_t)));
    }
  }
  ~Words() { std::free(data); }
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
};

struct PixmanImage {
  const PixmanFunctions& px;
  pixman_image_t* image = nullptr;
  explicit PixmanImage(const PixmanFunctions& functions) : px(functions) {}
  ~PixmanImage() {
    if (image != nullptr) px.unref(image);
  }
  PixmanImage(const PixmanImage&) = delete;
  PixmanImage& operator=(const PixmanImage&) = delete;
};

// Composites source, scaled by (scaleX, scaleY) and shifted by (offsetX, offsetY) in source
// pixels, onto the whole of target.
bool ScaledComposite(const PixmanFunctions& px, pixman_op_t op, pixman_image_t* source,
                     pixman_image_t* target, double scaleX, double scaleY, double offsetX,
                     double offsetY) {
  pixman_f_transform f;
  px.fTransformInitScale(&f, scaleX, scaleY);
  f.m[0][2] = offsetX;
  f.m[1][2] = offsetY;
  pixman_transform_t t;
  if (!px.transformFromF(&t, &f)) return false;
  if (!px.setTransform(source, &t)) return false;
  px.setRepeat(source, PIXMAN_REPEAT_PAD);
  if (!px.setFilter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0)) return false;
  px.composite32(op, source, nullptr, target, 0, 0, 0, 0, 0, 0, px.getWidth(target),
                 px.getHeight(target));
  return true;
}

// A reduction along one axis or both. A reduced axis averages the area each pixel covers
// (AreaReduction.h); one that is kept or enlarged is bilinear, as in enlargements. The image
// is reduced across first, into width x height pixels of wide channels, then down.
bool Reduce(const PixmanFunctions& px, pixman_op_t op, const uint32_t* sourceWords,
            pixman_image_t* source, size_t imageWidth,
            size_t imageHeight, pixman_image_t* target, size_t width, size_t height, double sx,
            double sy, double offsetX, double offsetY) {
  // The wide middle pass takes eight bytes a pixel.
  if (imageHeight > size_t(INT32_MAX) / 8 / width) return false;
  try {
    coregraphics::WideChannels across;
    if (sx > 1.0) {
      coregraphics::ReduceAcross(sourceWords, imageWidth, imageHeight,
                                 coregraphics::AreaWeightsFor(imageWidth, width, offsetX, sx),
                                 &across);
    } else {
      Words bilinear(width, imageHeight);
      if (bilinear.data == nullptr) return false;
      PixmanImage middle(px);
      middle.image = px.createBits(PIXMAN_a8r8g8b8, int(width), int(imageHeight), bilinear.data,
                                   int(width * 4));
      if (middle.image == nullptr ||
          !ScaledComposite(px, PIXMAN_OP_SRC, source, middle.image, sx, 1.0, offsetX, 0.0)) {
        return false;
      }
      coregraphics::WidenWords(bilinear.data, width * imageHeight, &across);
    }
    const size_t rows = sy > 1.0 ? height : imageHeight;
    Words reduced(width, rows);
    if (reduced.data == nullptr) return false;
    PixmanImage image(px);
    image.image = px.createBits(PIXMAN_a8r8g8b8, int(width), int(rows), reduced.data,
                                int(width * 4));
    if (image.image == nullptr) return false;
    if (sy > 1.0) {
      coregraphics::ReduceDown(across, width,
                               coregraphics::AreaWeightsFor(imageHeight, height, offsetY, sy),
                               reduced.data);
      return ScaledComposite(px, op, image.image, target, 1.0, 1.0, 0.0, 0.0);
    }
    coregraphics::NarrowToWords(across, reduced.data);
    return ScaledComposite(px, op, image.image, target, 1.0, sy, 0.0, offsetY);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// An image without alpha drawn at its own size on whole pixels: each pixel of the region takes
// the word of the image pixel under it, which is what the composite gives there, row by row
// and without a copy of either whole.
void CopyUnscaled(const CGImage& source, size_t fromX, size_t fromY, CGContext* target, size_t rx,
                  size_t ry, size_t rw, size_t rh) {
  Words row(rw, 1);
  if (row.data == nullptr) return;
  const unsigned bpp = target->layout.bytesPerPixel;
  for (size_t y = 0; y < rh; ++y) {
    coregraphics::RowToPremultiplied(
        source.layout,
        source.bytes + (fromY + y) * source.bytesPerRow + fromX * source.layout.bytesPerPixel,
        row.data, rw);
    coregraphics::RowFromPremultipliedWhereChanged(
        target->layout, row.data, target->data + (ry + y) * target->bytesPerRow + rx * bpp, rw);
  }
}

}  // namespace

extern "C" {

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image) {
  CGContext* target = Lookup(context);
  CGImage* source = Lookup(image);
  if (target == nullptr || source == nullptr) return;
  const double w = rect.size.width, h = rect.size.height;
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) ||
      !std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y)) {
    return;
  }
  // User space has its origin at the bottom left; rows in memory run from the top.
  const double left = rect.origin.x;
  const double top = double(target->height) - (double(rect.origin.y) + h);
  const double x0 = std::fmax(std::floor(left), 0.0);
  const double y0 = std::fmax(std::floor(top), 0.0);
  const double x1 = std::fmin(std::ceil(left + w), double(target->width));
  const double y1 = std::fmin(std::ceil(top + h), double(target->height));
  if (!(x1 > x0) || !(y1 > y0)) return;
  const size_t rx = size_t(x0), ry = size_t(y0);
  const size_t rw = size_t(x1 - x0), rh = size_t(y1 - y0);

  // Copying (an image without alpha) replaces every pixel of the region, so the region's
  // pixels are only read in when they are composited over.
  const pixman_op_t op = coregraphics::HasAlpha(source->layout) ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
  const unsigned bpp = target->layout.bytesPerPixel;
  if (op == PIXMAN_OP_SRC && w == double(source->width) && h == double(source->height) &&
      left == std::floor(left) && top == std::floor(top)) {
    CopyUnscaled(*source, size_t(x0 - left), size_t(y0 - top), target, rx, ry, rw, rh);
    return;
  }

  const PixmanFunctions* px = coregraphics::Pixman();
  if (px == nullptr) return;
  Words sourceRows(source->width, source->height);
  Words targetRows(rw, rh);
  if (sourceRows.data == nullptr || targetRows.data == nullptr) return;
  for (size_t y = 0; y < source->height; ++y) {
    coregraphics::RowToPremultiplied(source->layout, source->bytes + y * source->bytesPerRow,
                                     sourceRows.data + y * source->width, source->width);
  }
  if (op == PIXMAN_OP_OVER) {
    for (size_t y = 0; y < rh; ++y) {
      coregraphics::RowToPremultiplied(
          target->layout, target->data + (ry + y) * target->bytesPerRow + rx * bpp,
          targetRows.data + y * rw, rw);
    }
  }

  PixmanImage src(*px), dst(*px);
  src.image = px->createBits(PIXMAN_a8r8g8b8, int(source->width), int(source->height),
                             sourceRows.data, int(source->width * 4));
  dst.image = px->createBits(PIXMAN_a8r8g8b8, int(rw), int(rh), targetRows.data, int(rw * 4));
  if (src.image == nullptr || dst.image == nullptr) return;

  // Destination pixel (dx, dy) of the region lies at device (rx + dx, ry + dy); it samples
  // the image at ((rx + dx - left) * sx, (ry + dy - top) * sy).
  const double sx = double(source->width) / w, sy = double(source->height) / h;
  const double offsetX = (x0 - left) * sx, offsetY = (y0 - top) * sy;
  if (sx <= 1.0 && sy <= 1.0) {
    if (!ScaledComposite(*px, op, src.image, dst.image, sx, sy, offsetX, offsetY)) return;
  } else if (!Reduce(*px, op, sourceRows.data, src.image, source->width, source->height,
                     dst.image, rw, rh, sx, sy, offsetX, offsetY)) {
    return;
  }

  // Only pixels whose word the composite changed are written back: the others keep their
  // bytes, which a round trip through premultiplied words would not give every layout.
  for (size_t y = 0; y < rh; ++y) {
    unsigned char* row = target->data + (ry + y) * target->bytesPerRow + rx * bpp;
    coregraphics::RowFromPremultipliedWhereChanged(target->layout, targetRows.data + y * rw, row,
                                                   rw);
  }
}

}  // extern "C"
