// The current port and device, the screen port, and the foreground and background colours.
#include <mutex>

#include "QuickDrawState.h"

namespace platform::qd {
namespace {

struct State {
  std::mutex lock;
  OpaqueGrafPtr screen;
  OpaqueGrafPtr* current = &screen;
  GDHandle device = nullptr;
  OSErr lastError = noErr;

  State() {
    screen.isWorld = false;
    screen.pixmap = PixMap{nullptr, 0, Rect{0, 0, 0, 0}, 32, false, {}};
    screen.device.depth = 32;
    device = screen.DeviceRef();
    RegisterPort(&screen);
  }
};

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
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.current == port) s.current = &s.screen;
  if (s.device == port->DeviceRef()) s.device = s.screen.DeviceRef();
}

void SetQDError(OSErr err) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.lastError = err;
}

}  // namespace platform::qd

using namespace platform::qd;

extern "C" void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
  if (port) *port = CurrentPort();
  if (gdh) *gdh = CurrentDevice();
}

// A world brings its own device; the screen port takes the device given, or its own when that
// is not a live device.
extern "C" void SetGWorld(CGrafPtr port, GDHandle gdh) {
  OpaqueGrafPtr* p = PortOf(port);
  if (!p) {
    SetQDError(paramErr);
    return;
  }
  GDHandle device = !p->isWorld && PortOfDevice(gdh) ? gdh : p->DeviceRef();
  SetCurrent(p, device);
  SetQDError(noErr);
}

extern "C" void ForeColor(long color) { CurrentPort()->foreColor = ColorOfConstant(color); }
extern "C" void BackColor(long color) { CurrentPort()->backColor = ColorOfConstant(color); }

extern "C" void RGBForeColor(const RGBColor* color) {
  if (color) CurrentPort()->foreColor = *color;
}

extern "C" void RGBBackColor(const RGBColor* color) {
  if (color) CurrentPort()->backColor = *color;
}

extern "C" void GetForeColor(RGBColor* color) {
  if (color) *color = CurrentPort()->foreColor;
}

extern "C" void GetBackColor(RGBColor* color) {
  if (color) *color = CurrentPort()->backColor;
}

extern "C" OSErr QDError(void) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.lastError;
}
