// The QuickDraw framework module, opened by path for tests and benchmarks that call it directly
// (the plug-in itself finds it through FSFindFolder and CFBundle).
#pragma once

#include <string>

#include "QuickDraw.h"

namespace testsupport {

struct QuickDrawApi {
  decltype(&::ForeColor) ForeColor;
  decltype(&::BackColor) BackColor;
  decltype(&::RGBForeColor) RGBForeColor;
  decltype(&::RGBBackColor) RGBBackColor;
  decltype(&::GetForeColor) GetForeColor;
  decltype(&::GetBackColor) GetBackColor;
  decltype(&::GetCTable) GetCTable;
  decltype(&::DisposeCTable) DisposeCTable;
  decltype(&::NewGWorld) NewGWorld;
  decltype(&::DisposeGWorld) DisposeGWorld;
  decltype(&::GetGWorld) GetGWorld;
  decltype(&::SetGWorld) SetGWorld;
  decltype(&::GetGWorldPixMap) GetGWorldPixMap;
  decltype(&::LockPixels) LockPixels;
  decltype(&::UnlockPixels) UnlockPixels;
  decltype(&::GetPixBaseAddr) GetPixBaseAddr;
  decltype(&::GetPixRowBytes) GetPixRowBytes;
  decltype(&::GetPixDepth) GetPixDepth;
  decltype(&::GetPortBounds) GetPortBounds;
  decltype(&::GetPortBitMapForCopyBits) GetPortBitMapForCopyBits;
  decltype(&::CopyBits) CopyBits;
  decltype(&::QDError) QDError;
};

// The framework built beside the platform library.
std::string QuickDrawFrameworkPath();

// The module's functions, opened once per process; throws std::runtime_error when the module
// or one of its functions is missing.
const QuickDrawApi& QuickDraw();

// An off-screen world that is disposed when it goes out of scope.
class ScopedWorld {
 public:
  ScopedWorld(short depth, Rect bounds, CTabHandle table = nullptr);
  ~ScopedWorld();
  ScopedWorld(const ScopedWorld&) = delete;
  ScopedWorld& operator=(const ScopedWorld&) = delete;

  QDErr status() const { return status_; }
  GWorldPtr get() const { return world_; }
  PixMapHandle pixmap() const;
  UInt8* row(int y) const;  // row y counted from the top of the bounds
  long rowBytes() const;
  const BitMap* bits() const;

 private:
  GWorldPtr world_ = nullptr;
  QDErr status_;
};

}  // namespace testsupport
