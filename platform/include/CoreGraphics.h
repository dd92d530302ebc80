// Core Graphics: device colour spaces, bitmap contexts, images and drawing an image into a
// context, as far as the plug-in and the host stand-in use them.
//
// A bitmap context keeps its pixels in the memory order that its alpha info names, on any
// machine: alpha info 2 is the bytes A, R, G, B; 5 is R, G, B, x; and so on. Every call checks
// that its object is live, so a stale or made-up reference is ignored rather than followed.
#pragma once

#include <cstddef>
#include <cstdint>

using CGFloat = float;  // 32 bits on the i386 target

struct CGPoint {
  CGFloat x, y;
};
struct CGSize {
  CGFloat width, height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};

inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

struct CGColorSpace;
struct CGContext;
struct CGImage;
using CGColorSpaceRef = CGColorSpace*;
using CGContextRef = CGContext*;
using CGImageRef = CGImage*;

using CGBitmapInfo = uint32_t;

enum CGImageAlphaInfo : uint32_t {
  kCGImageAlphaNone = 0,
  kCGImageAlphaPremultipliedLast = 1,   // R, G, B, A
  kCGImageAlphaPremultipliedFirst = 2,  // A, R, G, B
  kCGImageAlphaLast = 3,                // R, G, B, A, not premultiplied
  kCGImageAlphaFirst = 4,               // A, R, G, B, not premultiplied
  kCGImageAlphaNoneSkipLast = 5,        // R, G, B, x
  kCGImageAlphaNoneSkipFirst = 6,       // x, R, G, B
  kCGImageAlphaOnly = 7,                // one alpha byte, no colour
};

enum : uint32_t {
  kCGBitmapAlphaInfoMask = 0x1F,
  kCGBitmapFloatComponents = 1u << 8,
  kCGBitmapByteOrderMask = 0x7000,
  kCGBitmapByteOrderDefault = 0u << 12,
  kCGBitmapByteOrder16Little = 1u << 12,
  kCGBitmapByteOrder32Little = 2u << 12,
  kCGBitmapByteOrder16Big = 3u << 12,
  kCGBitmapByteOrder32Big = 4u << 12,
};

extern "C" {

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
CGColorSpaceRef CGColorSpaceCreateDeviceGray(void);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space);

// 8 bits per component only. RGB: alpha info 1 to 6 give 32 bits per pixel, alpha info 0
// packed 24-bit R, G, B. Grey: alpha info 0, 8 bits per pixel. Alpha info 7: 8 bits per pixel,
// any colour space or none. Data null: the context allocates zero-filled rows of its own.
// bytesPerRow 0: the smallest row. Byte orders other than default and 32-bit big are refused.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height,
                                   size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBitsPerPixel(CGContextRef context);
size_t CGBitmapContextGetBitsPerComponent(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
CGImageAlphaInfo CGBitmapContextGetAlphaInfo(CGContextRef context);
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context);
CGColorSpaceRef CGBitmapContextGetColorSpace(CGContextRef context);
// A new image holding a copy of the context's pixels as they are now.
CGImageRef CGBitmapContextCreateImage(CGContextRef context);
CGContextRef CGContextRetain(CGContextRef context);
void CGContextRelease(CGContextRef context);

// Scales the whole image into rect (user space: origin at the bottom left of the context,
// y upwards, the image upright). Images with alpha are composited over the context's pixels;
// images without replace them.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);

size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);
size_t CGImageGetBitsPerComponent(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image);
// A new image of the pixels of rect (image space: origin at the top left), rounded outwards to
// whole pixels and cut to the image; null when nothing is left.
CGImageRef CGImageCreateWithImageInRect(CGImageRef image, CGRect rect);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
}

namespace platform {
// Objects created and not yet released to a count of zero; tests compare before and after.
long LiveCGColorSpaceCount();
long LiveCGContextCount();
long LiveCGImageCount();
// Makes the Nth following CGBitmapContextCreate (1 = the next one) give null; 0 disarms.
void FailBitmapContextCreationAfter(int n);
// Makes the Nth following CGBitmapContextCreateImage give null; 0 disarms.
void FailBitmapContextImageAfter(int n);
}  // namespace platform
