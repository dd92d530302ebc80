/*
 * Turns the members of an icon family into Core Graphics images and draws them into a bitmap
 * context. Sizes are either decoded all at once or first listed from the element headers and
 * decoded on demand; both routes walk the same size table and decode through ImageForSize.
 * NearestRepresentation then picks an entry by its pixel size, and DrawRepresentation crops it if
 * asked and scales it into place. An image made here carries one reference, which its holder must
 * release.
 */
#include "ImageRepresentations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CGPixels.h"
#include "MemoryManager.h"

namespace appkit {
namespace {

struct SizeMembers {
  size_t pixels;
  OSType alpha;  // 0: none for this size
  OSType colour;
  OSType mask;
};

// Largest first, so that the list of representations is too.
constexpr SizeMembers kSizes[] = {
    {1024, kIcon1024PixelARGBData, 0, 0},
    {512, kIcon512PixelARGBData, 0, 0},
    {256, kIcon256PixelARGBData, 0, 0},
    {128, kIcon128PixelARGBData, kThumbnail32BitData, kThumbnail8BitMask},
    {48, kIcon48PixelARGBData, kHuge32BitData, kHuge8BitMask},
    {32, kIcon32PixelARGBData, kLarge32BitData, kLarge8BitMask},
    {16, kIcon16PixelARGBData, kSmall32BitData, kSmall8BitMask},
};

// Owns a scratch handle that receives member data. The pointer from Get leads into that handle and
// holds only until the next Get on the same object or its destruction, which is why ImageForSize
// reads colour and mask through two objects.
class MemberBytes {
 public:
  MemberBytes() : handle_(NewHandle(0)) {}
  ~MemberBytes() {
    if (handle_ != nullptr) DisposeHandle(handle_);
  }
  MemberBytes(const MemberBytes&) = delete;
  MemberBytes& operator=(const MemberBytes&) = delete;

  // The member's bytes when the family has it at exactly the expected length.
  const unsigned char* Get(IconFamilyHandle family, OSType type, size_t length) {
    if (handle_ == nullptr || type == 0) return nullptr;
    if (GetIconFamilyData(family, type, handle_) != noErr) return nullptr;
    // A 32-pixel colour member must have 32 * 32 * 4 = 4096 bytes and its mask 1024. Any other
    // length counts as absent, so the copies made later cannot run past the end.
    if (GetHandleSize(handle_) != Size(length)) return nullptr;
    return reinterpret_cast<const unsigned char*>(*handle_);
  }

 private:
  Handle handle_;
};

// A Core Graphics image of pixels x pixels from rows of 4 bytes a pixel in the given layout.
CGImageRef ImageFromPixels(const unsigned char* argb, size_t pixels, CGImageAlphaInfo alpha) {
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  if (rgb == nullptr) return nullptr;
  CGContextRef context = CGBitmapContextCreate(nullptr, pixels, pixels, 8, pixels * 4, rgb, alpha);
  CGColorSpaceRelease(rgb);
  if (context == nullptr) return nullptr;
  auto* data = static_cast<unsigned char*>(CGBitmapContextGetData(context));
  const size_t rowBytes = CGBitmapContextGetBytesPerRow(context);
  for (size_t row = 0; row < pixels; ++row) {
    // Copied row by row because the context may pad its rows beyond pixels * 4 bytes.
    std::memcpy(data + row * rowBytes, argb + row * pixels * 4, pixels * 4);
  }
  CGImageRef image = CGBitmapContextCreateImage(context);
  CGContextRelease(context);
  return image;
}

// Tries the alpha member, then colour with mask, then colour alone. hasAlpha is written only once
// usable bytes are found, so a size without any leaves the caller's value as it was.
CGImageRef ImageForSize(IconFamilyHandle family, const SizeMembers& size, bool* hasAlpha) {
  const size_t count = size.pixels * size.pixels;
  MemberBytes colour, mask;
  if (const unsigned char* argb = colour.Get(family, size.alpha, count * 4)) {
    *hasAlpha = true;
    return ImageFromPixels(argb, size.pixels, kCGImageAlphaFirst);
  }
  const unsigned char* xrgb = colour.Get(family, size.colour, count * 4);
  if (xrgb == nullptr) return nullptr;
  const unsigned char* alpha = mask.Get(family, size.mask, count);
  if (alpha == nullptr) {
    *hasAlpha = false;
    return ImageFromPixels(xrgb, size.pixels, kCGImageAlphaNoneSkipFirst);
  }
  std::vector<unsigned char> argb(xrgb, xrgb + count * 4);
  // The first byte of each pixel is the alpha slot: mask byte 2 goes to argb[8]. This is done in a
  // copy, since the member's bytes are read-only here.
  for (size_t i = 0; i < count; ++i) argb[i * 4] = alpha[i];
  *hasAlpha = true;
  return ImageFromPixels(argb.data(), size.pixels, kCGImageAlphaFirst);
}

// The element types a family lists, from its big-endian headers; empty for anything that is
// not a sound family.
std::vector<OSType> ElementTypes(IconFamilyHandle family) {
  std::vector<OSType> types;
  if (family == nullptr || *family == nullptr) return types;
  const Size size = GetHandleSize(family);
  const auto* bytes = reinterpret_cast<const unsigned char*>(*family);
  auto word = [bytes](size_t at) {
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
           uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]);
  };
  if (size < 8 || word(0) != kIconFamilyType) return types;
  // The smaller of the real and the declared size bounds the walk, so neither a truncated block is
  // overrun nor trailing data read as elements.
  const size_t total = std::min<size_t>(size_t(size), word(4));
  for (size_t at = 8; at + 8 <= total;) {
    const uint32_t length = word(at + 4);
    // An element's length includes its own 8-byte header; a length of 0 would otherwise keep the
    // loop in place for good. Comparing with what remains avoids adding first: at 60 of 100 bytes,
    // a length of 50 exceeds 40 and ends the walk. Types found before that are kept.
    if (length < 8 || length > total - at) break;
    types.push_back(word(at));
    at += length;
  }
  return types;
}

