// The standard colour tables, made from their rules rather than stored.
#include <cstring>
#include <exception>

#include "MemoryManager.h"
#include "QuickDrawState.h"

namespace platform::qd {
namespace {

std::vector<RGBColor> GreyRamp(int entries) {
  std::vector<RGBColor> colors;
  const int step = 0xFFFF / (entries - 1);
  for (int i = 0; i < entries; ++i) {
    const auto v = UInt16(0xFFFF - i * step);
    colors.push_back({v, v, v});
  }
  return colors;
}

// The 4-bit system colours: white, yellow, orange, red, magenta, purple, blue, cyan, green,
// dark green, brown, tan, light grey, grey, dark grey, black.
std::vector<RGBColor> FourBitColors() {
  return {
      {65535, 65535, 65535}, {64512, 62333, 1327}, {65535, 25738, 652}, {56683, 2242, 1698},
      {62167, 2134, 34028},  {18147, 0, 42302},    {0, 0, 54272},       {577, 43860, 60159},
      {7969, 46995, 5169},   {0, 25775, 4528},     {22016, 11421, 1316}, {37079, 29024, 14900},
      {49152, 49152, 49152}, {32768, 32768, 32768}, {16384, 16384, 16384}, {0, 0, 0},
  };
}

// The 8-bit system colours: the 6 x 6 x 6 cube of levels FFFF, CCCC, ... 0000 (red slowest)
// without black, then ten levels between the cube's of red, green, blue and grey, then black.
std::vector<RGBColor> EightBitColors() {
  std::vector<RGBColor> colors;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        if (r == 5 && g == 5 && b == 5) continue;
        colors.push_back({UInt16(0xFFFF - r * 0x3333), UInt16(0xFFFF - g * 0x3333),
                          UInt16(0xFFFF - b * 0x3333)});
      }
  std::vector<UInt16> between;  // EEEE, DDDD, BBBB, ... 1111: the multiples of 1111 off the cube
  for (int k = 14; k >= 1; --k)
    if (k % 3 != 0) between.push_back(UInt16(k * 0x1111));
  for (UInt16 v : between) colors.push_back({v, 0, 0});
  for (UInt16 v : between) colors.push_back({0, v, 0});
  for (UInt16 v : between) colors.push_back({0, 0, v});
  for (UInt16 v : between) colors.push_back({v, v, v});
  colors.push_back({0, 0, 0});
  return colors;
}

}  // namespace

std::vector<RGBColor> StandardColors(short id) {
  switch (id) {
    case 33: return GreyRamp(2);
    case 34: return GreyRamp(4);
    case 36: return GreyRamp(16);
    case 40: return GreyRamp(256);
    case 68: return FourBitColors();
    case 72: return EightBitColors();
    default: return {};
  }
}

short DefaultTableId(int depth) {
  switch (depth) {
    case 1: return 33;
    case 2: return 34;
    case 4: return 68;
    default: return 72;
  }
}

}  // namespace platform::qd

extern "C" CTabHandle GetCTable(short ctID) {
  Handle h = nullptr;
  try {  // no exception leaves the module
    const std::vector<RGBColor> colors = platform::qd::StandardColors(ctID);
    if (colors.empty()) {
      platform::qd::SetQDError(paramErr);
      return nullptr;
    }
    const Size bytes = Size(offsetof(ColorTable, ctTable) + colors.size() * sizeof(ColorSpec));
    h = NewHandle(bytes);
    if (!h) {
      platform::qd::SetQDError(memFullErr);
      return nullptr;
    }
    auto* table = reinterpret_cast<ColorTable*>(*h);
    table->ctSeed = ctID;
    table->ctFlags = 0;
    table->ctSize = SInt16(colors.size() - 1);
    for (size_t i = 0; i < colors.size(); ++i) {
      ColorSpec spec{SInt16(i), colors[i]};
      std::memcpy(reinterpret_cast<char*>(table) + offsetof(ColorTable, ctTable) + i * sizeof spec,
                  &spec, sizeof spec);
    }
    auto result = reinterpret_cast<CTabHandle>(h);
    platform::qd::RegisterColorTable(result);
    platform::qd::SetQDError(noErr);
    return result;
  } catch (const std::exception&) {
    if (h) DisposeHandle(h);
    platform::qd::SetQDError(memFullErr);
    return nullptr;
  }
}

extern "C" void DisposeCTable(CTabHandle table) {
  if (platform::qd::UnregisterColorTable(table)) DisposeHandle(reinterpret_cast<Handle>(table));
}
