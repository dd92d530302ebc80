// QuickDraw reached at run time. The plug-in is never linked against QuickDraw: it opens the
// ApplicationServices framework through CFBundle on first need and looks every function up by
// name, keeping what it finds for the life of the process.
//
// The wrappers in qd:: have QuickDraw's own signatures. While a function cannot be loaded its
// wrapper calls nothing and answers the value noted beside it, so callers only ever see an
// ordinary failure.
#pragma once

#include "CoreFoundation.h"
#include "QuickDraw.h"

// Finds the frameworks folder and loads ApplicationServices.framework from it; null when any
// step fails (the next call that needs QuickDraw tries again).
CFBundleRef LoadFrameworkBundle();

namespace qd {

void ForeColor(long color);                        // not called
void BackColor(long color);                        // not called
CTabHandle GetCTable(short ctID);                  // null
QDErr NewGWorld(GWorldPtr* world, short depth, const Rect* bounds, CTabHandle table,
                GDHandle device, GWorldFlags flags);  // -1
void DisposeGWorld(GWorldPtr world);               // not called
void GetGWorld(CGrafPtr* port, GDHandle* device);  // both set to null
void SetGWorld(CGrafPtr port, GDHandle device);    // not called
PixMapHandle GetGWorldPixMap(GWorldPtr world);     // null
Boolean LockPixels(PixMapHandle pixels);           // false
void UnlockPixels(PixMapHandle pixels);            // not called
Ptr GetPixBaseAddr(PixMapHandle pixels);           // null
long GetPixRowBytes(PixMapHandle pixels);          // 0
short GetPixDepth(PixMapHandle pixels);            // 0, a depth nothing accepts
Rect* GetPortBounds(CGrafPtr port, Rect* bounds);  // bounds set to all 0
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);  // null
void CopyBits(const BitMap* source, const BitMap* destination, const Rect* sourceRect,
              const Rect* destinationRect, short mode, RgnHandle mask);  // not called
void DisposeCTable(CTabHandle table);              // not called

}  // namespace qd
