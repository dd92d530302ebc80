// The few QuickDraw functions the host's legacy picture store calls, looked up in the framework
// module of the frameworks folder through CFBundle, as a host on the platform finds them.
#pragma once

#include "QuickDraw.h"

namespace host {

struct QuickDrawFunctions {
  decltype(&::NewGWorld) NewGWorld;
  decltype(&::DisposeGWorld) DisposeGWorld;
  decltype(&::GetGWorldPixMap) GetGWorldPixMap;
  decltype(&::LockPixels) LockPixels;
  decltype(&::UnlockPixels) UnlockPixels;
  decltype(&::GetPixBaseAddr) GetPixBaseAddr;
  decltype(&::GetPixRowBytes) GetPixRowBytes;
};

// All of them, or null when the framework or one of them is missing (asked again next time).
const QuickDrawFunctions* LoadQuickDrawFunctions();

}  // namespace host
