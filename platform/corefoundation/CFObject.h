// The common part of every Core Foundation object and the registry of live ones.
#pragma once

#include <atomic>

#include "CoreFoundation.h"

namespace platform::cf {

enum : CFTypeID { kStringTypeID = 7, kURLTypeID = 29, kBundleTypeID = 31 };

// Base of every object; its address is the object's reference. Constructing registers the object
// as live with a retain count of 1; destroying unregisters it.
struct Object {
  explicit Object(CFTypeID typeID, bool immortal = false);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const CFTypeID typeID;
  const bool immortal;  // CFSTR strings: never freed, not counted
  std::atomic<long> retainCount{1};
};

// The live object behind a reference when it is of the given type, else null. The object stays
// valid for as long as the caller holds a reference to it.
const Object* FindLive(CFTypeRef ref, CFTypeID typeID);

template <class T>
const T* As(CFTypeRef ref, CFTypeID typeID) {
  return static_cast<const T*>(FindLive(ref, typeID));
}

}  // namespace platform::cf
