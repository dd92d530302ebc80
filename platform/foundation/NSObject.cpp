// Reference counting over a registry of live objects, so that a message to a freed or made-up
// object is recognised and refused instead of followed.
#include <climits>
#include <cstdio>
#include <mutex>
#include <new>
#include <unordered_set>

#include "Foundation.h"
#include "FoundationObjects.h"

namespace platform::foundation {
namespace {

// A usable object's address is in exactly one of the two sets, put there by its constructor and
// taken out by its destructor.
struct Registry {
  std::mutex lock;
  std::unordered_set<const NSObject*> live;
  std::unordered_set<const NSObject*> immortal;  // not counted; retain and release leave them
  long misuse = 0;
  std::string lastMisuse;
};

// Made in place and never destroyed: immortal strings and objects freed at process exit still
// find it.
Registry& TheRegistry() {
  alignas(Registry) static unsigned char storage[sizeof(Registry)];
  static Registry* registry = new (storage) Registry;
  return *registry;
}

std::string Address(const void* object) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", object);
  return text;
}

}  // namespace

// Dead also covers null and any address that was never registered.
enum class State { Live, Immortal, Dead };

// Asked before anything of the object is read: a dead one must not be touched at all.
State StateOf(const NSObject* object) {
  // The lock is released on return. It is not recursive, and callers go on to ReportMisuse or the
  // destructor, which both take it again.
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (object != nullptr && r.live.count(object) != 0) return State::Live;
  if (object != nullptr && r.immortal.count(object) != 0) return State::Immortal;
  return State::Dead;
}

bool IsLive(const NSObject* object) { return StateOf(object) != State::Dead; }

void ReportMisuse(const std::string& what) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  ++r.misuse;
  r.lastMisuse = what;
}

// Goes through release, so a pool entry whose object has already died is reported instead of
// followed.
void ReleaseObject(const void* object) {
  const_cast<NSObject*>(static_cast<const NSObject*>(object))->release();
}

}  // namespace platform::foundation

using platform::foundation::ReportMisuse;
using platform::foundation::State;
using platform::foundation::StateOf;

namespace {
// Uses the address only as a number to print and reads nothing behind it.
void ReportDead(const char* message, const NSObject* object) {
  ReportMisuse(std::string(message) + " sent to " + platform::foundation::Address(object) +
               ", which is not alive");
}
}  // namespace

NSObject::NSObject() {
  auto& r = platform::foundation::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.live.insert(this);
}

// Entered only in the immortal set, so LiveFoundationObjectCount does not include it.
NSObject::NSObject(Immortal) : immortal_(true) {
  auto& r = platform::foundation::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.immortal.insert(this);
}

NSObject::~NSObject() {
  auto& r = platform::foundation::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // The address leaves the registry before the memory is freed, so a new object placed there can
  // register cleanly. Erasing from the set that lacks it does nothing.
  r.live.erase(this);
  r.immortal.erase(this);
}

NSObject* NSObject::alloc() { return new NSObject; }

NSObject* NSObject::retain() {
  switch (StateOf(this)) {
    case State::Immortal: return this;
    // A dead object gives null rather than itself, so a caller that stores the result must allow
    // for null.
    case State::Dead: ReportDead("retain", this); return nullptr;
    case State::Live: break;
  }
  ++retainCount_;
  return this;
}

void NSObject::release() {
  switch (StateOf(this)) {
    case State::Immortal: return;
    case State::Dead: ReportDead("release", this); return;
    case State::Live: break;
  }
  // The object may be gone after this line, so nothing may touch a member afterwards. The
  // destructor can take the registry lock because StateOf has already let it go.
  if (--retainCount_ == 0) delete this;
}

NSObject* NSObject::autorelease() {
  switch (StateOf(this)) {
    case State::Immortal: return this;
    case State::Dead: ReportDead("autorelease", this); return nullptr;
    case State::Live: break;
  }
  // The count does not change now; the pool gives up one reference later through ReleaseObject.
  platform::Autorelease(this, &platform::foundation::ReleaseObject);
  return this;
}

// Reads the members without asking the registry, so the object must still be alive.
long NSObject::retainCount() const { return immortal_ ? LONG_MAX : retainCount_; }

std::string NSObject::description() const {
  return std::string("<") + className() + ": " + platform::foundation::Address(this) + ">";
}

namespace platform {

long LiveFoundationObjectCount() {
  auto& r = foundation::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return static_cast<long>(r.live.size());
}

std::map<std::string, long> LiveFoundationObjectsByClass() {
  auto& r = foundation::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::map<std::string, long> byClass;
  // Runs with the registry locked, so className must not create, retain or release objects: that
  // would wait on the same lock.
  for (const NSObject* object : r.live) ++byClass[object->className()];
  return byClass;
}

// The count only grows, so a caller compares it before and after a step.
long FoundationMisuseCount() {
  auto& r = foundation::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.misuse;
}

// Returns a copy made under the lock; it is empty until the first misuse.
std::string LastFoundationMisuse() {
  auto& r = foundation::TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.lastMisuse;
}

}  // namespace platform
