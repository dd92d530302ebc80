// Text encoding numbers the plug-in asks for and declares, and the host version that changed
// how strings are read.
#pragma once

#include <cstdint>

#include "plugin/bridge/PluginGlobals.h"

enum : uint32_t {
  kTextEncodingMacRoman = 0,
  kTextEncodingUTF16 = 0x100,  // host byte order
  kTextEncodingWindowsLatin1 = 0x500,
  kTextEncodingASCII = 0x600,
  kTextEncodingUTF8 = 0x08000100,
  kTextEncodingUTF32 = 0x0C000100,  // host byte order
  kTextEncodingRaw = 0xFFFF,        // no declared encoding: the bytes as they are
};

// From 2012.0 on the plug-in reads strings through string data records and builds strings with
// an encoding; older hosts are read through their string record.
inline bool HostReadsStringData() { return rbversion_rbversion >= 2012.0; }
