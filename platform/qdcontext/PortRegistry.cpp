/*
 * Maps the four addresses a caller can hold for a port to the one record behind them, so that a
 * stale reference is found missing without being read through. RegisterPort and UnregisterPort add
 * and drop the four keys together; the PortOf functions look one up and then check that it is of
 * the kind asked for. One mutex guards the map, the colour tables and the world count, but it is
 * released before a look-up returns, so it does not keep the port alive for the caller.
 */
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "PortRecord.h"

namespace platform::qd {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<const void*, OpaqueGrafPtr*> byRef;  // port, pixel map, bit map, device
  std::unordered_set<CTabHandle> tables;
  long worlds = 0;
};

// Never destroyed, as the module's screen port outlives static destructors; made in place, so
// that a look-up never runs out of memory.
Registry& TheRegistry() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* registry = new (storage) Registry;
  return *registry;
}

OpaqueGrafPtr* Find(const void* ref) {
  if (!ref) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.byRef.find(ref);
  return it == r.byRef.end() ? nullptr : it->second;
}

// Key 0 has to be the port itself, as UnregisterPort tests that one first. The other three are
// addresses inside the record.
const void* Keys(OpaqueGrafPtr* port, int i) {
  switch (i) {
    case 0: return port;
    case 1: return port->PixMapRef();
    case 2: return port->BitMapRef();
    default: return port->DeviceRef();
  }
}

}  // namespace

void RegisterPort(OpaqueGrafPtr* port) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  try {
    for (int i = 0; i < 4; ++i) r.byRef[Keys(port, i)] = port;
  } catch (...) {  // out of memory: register nothing
    // Erasing a key that was not yet added does nothing, so all four can be erased wherever the
    // loop stopped.
    for (int i = 0; i < 4; ++i) r.byRef.erase(Keys(port, i));
    throw;
  }
  if (port->isWorld) ++r.worlds;
}

void UnregisterPort(OpaqueGrafPtr* port) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // An unknown port is left before anything is read through the pointer, and the world count
  // cannot drop twice for one port.
  if (r.byRef.erase(port) == 0) return;
  for (int i = 1; i < 4; ++i) r.byRef.erase(Keys(port, i));
  if (port->isWorld) --r.worlds;
}

OpaqueGrafPtr* PortOf(CGrafPtr port) {
  OpaqueGrafPtr* p = Find(port);
  // A pixel map handle passed as a port would be found in the shared map, but its address differs
  // from the record's, so the answer is null.
  return p == port ? p : nullptr;
}

OpaqueGrafPtr* PortOfPixMap(PixMapHandle pm) {
  OpaqueGrafPtr* p = Find(pm);
  return p && p->PixMapRef() == pm ? p : nullptr;
}

OpaqueGrafPtr* PortOfBitMap(const BitMap* bits) {
  OpaqueGrafPtr* p = Find(bits);
  return p && p->BitMapRef() == bits ? p : nullptr;
}

OpaqueGrafPtr* PortOfDevice(GDHandle gdh) {
  OpaqueGrafPtr* p = Find(gdh);
  return p && p->DeviceRef() == gdh ? p : nullptr;
}

void RegisterColorTable(CTabHandle table) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.tables.insert(table);
}

bool UnregisterColorTable(CTabHandle table) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.tables.erase(table) != 0;
}

}  // namespace platform::qd

namespace platform {

long LiveGWorldCount() {
  auto& r = qd::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.worlds;
}

long LiveColorTableCount() {
  auto& r = qd::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return long(r.tables.size());
}

}  // namespace platform