// Clears the pixels of the context under rect (user space) to transparent black.
void ClearUnder(CGContextRef context, CGRect rect) {
  const platform::CGPixelFormat format = platform::CGBitmapContextGetPixelFormat(context);
  auto* data = static_cast<unsigned char*>(CGBitmapContextGetData(context));
  if (format.bytesPerPixel == 0 || data == nullptr) return;
  const double width = double(CGBitmapContextGetWidth(context));
  const double height = double(CGBitmapContextGetHeight(context));
  const double x0 = std::fmax(std::floor(rect.origin.x), 0.0);
  const double x1 = std::fmin(std::ceil(double(rect.origin.x) + rect.size.width), width);
  // Bitmap rows count from the top while rect counts from the bottom. With height 100, a rect at y
  // 10.5 and 20 high has top 69.5, so rows 69 to 89 are cleared; partly covered pixels are
  // included.
  const double top = height - (double(rect.origin.y) + rect.size.height);
  const double y0 = std::fmax(std::floor(top), 0.0);
  const double y1 = std::fmin(std::ceil(top + rect.size.height), height);
  // A rect wholly outside the context ends here, before a negative width could be converted to
  // size_t.
  if (!(x1 > x0) || !(y1 > y0)) return;
  const size_t count = size_t(x1 - x0);
  const size_t rowBytes = CGBitmapContextGetBytesPerRow(context);
  std::vector<uint8_t> clear(count * 4, 0);
  for (size_t row = size_t(y0); row < size_t(y1); ++row) {
    platform::CGWriteRGBA(format, clear.data(),
                          data + row * rowBytes + size_t(x0) * format.bytesPerPixel, count);
  }
}

}  // namespace

std::vector<Representation> RepresentationsFromIconFamily(IconFamilyHandle family) {
  std::vector<Representation> representations;
  for (const SizeMembers& size : kSizes) {
    Representation representation;
    representation.image = ImageForSize(family, size, &representation.hasAlpha);
    if (representation.image == nullptr) continue;
    representation.pixelsWide = representation.pixelsHigh = size.pixels;
    // The copy in the vector takes over the image reference; ReleaseRepresentations gives it up.
    representations.push_back(representation);
  }
  return representations;
}

