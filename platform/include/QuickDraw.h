// QuickDraw: off-screen worlds, colour tables, the current port and CopyBits.
//
// These functions live in the framework module <frameworks>/ApplicationServices.framework/
// ApplicationServices, which the plug-in opens at run time; only QDBeginCGContext and
// QDEndCGContext, and the live counts, are in the platform library.
//
// Worlds hold depth 1, 2, 4 or 8 (indices into the world's colour table, leftmost pixel in the
// most significant bits), 16 (x, 5 bits each of R, G, B, big-endian), 24 (R, G, B) or 32
// (x, R, G, B; CopyBits writes x as 0). Rows are padded to a multiple of 4 bytes. Ports, pixel
// maps, bit maps and colour tables are checked on every call, so a stale or made-up value is
// ignored rather than followed.
#pragma once

#include "PlatformTypes.h"

using QDErr = OSErr;
using GWorldFlags = uint32_t;

struct ColorSpec {
  SInt16 value;
  RGBColor rgb;
};

struct ColorTable {
  SInt32 ctSeed;
  SInt16 ctFlags;
  SInt16 ctSize;  // number of entries - 1
  ColorSpec ctTable[1];
};
using CTabPtr = ColorTable*;
using CTabHandle = CTabPtr*;

struct OpaqueGrafPtr;  // a port: the screen port or an off-screen world
using GrafPtr = OpaqueGrafPtr*;
using CGrafPtr = GrafPtr;
using GWorldPtr = CGrafPtr;

struct GDevice;
using GDPtr = GDevice*;
using GDHandle = GDPtr*;

struct PixMap;
using PixMapPtr = PixMap*;
using PixMapHandle = PixMapPtr*;

struct BitMap;  // what CopyBits copies from and to: a port's pixel map

struct MacRegion;
using RgnHandle = MacRegion**;

struct CGContext;
using CGContextRef = CGContext*;

// Colour constants of ForeColor and BackColor.
enum : long {
  blackColor = 33,
  whiteColor = 30,
  redColor = 205,
  greenColor = 341,
  blueColor = 409,
  cyanColor = 273,
  magentaColor = 137,
  yellowColor = 69,
};

// Transfer modes that CopyBits knows; others are refused.
enum : short { srcCopy = 0, ditherCopy = 64 };

enum : OSErr { cDepthErr = -157 };

extern "C" {

// The current port's foreground and background colours.
void ForeColor(long color);
void BackColor(long color);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);

// Standard tables: 33, 34, 36, 40 (1-, 2-, 4- and 8-bit greys, white first), 68 and 72 (the
// 4- and 8-bit colour tables). A new handle owned by the caller, or null for another id.
CTabHandle GetCTable(short ctID);
void DisposeCTable(CTabHandle table);

// Depth 0 means 32. A null table gives an indexed world the standard table of its depth; the
// world keeps a copy of the table it was given. The pixels start as zero bytes. cDepthErr for
// another depth, paramErr for a null argument, a bad table or bounds with right < left or
// bottom < top, memFullErr when the pixels cannot be allocated.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
                CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr world);

// At start the current port is the screen port, which has no pixels.
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);

PixMapHandle GetGWorldPixMap(GWorldPtr world);
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
Ptr GetPixBaseAddr(PixMapHandle pm);
long GetPixRowBytes(PixMapHandle pm);
short GetPixDepth(PixMapHandle pm);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);

// Scales srcRect of the source onto dstRect of the destination (area-averaging where it
// reduces, replicating pixels where it enlarges, exact at 1:1), clipped to both pixel maps.
// Colours go to the nearest entry of the destination table (squared RGB distance, ties to the
// lower index); ditherCopy diffuses the error (Floyd-Steinberg). Black and white sources take
// the current port's foreground and background colours. maskRgn must be null.
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* dstRect, short mode, RgnHandle maskRgn);

// Status of the last call that can fail.
OSErr QDError(void);

// A Core Graphics context (device RGB, 8 bits a component) over a 24- or 32-bit world, which
// the world receives back at QDEndCGContext. One context per port at a time.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context);
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context);

}  // extern "C"

namespace platform {
// Off-screen worlds made and not yet disposed, and colour tables from GetCTable not yet disposed.
long LiveGWorldCount();
long LiveColorTableCount();
// Make the Nth following call (1 = the next one) fail, counting down; 0 disarms. A failing
// NewGWorld answers the given status and makes no world; a failing LockPixels answers false;
// a failing QDBeginCGContext answers memFullErr and opens no context.
void FailNewGWorldAfter(int n, QDErr status = memFullErr);
void FailLockPixelsAfter(int n);
void FailQDBeginCGContextAfter(int n);
}  // namespace platform
