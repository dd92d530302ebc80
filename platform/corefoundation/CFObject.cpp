// Retain counting over a registry of live objects, so that a stale or made-up reference is
// recognised instead of followed.
#include "CFObject.h"

#include <climits>
#include <mutex>
#include <new>
#include <unordered_set>

namespace platform::cf {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_set<const Object*> live;
  long counted = 0;
};

// Outlives every static object that holds a reference; made in place, so that a look-up never
// runs out of memory.
Registry& TheRegistry() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* registry = new (storage) Registry;
  return *registry;
}

// The registered object at this address, or null; the caller holds the registry lock.
const Object* Lookup(Registry& r, CFTypeRef ref) {
  auto it = r.live.find(static_cast<const Object*>(ref));
  return it == r.live.end() ? nullptr : *it;
}

}  // namespace

Object::Object(CFTypeID type, bool isImmortal) : typeID(type), immortal(isImmortal) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.live.insert(this);
  if (!immortal) ++r.counted;
}

Object::~Object() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.live.erase(this) && !immortal) --r.counted;
}

const Object* FindLive(CFTypeRef ref, CFTypeID typeID) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  const Object* object = Lookup(r, ref);
  return object && object->typeID == typeID ? object : nullptr;
}

}  // namespace platform::cf

using platform::cf::Object;

extern "C" CFTypeRef CFRetain(CFTypeRef ref) {
  auto& r = platform::cf::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  const Object* object = platform::cf::Lookup(r, ref);
  if (!object) return nullptr;
  if (!object->immortal) const_cast<Object*>(object)->retainCount++;
  return ref;
}

extern "C" void CFRelease(CFTypeRef ref) {
  const Object* dying = nullptr;
  {
    auto& r = platform::cf::TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    const Object* object = platform::cf::Lookup(r, ref);
    if (!object || object->immortal) return;
    if (--const_cast<Object*>(object)->retainCount == 0) dying = object;
  }
  // Outside the lock: destroying a bundle releases the URL it holds.
  delete dying;
}

extern "C" CFIndex CFGetRetainCount(CFTypeRef ref) {
  auto& r = platform::cf::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  const Object* object = platform::cf::Lookup(r, ref);
  if (!object) return 0;
  return object->immortal ? LONG_MAX : object->retainCount.load();
}

extern "C" CFTypeID CFGetTypeID(CFTypeRef ref) {
  auto& r = platform::cf::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  const Object* object = platform::cf::Lookup(r, ref);
  return object ? object->typeID : 0;
}

namespace platform {
long LiveCFObjectCount() {
  auto& r = cf::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.counted;
}
}  // namespace platform
