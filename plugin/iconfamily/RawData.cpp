/*
 * Exposes the whole family as raw bytes, readable and assignable as a string or a memoryblock.
 * Reading copies out of the locked handle; assigning first drops the old handle, then stores a
 * private copy that the family owns. Both setters share those two steps, in that order, because
 * storing overwrites the handle field without disposing what it held. Empty or unreadable input
 * leaves the family without a handle, and the getters then return null.
 */
#include "plugin/iconfamily/RawData.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "MemoryManager.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/text/Exceptions.h"
#include "plugin/text/StringData.h"
#include "plugin/text/TextEncodings.h"
#include "plugin/text/UnicodeString.h"

namespace {

// The largest memoryblock a signed 32-bit size can ask for.
constexpr Size kMaxMemoryBlockSize = 2147483646;

// The size is widened to 64 bits to match PRId64 whatever the width of Size.
void RaiseMemoryBlockFailure(Size size) {
  char message[200];
  std::snprintf(message, sizeof message,
                "Failed to allocate a memoryblock with %" PRId64 " bytes in size.", int64_t{size});
  RaiseException("OutOfMemoryException", message);
}

// A new memoryblock holding the n bytes, or null.
REALmemoryBlock CopyIntoMemoryBlock(const char* bytes, Size n) {
  // Checked before the cast below, which would otherwise cut a larger size down to a wrong 32-bit
  // count.
  if (n > kMaxMemoryBlockSize) return nullptr;
  REALmemoryBlock block = REALNewMemoryBlock(static_cast<int32_t>(n));
  if (block == nullptr) return nullptr;
  void* target = REALMemoryBlockGetPtr(block);
  if (target == nullptr) {
    // The new block is given up here, as the caller receives only null.
    REALUnlockObject(block);
    return nullptr;
  }
  std::memcpy(target, bytes, size_t(n));
  return block;
}

// Step one of every assignment: the old handle goes (disposed only when owned).
void ForgetHandle(IconFamilyClassData* family) {
  if (family->handle == nullptr) return;
  // With Release false the handle belongs to someone else, so it is forgotten but not disposed.
  if (family->Release) DisposeHandle(family->handle);
  family->handle = nullptr;
}

// The family's new handle: a copy of the n bytes, or none when n is 0 or no handle can be had.
void StoreCopy(IconFamilyClassData* family, const void* bytes, Size n) {
  // Stays null if the allocation fails; the setters report nothing in that case, and the family
  // ends up empty.
  Handle copy = nullptr;
  if (n > 0 && bytes != nullptr) {
    copy = NewHandle(n);
    if (copy != nullptr) {
      HLock(copy);
      std::memcpy(*copy, bytes, size_t(n));
      HUnlock(copy);
    }
  }
  family->handle = copy;
  // The copy was made here, so a later ForgetHandle has to dispose it, even if the previous handle
  // was only borrowed.
  family->Release = true;
}

}  // namespace

REALstring GetDataS(REALobject object) {
  IconFamilyClassData* family = FamilyInstance(object);
  if (family == nullptr || family->handle == nullptr) return nullptr;
  Size n = GetHandleSize(family->handle);
  // An empty handle reads as null, not as an empty string.
  if (n < 1) return nullptr;
  HLock(family->handle);
  REALstring result = *family->handle == nullptr
                          ? nullptr
                          : REALBuildUnicodeString(*family->handle, n, kTextEncodingRaw);
  HUnlock(family->handle);
  return result;
}

REALmemoryBlock GetDataM(REALobject object) {
  IconFamilyClassData* family = FamilyInstance(object);
  if (family == nullptr || family->handle == nullptr) return nullptr;
  Handle handle = family->handle;
  Size n = GetHandleSize(handle);
  if (n < 1) return nullptr;
  // Making the memoryblock may allocate, so the handle is locked to keep the source bytes in place
  // during the copy.
  HLock(handle);
  if (*handle == nullptr) {
    HUnlock(handle);
    return nullptr;
  }
  REALmemoryBlock block = nullptr;
  try {
    block = CopyIntoMemoryBlock(*handle, n);
  } catch (const std::bad_alloc&) {  // the host ran out of memory making the block
    block = nullptr;
  }
  // Unlike the string getter, a failed copy raises an exception in the host, naming the n bytes
  // asked for; an empty family returned null earlier without one.
  if (block == nullptr) RaiseMemoryBlockFailure(n);
  HUnlock(handle);
  return block;
}

void SetDataS(REALobject object, REALstring value) {
  IconFamilyClassData* family = FamilyInstance(object);
  if (family == nullptr) return;
  // Runs before the null test, so assigning null clears the family.
  ForgetHandle(family);
  if (value == nullptr) return;
  if (HostReadsStringData()) {
    REALstringData raw;
    std::memset(&raw, 0, sizeof raw);
    bool got = REALGetStringData(value, kTextEncodingRaw, &raw);
    // The bytes belong to raw, so they are copied before it is disposed; a failed read passes
    // length 0 and stores no handle.
    StoreCopy(family, got ? raw.data : nullptr, got ? raw.length : 0);
    if (got) REALDisposeStringData(&raw);
  } else {
    // Hosts without the string data call have their string record read directly; the lock keeps
    // the string alive until its bytes are copied.
    REALLockString(value);
    const char* bytes = nullptr;
    int32_t length = 0;
    if (!ReadHostStringRecord(value, &bytes, &length)) length = 0;
    StoreCopy(family, bytes, length);
    REALUnlockString(value);
  }
}

void SetDataM(REALobject object, REALmemoryBlock value) {
  IconFamilyClassData* family = FamilyInstance(object);
  if (family == nullptr) return;
  ForgetHandle(family);
  if (value == nullptr) return;
  REALLockObject(value);
  int32_t n = REALMemoryBlockGetSize(value);
  const void* bytes = REALMemoryBlockGetPtr(value);
  // A negative size or a missing pointer is treated as an empty block, which leaves the family
  // without a handle.
  if (n < 0 || bytes == nullptr) n = 0;
  StoreCopy(family, bytes, n);
  REALUnlockObject(value);
}
