// A Core Graphics context over a world's pixels. The context draws into pixels of its own,
// filled from the world when it opens and written back when it closes, so a world disposed
// while a context is open leaves the context nothing to write into.
#include <cstring>
#include <exception>
#include <mutex>
#include <unordered_set>

#include "CoreGraphics.h"
#include "InjectedFailures.h"
#include "PortRecord.h"

using platform::qd::PortOf;

namespace {

long Width(const PixMap& pm) { return long(pm.bounds.right) - pm.bounds.left; }
long Height(const PixMap& pm) { return long(pm.bounds.bottom) - pm.bounds.top; }

// Pixel rows between the world's layout (24: R, G, B; 32: x, R, G, B) and the context's
// (x, R, G, B). The x byte is written 0 both ways.
void WorldToContext(const PixMap& pm, UInt8* data, size_t rowBytes) {
  for (long y = 0; y < Height(pm); ++y) {
    const auto* from = reinterpret_cast<const UInt8*>(pm.baseAddr) + y * pm.rowBytes;
    UInt8* to = data + size_t(y) * rowBytes;
    for (long x = 0; x < Width(pm); ++x, to += 4) {
      const UInt8* p = pm.pixelSize == 24 ? from + 3 * x : from + 4 * x + 1;
      to[0] = 0, to[1] = p[0], to[2] = p[1], to[3] = p[2];
    }
  }
}

void ContextToWorld(const UInt8* data, size_t rowBytes, PixMap& pm) {
  for (long y = 0; y < Height(pm); ++y) {
    const UInt8* from = data + size_t(y) * rowBytes;
    auto* to = reinterpret_cast<UInt8*>(pm.baseAddr) + y * pm.rowBytes;
    for (long x = 0; x < Width(pm); ++x, from += 4) {
      if (pm.pixelSize == 24) {
        std::memcpy(to + 3 * x, from + 1, 3);
      } else {
        to[4 * x] = 0;
        std::memcpy(to + 4 * x + 1, from + 1, 3);
      }
    }
  }
}

// Contexts still open when their world was disposed; QDEndCGContext lets the caller's go.
std::mutex orphansLock;
std::unordered_set<CGContextRef> orphans;

}  // namespace

namespace platform::qd {
void ForgetContextOf(OpaqueGrafPtr* port) {
  if (!port->cgContext) return;
  try {
    std::lock_guard<std::mutex> guard(orphansLock);
    orphans.insert(port->cgContext);
  } catch (const std::exception&) {
    // Out of memory: closing the context will answer paramErr and leave the caller its reference.
  }
  CGContextRelease(port->cgContext);
  port->cgContext = nullptr;
}
}  // namespace platform::qd

extern "C" OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context) {
  if (!context) return paramErr;
  *context = nullptr;
  if (platform::qd::QDBeginCGContextFailsNow()) return memFullErr;
  OpaqueGrafPtr* p = PortOf(port);
  if (!p || !p->isWorld || p->cgContext) return paramErr;
  PixMap& pm = p->pixmap;
  if ((pm.pixelSize != 24 && pm.pixelSize != 32) || Width(pm) < 1 || Height(pm) < 1)
    return paramErr;
  CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
  CGContextRef ctx = CGBitmapContextCreate(nullptr, size_t(Width(pm)), size_t(Height(pm)), 8, 0,
                                           rgb, kCGImageAlphaNoneSkipFirst);
  CGColorSpaceRelease(rgb);
  if (!ctx) return memFullErr;
  WorldToContext(pm, static_cast<UInt8*>(CGBitmapContextGetData(ctx)),
                 CGBitmapContextGetBytesPerRow(ctx));
  p->cgContext = CGContextRetain(ctx);  // the port's reference; the caller has the other
  *context = ctx;
  return noErr;
}

extern "C" OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context) {
  if (!context || !*context) return paramErr;
  OpaqueGrafPtr* p = PortOf(port);
  if (!p || p->cgContext != *context) {
    std::lock_guard<std::mutex> guard(orphansLock);
    if (orphans.erase(*context)) {  // its world is gone: only the caller's reference is left
      CGContextRelease(*context);
      *context = nullptr;
    }
    return paramErr;
  }
  ContextToWorld(static_cast<const UInt8*>(CGBitmapContextGetData(*context)),
                 CGBitmapContextGetBytesPerRow(*context), p->pixmap);
  CGContextRelease(p->cgContext);
  p->cgContext = nullptr;
  CGContextRelease(*context);
  *context = nullptr;
  return noErr;
}
