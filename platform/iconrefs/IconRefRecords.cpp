/*
 * Keeps icon references as counted records, with a set of the live ones. A reference is looked up
 * in that set before it is dereferenced, so a pointer not in it gets an error instead of being
 * read. Creation enters a record with one owner; Release removes it with the last owner, frees its
 * family and lets go of a composite's parts.
 */
#include "IconRefRecords.h"

#include "MemoryManager.h"

#include <cstring>
#include <new>
#include <unordered_set>

namespace iconrefs {
namespace {

// Never destroyed: the system icons live until the process ends, and other statics' destructors
// may still release icons at exit.
std::unordered_set<const OpaqueIconRef*>& Live() {
  static auto* live = new std::unordered_set<const OpaqueIconRef*>;
  return *live;
}

int failCreationAfter = 0;

// With 3 set, two creations succeed, the third fails and the countdown is over, so later ones
// succeed again.
bool CreationFails() {
  if (failCreationAfter <= 0) return false;
  return --failCreationAfter == 0;
}

// On null the caller still owns the family handle named in the record and has to dispose of it.
IconRef MakeLive(const OpaqueIconRef& record) {
  OpaqueIconRef* ref = new (std::nothrow) OpaqueIconRef(record);
  if (ref == nullptr) return nullptr;
  try {
    Live().insert(ref);
  } catch (...) {
    delete ref;
    return nullptr;
  }
  return ref;
}

}  // namespace

OpaqueIconRef* Lookup(IconRef ref) {
  if (ref == nullptr || Live().count(ref) == 0) return nullptr;
  return ref;
}

// An empty handle is valid and gives a null pointer with length 0. The bytes stay inside the
// handle, so they are good only until it is resized or disposed of.
bool HandleBytes(Handle h, const uint8_t** bytes, size_t* length) {
  if (h == nullptr || !platform::IsLiveHandle(h)) return false;
  const Size size = GetHandleSize(h);
  if (size < 0 || (size > 0 && *h == nullptr)) return false;
  *bytes = size > 0 ? reinterpret_cast<const uint8_t*>(*h) : nullptr;
  *length = size_t(size);
  return true;
}

IconRef NewFamilyIcon(const uint8_t* family, size_t length, bool system) {
  if (CreationFails()) return nullptr;
  Handle copy = NewHandle(Size(length));
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(*copy, family, length);
  IconRef ref = MakeLive(OpaqueIconRef{1, copy, nullptr, nullptr, system});
  if (ref == nullptr) DisposeHandle(copy);
  return ref;
}

// Each failing return comes before the parts are acquired, so a failed creation leaves their
// counts alone. Dead parts are refused before the failure countdown moves.
IconRef NewCompositeIcon(IconRef background, IconRef foreground) {
  if (Lookup(background) == nullptr || Lookup(foreground) == nullptr) return nullptr;
  if (CreationFails()) return nullptr;
  IconRef ref = MakeLive(OpaqueIconRef{1, nullptr, background, foreground, false});
  if (ref == nullptr) return nullptr;
  Acquire(background);
  Acquire(foreground);
  return ref;
}

OSErr Acquire(IconRef ref) {
  OpaqueIconRef* record = Lookup(ref);
  if (record == nullptr) return invalidIconRefErr;
  // One more owner would wrap the 16-bit count to 0.
  if (record->owners == 0xFFFF) return paramErr;
  ++record->owners;
  return noErr;
}

OSErr Release(IconRef ref) {
  OpaqueIconRef* record = Lookup(ref);
  if (record == nullptr) return invalidIconRefErr;
  if (--record->owners > 0) return noErr;
  // The record leaves the set before it is freed, and its parts are copied out because they are
  // released after the delete. A part can itself be a composite, so this recurses.
  Live().erase(record);
  if (record->family != nullptr) DisposeHandle(record->family);
  IconRef background = record->background, foreground = record->foreground;
  delete record;
  if (background != nullptr) Release(background);
  if (foreground != nullptr) Release(foreground);
  return noErr;
}

long CountLive() {
  long count = 0;
  for (const OpaqueIconRef* ref : Live()) count += ref->system ? 0 : 1;
  return count;
}

// Includes the owners that composites hold: two icons with one owner each, joined in a composite,
// make 2 + 2 + 1 = 5 when nothing else is live.
long CountOwners() {
  long owners = 0;
  for (const OpaqueIconRef* ref : Live()) owners += ref->owners;
  return owners;
}

}  // namespace iconrefs

extern "C" {

OSErr AcquireIconRef(IconRef theIconRef) { return iconrefs::Acquire(theIconRef); }

OSErr ReleaseIconRef(IconRef theIconRef) { return iconrefs::Release(theIconRef); }

OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners) {
  const OpaqueIconRef* record = iconrefs::Lookup(theIconRef);
  if (record == nullptr) return invalidIconRefErr;
  if (owners == nullptr) return paramErr;
  *owners = record->owners;
  return noErr;
}

}  // extern "C"

namespace platform {

void FailIconRefCreationAfter(int n) { iconrefs::failCreationAfter = n; }

// Handed out by reference, so what callers write persists between calls.
IconRefCallRecord& IconRefCalls() {
  static IconRefCallRecord record;
  return record;
}

}  // namespace platform
