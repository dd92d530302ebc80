/*
 * Loads the QuickDraw module and fills a table of typed function pointers, through which
 * ScopedWorld makes, reads and disposes its off-screen world. The first QuickDraw() call does the
 * loading, and later calls return the same table.
 */
#include "testkit/QuickDrawLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace testsupport {
namespace {

template <class F>
void Resolve(void* module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(::dlsym(module, name));
  if (!fn) throw std::runtime_error(std::string("QuickDraw lacks ") + name);
}

QuickDrawApi Open() {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call. The module is not
  // closed, since the table points into it.
  void* module = ::dlopen(QuickDrawFrameworkPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error(std::string("cannot open QuickDraw: ") + ::dlerror());
  QuickDrawApi qd{};
// One name serves as both symbol string and field: ICON_RESOLVE(CopyBits) looks up "CopyBits" into
// qd.CopyBits. A field without a line here stays null.
#define ICON_RESOLVE(name) Resolve(module, #name, qd.name)
  ICON_RESOLVE(ForeColor);
  ICON_RESOLVE(BackColor);
  ICON_RESOLVE(RGBForeColor);
  ICON_RESOLVE(RGBBackColor);
  ICON_RESOLVE(GetForeColor);
  ICON_RESOLVE(GetBackColor);
  ICON_RESOLVE(GetCTable);
  ICON_RESOLVE(DisposeCTable);
  ICON_RESOLVE(NewGWorld);
  ICON_RESOLVE(DisposeGWorld);
  ICON_RESOLVE(GetGWorld);
  ICON_RESOLVE(SetGWorld);
  ICON_RESOLVE(GetGWorldPixMap);
  ICON_RESOLVE(LockPixels);
  ICON_RESOLVE(UnlockPixels);
  ICON_RESOLVE(GetPixBaseAddr);
  ICON_RESOLVE(GetPixRowBytes);
  ICON_RESOLVE(GetPixDepth);
  ICON_RESOLVE(GetPortBounds);
  ICON_RESOLVE(GetPortBitMapForCopyBits);
  ICON_RESOLVE(CopyBits);
  ICON_RESOLVE(QDError);
#undef ICON_RESOLVE
  return qd;
}

}  // namespace

std::string QuickDrawFrameworkPath() {
  return ICON_FRAMEWORKS_DIR "/ApplicationServices.framework/ApplicationServices";
}

const QuickDrawApi& QuickDraw() {
  // If Open throws, the static stays uninitialised and the next call tries again.
  static const QuickDrawApi api = Open();
  return api;
}

// NewGWorld writes world_ while status_ is being initialised, so world_ must stay declared first;
// otherwise its null initialiser would erase the result.
ScopedWorld::ScopedWorld(short depth, Rect bounds, CTabHandle table)
    : status_(QuickDraw().NewGWorld(&world_, depth, &bounds, table, nullptr, 0)) {}

ScopedWorld::~ScopedWorld() {
  if (world_) QuickDraw().DisposeGWorld(world_);
}

PixMapHandle ScopedWorld::pixmap() const { return QuickDraw().GetGWorldPixMap(world_); }

UInt8* ScopedWorld::row(int y) const {
  // The cast comes before the addition so that the offset counts bytes: with 64 bytes per row, row
  // 3 starts at 192.
  return reinterpret_cast<UInt8*>(QuickDraw().GetPixBaseAddr(pixmap())) + y * rowBytes();
}

long ScopedWorld::rowBytes() const { return QuickDraw().GetPixRowBytes(pixmap()); }

const BitMap* ScopedWorld::bits() const { return QuickDraw().GetPortBitMapForCopyBits(world_); }

}  // namespace testsupport
