// Drawing an image into a bitmap context: both sides go through premultiplied 32-bit rows so
// that pixman composites every layout alike; the pixels it changed are then rewritten in the
// context's layout. Only the destination pixels the rectangle touches are converted. Enlargements
// are bilinear; reductions average the area each pixel covers, one axis after the other.
#include "CoreGraphicsObjects.h"

#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using coregraphics::Lookup;

namespace {

// Reductions beyond this factor are filtered as if they were this factor, which bounds the
// kernel size (and the time per pixel) for extreme reductions.
constexpr double kMaxFilterScale = 64.0;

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
  pixman_image_t* image = nullptr;
  ~PixmanImage() {
    if (image != nullptr) pixman_image_unref(image);
  }
};

// The filter of one pass: bilinear when the image is enlarged (or kept) both ways, else a
// box as wide as the reduction along scaleX and scaleY (one pixel for an axis not reduced).
bool SetFilter(pixman_image_t* source, double scaleX, double scaleY) {
  if (scaleX <= 1.0 && scaleY <= 1.0) {
    return pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  const double fx = std::fmin(std::fmax(scaleX, 1.0), kMaxFilterScale);
  const double fy = std::fmin(std::fmax(scaleY, 1.0), kMaxFilterScale);
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, pixman_double_to_fixed(fx), pixman_double_to_fixed(fy), PIXMAN_KERNEL_IMPULSE,
      PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 4, 4);
  if (params == nullptr) return false;
  const bool ok = pixman_image_set_filter(source, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params,
                                          count);
  std::free(params);
  return ok;
}

// Composites source, scaled by (scaleX, scaleY) and shifted by (offsetX, offsetY) in source
// pixels, onto the whole of target.
bool ScaledComposite(pixman_op_t op, pixman_image_t* source, pixman_image_t* target,
                     double scaleX, double scaleY, double offsetX, double offsetY,
                     double filterX, double filterY) {
  pixman_f_transform f;
  pixman_f_transform_init_scale(&f, scaleX, scaleY);
  f.m[0][2] = offsetX;
  f.m[1][2] = offsetY;
  pixman_transform_t t;
  if (!pixman_transform_from_pixman_f_transform(&t, &f)) return false;
  if (!pixman_image_set_transform(source, &t)) return false;
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  if (!SetFilter(source, filterX, filterY)) return false;
  pixman_image_composite32(op, source, nullptr, target, 0, 0, 0, 0, 0, 0,
                           pixman_image_get_width(target), pixman_image_get_height(target));
  return true;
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

  Words sourceRows(source->width, source->height);
  Words targetRows(rw, rh);
  if (sourceRows.data == nullptr || targetRows.data == nullptr) return;
  for (size_t y = 0; y < source->height; ++y) {
    coregraphics::RowToPremultiplied(source->layout, source->bytes + y * source->bytesPerRow,
                                     sourceRows.data + y * source->width, source->width);
  }
  const unsigned bpp = target->layout.bytesPerPixel;
  for (size_t y = 0; y < rh; ++y) {
    coregraphics::RowToPremultiplied(
        target->layout, target->data + (ry + y) * target->bytesPerRow + rx * bpp,
        targetRows.data + y * rw, rw);
  }

  PixmanImage src, dst;
  src.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(source->width),
                                       int(source->height), sourceRows.data,
                                       int(source->width * 4));
  dst.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(rw), int(rh), targetRows.data,
                                       int(rw * 4));
  if (src.image == nullptr || dst.image == nullptr) return;

  // Destination pixel (dx, dy) of the region lies at device (rx + dx, ry + dy); it samples
  // the image at ((rx + dx - left) * sx, (ry + dy - top) * sy).
  const double sx = double(source->width) / w, sy = double(source->height) / h;
  const double offsetX = (x0 - left) * sx, offsetY = (y0 - top) * sy;
  const pixman_op_t op = coregraphics::HasAlpha(source->layout) ? PIXMAN_OP_OVER : PIXMAN_OP_SRC;
  if (sx <= 1.0 && sy <= 1.0) {
    if (!ScaledComposite(op, src.image, dst.image, sx, sy, offsetX, offsetY, sx, sy)) return;
  } else {
    // A reduction filters one axis at a time. Filtering both at once would weigh each pixel by
    // the product of two rounded fixed-point weights, which sum to less than one: a uniform
    // colour would come out darker. One axis at a time, each pass's weights sum to exactly one.
    Words across(rw, source->height);
    if (across.data == nullptr) return;
    PixmanImage middle;
    middle.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, int(rw), int(source->height),
                                            across.data, int(rw * 4));
    if (middle.image == nullptr) return;
    if (!ScaledComposite(PIXMAN_OP_SRC, src.image, middle.image, sx, 1.0, offsetX, 0.0, sx,
                         1.0) ||
        !ScaledComposite(op, middle.image, dst.image, 1.0, sy, 0.0, offsetY, 1.0, sy)) {
      return;
    }
  }

  // Only pixels whose word the composite changed are written back: the others keep their
  // bytes, which a round trip through premultiplied words would not give every layout.
  Words before(rw, 1);
  if (before.data == nullptr) return;
  for (size_t y = 0; y < rh; ++y) {
    unsigned char* row = target->data + (ry + y) * target->bytesPerRow + rx * bpp;
    coregraphics::RowToPremultiplied(target->layout, row, before.data, rw);
    coregraphics::RowFromPremultipliedWhereChanged(target->layout, targetRows.data + y * rw,
                                                   before.data, row, rw);
  }
}

}  // extern "C"
