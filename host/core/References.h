// Reference counts split by side: the plug-in's references (REALLock*/REALUnlock*) and the
// host's own. Keeping them apart is what lets the host tell an unlock of a reference the plug-in
// never held from a legitimate one.
#pragma once

#include <cstdint>

namespace host {

struct References {
  int32_t total = 1;  // a new object or string starts with one reference, the plug-in's
  int32_t host = 0;

  int32_t plugin() const { return total - host; }
  void HostRetain() { ++total; ++host; }
  // Both return true when the last reference went.
  bool HostRelease() {
    if (host > 0) --host;
    return --total <= 0;
  }
  void TakeFromPlugin() { ++host; }
  void GiveToPlugin() {
    if (host > 0) --host;
  }
  void PluginRetain() { ++total; }
  bool PluginRelease() { return --total <= 0; }
};

}  // namespace host
