// Off-screen worlds and their pixel maps.
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>

#include "MemoryManager.h"
#include "../qdcontext/InjectedFailures.h"
#include "QuickDrawState.h"

namespace platform::qd {
namespace {

// Limit for one world's pixels; 8192 by 8192 at 32 bits is exactly this size and still passes.
constexpr long long kMaxPixelBytes = 256LL << 20;

bool IsIndexedDepth(int depth) { return depth == 1 || depth == 2 || depth == 4 || depth == 8; }

bool IsKnownDepth(int depth) {
  return IsIndexedDepth(depth) || depth == 16 || depth == 24 || depth == 32;
}

// The colours of a caller's table, checked against the size of its handle.
bool ReadColorTable(CTabHandle table, std::vector<RGBColor>& colors) {
  Handle h = reinterpret_cast<Handle>(table);
  if (!platform::IsLiveHandle(h)) return false;
  const Size size = GetHandleSize(h);
  constexpr Size header = Size(offsetof(ColorTable, ctTable));
  if (size < header) return false;
  ColorTable head;
  std::memcpy(&head, *h, size_t(header));
  // ctSize holds the highest index, so 255 means 256 colours and -1 an empty table, which is
  // refused.
  const long count = long(head.ctSize) + 1;
  if (count < 1 || count > 256 || size < header + count * Size(sizeof(ColorSpec))) return false;
  colors.resize(size_t(count));
  for (long i = 0; i < count; ++i) {
    ColorSpec spec;
    std::memcpy(&spec, *h + header + i * Size(sizeof spec), sizeof spec);
    // Only the colour is kept: an entry's position in the table is its index.
    colors[size_t(i)] = spec.rgb;
  }
  return true;
}

// Null for the screen port as well as for an unknown pointer, so DisposeGWorld cannot delete the
// screen port.
OpaqueGrafPtr* LiveWorld(GWorldPtr world) {
  OpaqueGrafPtr* p = PortOf(world);
  return p && p->isWorld ? p : nullptr;
}

// Checks the arguments, then builds the world under unique_ptr ownership, so an early return or an
// exception frees what was made. Empty bounds are accepted, inverted ones are not. A table given
// with a direct depth is ignored.
QDErr MakeWorld(GWorldPtr* out, short pixelDepth, const Rect* bounds, CTabHandle cTable) {
  if (!out || !bounds) return paramErr;
  const int depth = pixelDepth == 0 ? 32 : pixelDepth;
  if (!IsKnownDepth(depth)) return cDepthErr;
  const long long width = static_cast<long long>(bounds->right) - bounds->left;
  const long long height = static_cast<long long>(bounds->bottom) - bounds->top;
  if (width < 0 || height < 0) return paramErr;

  std::vector<RGBColor> colors;
  if (IsIndexedDepth(depth)) {
    if (!cTable)
      colors = StandardColors(DefaultTableId(depth));
    else if (!ReadColorTable(cTable, colors))
      return paramErr;
  }

  // Rows are padded to whole 32-bit words: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
  const long long rowBytes = (width * depth + 31) / 32 * 4;
  const long long bytes = rowBytes * height;
  if (bytes > kMaxPixelBytes) return memFullErr;
  // The trailing parentheses zero the pixels. An empty world still gets one byte, so its base
  // address is not null.
  std::unique_ptr<UInt8[]> pixels(new (std::nothrow) UInt8[size_t(bytes > 0 ? bytes : 1)]());
  if (!pixels) return memFullErr;

  std::unique_ptr<OpaqueGrafPtr> world(new (std::nothrow) OpaqueGrafPtr);
  if (!world) return memFullErr;
  world->isWorld = true;
  world->pixels = std::move(pixels);
  world->pixmap = PixMap{reinterpret_cast<Ptr>(world->pixels.get()), SInt32(rowBytes), *bounds,
                         SInt16(depth), false, std::move(colors)};
  world->device.depth = SInt16(depth);
  // Registered while still owned here: should this throw, the world is freed and the caller's
  // pointer stays null.
  RegisterPort(world.get());
  *out = world.release();
  return noErr;
}

}  // namespace
}  // namespace platform::qd

using namespace platform::qd;

extern "C" QDErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
                           CTabHandle cTable, GDHandle, GWorldFlags) {
  // Cleared before anything can fail, so the caller never keeps a stale world after an error.
  if (offscreenGWorld) *offscreenGWorld = nullptr;
  QDErr err;
  if (NewGWorldFailsNow(&err)) {
    SetQDError(err);
    return err;
  }
  try {
    err = MakeWorld(offscreenGWorld, pixelDepth, boundsRect, cTable);
  } catch (const std::exception&) {  // no exception leaves the module
    err = memFullErr;
  }
  SetQDError(err);
  return err;
}

// The current port, the registry and the context must all let go of the world before it is
// deleted, since each is told by its pointer. The pixels go with it.
extern "C" void DisposeGWorld(GWorldPtr world) {
  OpaqueGrafPtr* p = LiveWorld(world);
  if (!p) return;
  ForgetPort(p);
  UnregisterPort(p);
  ForgetContextOf(p);
  delete p;
}

extern "C" PixMapHandle GetGWorldPixMap(GWorldPtr world) {
  OpaqueGrafPtr* p = LiveWorld(world);
  return p ? p->PixMapRef() : nullptr;
}

extern "C" Boolean LockPixels(PixMapHandle pm) {
  OpaqueGrafPtr* p = PortOfPixMap(pm);
  if (!p || LockPixelsFailsNow()) return false;
  // A flag, not a count: one UnlockPixels undoes any number of locks.
  p->pixmap.locked = true;
  return true;
}

extern "C" void UnlockPixels(PixMapHandle pm) {
  if (OpaqueGrafPtr* p = PortOfPixMap(pm)) p->pixmap.locked = false;
}

// Answers whether or not the pixels are locked.
extern "C" Ptr GetPixBaseAddr(PixMapHandle pm) {
  OpaqueGrafPtr* p = PortOfPixMap(pm);
  return p ? p->pixmap.baseAddr : nullptr;
}

extern "C" long GetPixRowBytes(PixMapHandle pm) {
  OpaqueGrafPtr* p = PortOfPixMap(pm);
  return p ? p->pixmap.rowBytes : 0;
}

extern "C" short GetPixDepth(PixMapHandle pm) {
  OpaqueGrafPtr* p = PortOfPixMap(pm);
  return p ? p->pixmap.pixelSize : 0;
}

// An unknown port gives an empty rectangle; the result is the caller's own pointer, for use in an
// expression.
extern "C" Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  if (!rect) return nullptr;
  OpaqueGrafPtr* p = PortOf(port);
  *rect = p ? p->pixmap.bounds : Rect{0, 0, 0, 0};
  return rect;
}

extern "C" const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) {
  OpaqueGrafPtr* p = PortOf(port);
  return p ? p->BitMapRef() : nullptr;
}
