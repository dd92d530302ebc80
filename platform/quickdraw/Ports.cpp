// The current port and device, the screen port, and the foreground and background colours.
// The state is made on first use, so any call here may be the one that runs out of memory; no
// exception leaves the module.
#include <atomic>
#include <exception>
#include <mutex>

#include "QuickDrawState.h"

namespace platform::qd {
namespace {

struct State {
  std::mutex lock;
  OpaqueGrafPtr screen;
  OpaqueGrafPtr* current = &screen;
  GDHandle device = nullptr;

  State() {
    screen.isWorld = false;
    screen.pixmap = PixMap{nullptr, 0, Rect{0, 0, 0, 0}, 32, false, {}};
    screen.device.depth = 32;
    device = screen.DeviceRef();
    RegisterPort(&screen);
  }
};

// Apart from the state, so that reporting a failure to make the state cannot fail too.
std::atomic<OSErr> lastError{noErr};

State& TheState() {
  static State* state = new State;  // lives as long as the module
  return *state;
}

// The eight colours of the original model: black, white, and the matching entries of the
// 4-bit system table.
RGBColor ColorOfConstant(long color) {
  static const std::vector<RGBColor> system = StandardColors(68);
  switch (color) {
    case whiteColor: return system[0];
    case yellowColor: return system[1];
    case redColor: return system[3];
    case magentaColor: return system[4];
    case blueColor: return system[6];
    case cyanColor: return system[7];
    case greenColor: return system[8];
    default: return system[15];  // blackColor and anything unknown
  }
}

}  // namespace

OpaqueGrafPtr* CurrentPort() {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.current;
}

GDHandle CurrentDevice() {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.device;
}

void SetCurrent(OpaqueGrafPtr* port, GDHandle device) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.current = port;
  s.device = device;
}

void ForgetPort(OpaqueGrafPtr* port) {
  try {
    State& s = TheState();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.current == port) s.current = &s.screen;
    if (s.device == port->DeviceRef()) s.device = s.screen.DeviceRef();
  } catch (const std::exception&) {  // no state could be made, so no port was ever current
  }
}

void SetQDError(OSErr err) { lastError = err; }

}  // namespace platform::qd

using namespace platform::qd;

extern "C" void GetGWorld(CGrafPtr* port, GDHandle* gdh) try {
  if (port) *port = CurrentPort();
  if (gdh) *gdh = CurrentDevice();
} catch (const std::exception&) {
  if (port) *port = nullptr;
  if (gdh) *gdh = nullptr;
}

// A world brings its own device; the screen port takes the device given, or its own when that
// is not a live device.
extern "C" void SetGWorld(CGrafPtr port, GDHandle gdh) try {
  OpaqueGrafPtr* p = PortOf(port);
  if (!p) {
    SetQDError(paramErr);
    return;
  }
  GDHandle device = !p->isWorld && PortOfDevice(gdh) ? gdh : p->DeviceRef();
  SetCurrent(p, device);
  SetQDError(noErr);
} catch (const std::exception&) {
  SetQDError(memFullErr);
}

// Colours of a port that could not be reached are neither changed nor read: a getter answers
// the colours a new port has.
extern "C" void ForeColor(long color) try {
  CurrentPort()->foreColor = ColorOfConstant(color);
} catch (const std::exception&) {
}

extern "C" void BackColor(long color) try {
  CurrentPort()->backColor = ColorOfConstant(color);
} catch (const std::exception&) {
}

extern "C" void RGBForeColor(const RGBColor* color) try {
  if (color) CurrentPort()->foreColor = *color;
} catch (const std::exception&) {
}

extern "C" void RGBBackColor(const RGBColor* color) try {
  if (color) CurrentPort()->backColor = *color;
} catch (const std::exception&) {
}

extern "C" void GetForeColor(RGBColor* color) try {
  if (color) *color = CurrentPort()->foreColor;
} catch (const std::exception&) {
  *color = RGBColor{0, 0, 0};
}

extern "C" void GetBackColor(RGBColor* color) try {
  if (color) *color = CurrentPort()->backColor;
} catch (const std::exception&) {
  *color = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
}

extern "C" OSErr QDError(void) { return lastError; }