std::vector<Representation> ListRepresentations(IconFamilyHandle family) {
  const std::vector<OSType> types = ElementTypes(family);
  auto has = [&types](OSType type) {
    // Zero marks a missing member in the table, so it must not match an element whose type happens
    // to be 0.
    return type != 0 && std::find(types.begin(), types.end(), type) != types.end();
  };
  std::vector<Representation> representations;
  for (const SizeMembers& size : kSizes) {
    Representation r;
    r.pixelsWide = r.pixelsHigh = size.pixels;
    if (has(size.alpha)) r.alphaMember = size.alpha;
    if (has(size.colour)) {
      r.colourMember = size.colour;
      // A mask is noted only beside its colour member, because it cannot make an image by itself.
      if (has(size.mask)) r.maskMember = size.mask;
    }
    if (r.alphaMember == 0 && r.colourMember == 0) continue;
    // Judged from the listing alone, before any member has been decoded.
    r.hasAlpha = r.alphaMember != 0 || r.maskMember != 0;
    representations.push_back(r);
  }
  return representations;
}

bool MakeRepresentationImage(IconFamilyHandle family, Representation* representation) {
  // An image already present is kept, so a repeated call neither decodes again nor loses a
  // reference.
  if (representation->image != nullptr) return true;
  const SizeMembers members = {representation->pixelsWide, representation->alphaMember,
                               representation->colourMember, representation->maskMember};
  bool hasAlpha = false;
  representation->image = ImageForSize(family, members, &hasAlpha);
  return representation->image != nullptr;
}

void ReleaseRepresentations(std::vector<Representation>* representations) {
  // Listed entries may still have a null image, which CGImageRelease ignores.
  for (Representation& representation : *representations) CGImageRelease(representation.image);
  representations->clear();
}

size_t NearestRepresentation(const std::vector<Representation>& representations,
                             double pixelsWide, double pixelsHigh) {
  // The list's size serves as "none yet" for both indexes. With sizes 128, 48, 32 and 16, a wanted
  // 40 x 40 gives 48, while 200 x 200 leaves best unset and falls back to 128.
  size_t best = representations.size(), biggest = representations.size();
  for (size_t i = 0; i < representations.size(); ++i) {
    const Representation& r = representations[i];
    if (biggest == representations.size() ||
        r.pixelsWide * r.pixelsHigh >
            representations[biggest].pixelsWide * representations[biggest].pixelsHigh) {
      biggest = i;
    }
    if (double(r.pixelsWide) >= pixelsWide && double(r.pixelsHigh) >= pixelsHigh &&
        (best == representations.size() ||
         r.pixelsWide * r.pixelsHigh <
             representations[best].pixelsWide * representations[best].pixelsHigh)) {
      best = i;
    }
  }
  return best != representations.size() ? best : biggest;
}

bool DrawRepresentation(CGContextRef context, CGRect rect, const Representation& representation,
                        CGSize imageSize, CGRect from, bool copy, CGFloat fraction) {
  // Written as a negated comparison so that a NaN fraction is refused too.
  if (context == nullptr || representation.image == nullptr || !(fraction > 0)) return false;
  if (!(rect.size.width > 0) || !(rect.size.height > 0)) return false;
  // This extra reference lets the cropped and uncropped paths share one release at the end,
  // leaving the representation's own reference alone.
  CGImageRef source = CGImageRetain(representation.image);
  const bool whole = !(from.size.width > 0) || !(from.size.height > 0) ||
                     (from.origin.x == 0 && from.origin.y == 0 &&
                      from.size.width == imageSize.width && from.size.height == imageSize.height);
  if (!whole) {
    if (!(imageSize.width > 0) || !(imageSize.height > 0)) {
      CGImageRelease(source);
      return false;
    }
    // Image points to the representation's pixels; image space runs downwards from the top.
    const double sx = double(representation.pixelsWide) / imageSize.width;
    const double sy = double(representation.pixelsHigh) / imageSize.height;
    // Flips the bottom-left origin. For a 128-pixel bitmap of a 64 x 64 point image, a from
    // rectangle of 32 x 32 at the origin gives top 32 and a scale of 2, so the crop is 64 x 64
    // pixels at (0, 64).
    const double top = double(imageSize.height) - (double(from.origin.y) + from.size.height);
    CGImageRef part = CGImageCreateWithImageInRect(
        source, CGRectMake(CGFloat(from.origin.x * sx), CGFloat(top * sy),
                           CGFloat(from.size.width * sx), CGFloat(from.size.height * sy)));
    CGImageRelease(source);
    if (part == nullptr) return false;
    source = part;
  }
  // Done only once the source is ready, so a failed crop leaves the context's pixels untouched.
  if (copy) ClearUnder(context, rect);
  CGContextDrawImage(context, rect, source);
  CGImageRelease(source);
  return true;
}

}  // namespace appkit
