/*
 * Ties the lifetime of host objects to the handle blocks the plug-in sees. Construction enters the
 * block in one shared registry, and handle lookups go through it. The release that ends the count
 * leads through Drop to the destructor, which passes the block to the registry as freed.
 * DiscardAll clears what is left without taking that path.
 */
#include "host/Object.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/HostContext.h"
#include "host/core/LiveRegistry.h"

namespace host {
namespace {

// Marks a live handle block; a freed one is overwritten with kFreedMagic.
constexpr uint32_t kLiveMagic = 0x514F586F;   // "QOXo"
constexpr uint32_t kFreedMagic = 0x44454144;  // "DEAD"

// Built on first use, so objects made during static initialisation find it ready.
LiveRegistry<Object>& Registry() {
  static LiveRegistry<Object> registry;
  return registry;
}

}  // namespace

// blockSize_ is declared before block_, so it is already set when the array is sized: a request of
// 0 becomes 16, one of 40 stays 40. The trailing () zeroes the block.
Object::Object(ObjectKind kind, std::string className, size_t blockSize)
    : kind_(kind),
      className_(std::move(className)),
      blockSize_(blockSize < kHandleHeaderSize ? kHandleHeaderSize : blockSize),
      block_(new unsigned char[blockSize_]()) {
  std::memcpy(block_.get(), &kLiveMagic, sizeof kLiveMagic);
  Registry().Add(block_.get(), this);
}

Object::~Object() {
  std::memcpy(block_.get(), &kFreedMagic, sizeof kFreedMagic);
  // Saved first, because moving block_ away empties it.
  const void* handle = block_.get();
  Registry().Bury(handle, std::move(block_));
}

bool Object::IsA(const std::string& className) const {
  return strcasecmp(className.c_str(), className_.c_str()) == 0;
}

bool Object::GetInt(const std::string&, int32_t*) { return false; }
bool Object::SetInt(const std::string&, int32_t) { return false; }
bool Object::GetBool(const std::string&, RBBoolean*) { return false; }
bool Object::SetString(const std::string&, REALstring) { return false; }
void* Object::LoadMethod(const std::string&) { return nullptr; }

void Object::HostRetain() { refs_.HostRetain(); }

void Object::HostRelease() {
  // Releases that come back during destruction, as from objects holding each other, must not reach
  // Drop again and delete twice.
  if (destroying_) return;
  if (refs_.HostRelease()) Drop();
}

void Object::TakeFromPlugin() { refs_.TakeFromPlugin(); }
void Object::GiveToPlugin() { refs_.GiveToPlugin(); }

void Object::PluginRetain(const char* entryPoint) {
  if (destroying_) {
    ReportViolation(entryPoint, "takes a reference to a " + className_ + " that is being destroyed");
    return;
  }
  refs_.PluginRetain();
}

bool Object::PluginRelease(const char* entryPoint) {
  if (destroying_) {
    ReportViolation(entryPoint, "releases a " + className_ + " that is being destroyed");
    return false;
  }
  // Looks at the plug-in's own share, so a surplus release cannot use up a reference the host
  // holds.
  if (refs_.plugin() <= 0) {
    ReportViolation(entryPoint, "releases a " + className_ + " it holds no reference to");
    return false;
  }
  if (refs_.PluginRelease()) Drop();
  return true;
}

// The hooks run before delete because virtual calls from the base destructor would no longer reach
// the subclass. The object is gone on return, so callers must touch no member afterwards.
void Object::Drop() {
  destroying_ = true;
  OnLastRelease();
  ReleaseHeld();
  delete this;
}

Object* FindObject(const void* handle, const char* entryPoint) {
  if (handle == nullptr) return nullptr;
  Object* object = Registry().Find(handle);
  // An object being destroyed can still be read (its destructor may ask for its properties);
  // only taking or dropping references to it is refused.
  if (object != nullptr) return object;
  char address[32];
  std::snprintf(address, sizeof address, "%p", handle);
  if (Registry().IsFreed(handle)) {
    ReportViolation(entryPoint, std::string("uses a freed object at ") + address);
  } else {
    ReportViolation(entryPoint, std::string("passes ") + address + ", which is no host object");
  }
  return nullptr;
}

// Stricter than FindObject, which still returns an object whose destruction has begun.
bool IsLiveObject(const void* handle) {
  Object* object = handle ? Registry().Find(handle) : nullptr;
  return object != nullptr && !object->destroying();
}

bool IsFreedObject(const void* handle) { return Registry().IsFreed(handle); }

std::map<std::string, long> LiveObjectsByClass() {
  std::map<std::string, long> byClass;
  for (const auto& entry : Registry().live()) ++byClass[entry.second->className()];
  return byClass;
}

long LiveObjectCount() { return static_cast<long>(Registry().live().size()); }

void Object::DiscardAll() {
  std::vector<const void*> handles;
  for (const auto& entry : Registry().live()) handles.push_back(entry.first);
  // Mark all first, so that releases between them never reach a count of zero and run code.
  for (const void* handle : handles) Registry().Find(handle)->destroying_ = true;
  for (const void* handle : handles) Registry().Find(handle)->ReleaseHeld();
  handles.clear();
  for (const auto& entry : Registry().live()) handles.push_back(entry.first);
  // Deletes directly instead of through Drop, so OnLastRelease does not run. The handles were
  // copied out first because each destructor changes the registry.
  for (const void* handle : handles) delete Registry().Find(handle);
  Registry().ForgetFreed();
}

}  // namespace host
