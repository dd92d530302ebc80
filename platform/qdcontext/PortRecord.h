// The records behind QuickDraw's opaque port, device and pixel map references, and the registry
// that tells live ones from stale ones. The QuickDraw module makes and changes ports; the
// platform library keeps the registry, so that QDBeginCGContext and the live counts reach the
// same ports whichever object asks.
#pragma once

#include <memory>
#include <vector>

#include "QuickDraw.h"

struct GDevice {
  SInt16 depth;
};

struct PixMap {
  Ptr baseAddr;
  SInt32 rowBytes;
  Rect bounds;
  SInt16 pixelSize;
  bool locked;
  std::vector<RGBColor> colors;  // the table of an indexed pixel map
};

struct OpaqueGrafPtr {
  bool isWorld;  // false for the screen port
  PixMap pixmap;
  PixMap* pixmapMaster = &pixmap;  // &pixmapMaster is the PixMapHandle
  GDevice device;
  GDevice* deviceMaster = &device;  // &deviceMaster is the GDHandle
  RGBColor foreColor{0, 0, 0};
  RGBColor backColor{0xFFFF, 0xFFFF, 0xFFFF};
  std::unique_ptr<UInt8[]> pixels;
  CGContextRef cgContext = nullptr;  // open between QDBeginCGContext and QDEndCGContext

  OpaqueGrafPtr() = default;
  OpaqueGrafPtr(const OpaqueGrafPtr&) = delete;
  OpaqueGrafPtr& operator=(const OpaqueGrafPtr&) = delete;

  PixMapHandle PixMapRef() { return &pixmapMaster; }
  GDHandle DeviceRef() { return &deviceMaster; }
  const BitMap* BitMapRef() const { return reinterpret_cast<const BitMap*>(&pixmap); }
};

namespace platform::qd {

void RegisterPort(OpaqueGrafPtr* port);
void UnregisterPort(OpaqueGrafPtr* port);

// The live port behind each kind of reference, or null.
OpaqueGrafPtr* PortOf(CGrafPtr port);
OpaqueGrafPtr* PortOfPixMap(PixMapHandle pm);
OpaqueGrafPtr* PortOfBitMap(const BitMap* bits);
OpaqueGrafPtr* PortOfDevice(GDHandle gdh);

// A world being disposed lets go of its open Core Graphics context; closing that context later
// only releases the caller's reference.
void ForgetContextOf(OpaqueGrafPtr* port);

void RegisterColorTable(CTabHandle table);
// False, and nothing done, for a table that is not registered.
bool UnregisterColorTable(CTabHandle table);

}  // namespace platform::qd
