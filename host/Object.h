// Host objects: reference-counted, reached by the plug-in through an opaque handle.
//
// Every kind of object the host hands out (plug-in class instances, folderitems, memoryblocks,
// exceptions, pictures, graphics) derives from Object. The handle the plug-in sees is the
// address of a small block owned by the object; for plug-in instances the instance data sits
// inside that block at the offset written into the class record. Handles are looked up in the
// live registry before use, so a stale or made-up pointer is reported, never dereferenced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/core/References.h"
#include "abi/HostInterface.h"

namespace host {

enum class ObjectKind { PluginInstance, FolderItem, MemoryBlock, Exception, Picture, Graphics, Other };

class Object {
 public:
  // blockSize is the size of the handle block; 0 gives the bare header.
  Object(ObjectKind kind, std::string className, size_t blockSize = 0);
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectKind kind() const { return kind_; }
  const std::string& className() const { return className_; }
  // Case-insensitive, as script type names are; subclasses add their superclasses.
  virtual bool IsA(const std::string& className) const;

  REALobject handle() const { return reinterpret_cast<REALobject>(block_.get()); }
  template <class H>
  H handleAs() const { return reinterpret_cast<H>(block_.get()); }
  unsigned char* block() const { return block_.get(); }
  size_t blockSize() const { return blockSize_; }

  // Named properties of built-in kinds, answered for "REALGetPropValue..." and friends.
  // Each returns false when the object has no such property.
  virtual bool GetInt(const std::string& name, int32_t* out);
  virtual bool SetInt(const std::string& name, int32_t value);
  virtual bool GetBool(const std::string& name, RBBoolean* out);
  virtual bool SetString(const std::string& name, REALstring value);
  // The host function behind one of this class's methods ("REALLoadObjectMethod"), or null.
  virtual void* LoadMethod(const std::string& declaration);

  // References. The plug-in takes and drops its own through REALLockObject/REALUnlockObject;
  // host code (test values, call results, objects holding other objects) uses HostRetain and
  // HostRelease. The object is destroyed when the last reference of either side goes.
  int32_t refCount() const { return refs_.total; }
  int32_t hostRefs() const { return refs_.host; }
  int32_t pluginRefs() const { return refs_.plugin(); }
  void HostRetain();
  void HostRelease();
  // A reference the plug-in handed over (a result, a byref slot) becomes the host's.
  void TakeFromPlugin();
  // A host reference handed to the plug-in (an object returned into it) becomes the plug-in's.
  void GiveToPlugin();
  // Entry-point side; false (and a violation) when the plug-in holds no reference to drop.
  void PluginRetain(const char* entryPoint = "REALLockObject");
  bool PluginRelease(const char* entryPoint);

  bool destroying() const { return destroying_; }

  // Drops the references this object holds to other objects and strings, leaving it safe to
  // delete. Runs before destruction, and also when the host throws away leaked objects at its
  // end (then in a first pass over all of them, before any is deleted).
  virtual void ReleaseHeld() {}

  // Host teardown: releases what every live object holds, then frees them all, running no
  // plug-in code.
  static void DiscardAll();

 protected:
  // Runs once when the count reaches zero, before ReleaseHeld; plug-in instances call their
  // class destructor here.
  virtual void OnLastRelease() {}

 private:
  void Drop();

  ObjectKind kind_;
  std::string className_;
  size_t blockSize_;
  std::unique_ptr<unsigned char[]> block_;
  References refs_;
  bool destroying_ = false;
};

// Header at the start of every handle block (before any instance data).
constexpr size_t kHandleHeaderSize = 16;

// Objects are made with plain new: the constructor registers the object, which starts with one
// reference owned by the plug-in (call TakeFromPlugin() when the host keeps it), and the last
// release deletes it. Never delete an Object directly.

// The live object behind a handle, or null. A null handle gives null quietly; a handle that is
// not a live object is reported as a violation of entryPoint.
Object* FindObject(const void* handle, const char* entryPoint);
template <class T>
T* FindObjectAs(const void* handle, const char* entryPoint) {
  return dynamic_cast<T*>(FindObject(handle, entryPoint));
}
// True when handle is a live object; never reports.
bool IsLiveObject(const void* handle);
// True when handle belonged to an object that has been freed (within the current host).
bool IsFreedObject(const void* handle);

// Accounting: live objects by class name, and their total.
std::map<std::string, long> LiveObjectsByClass();
long LiveObjectCount();

}  // namespace host
