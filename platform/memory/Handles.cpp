/*
 * Hands out relocatable blocks as handles and checks each handle against a set of live block
 * addresses before touching its memory. Allocation enters a block into that set and disposal takes
 * it out, so Lookup can reject a stale value without reading through it. Calls leave their outcome
 * in one shared status, which the next call overwrites, so MemError has to be read straight after
 * the call of interest. Allocating, growing and adopting larger data share one failure countdown.
 */
#include "MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

namespace {

// The master pointer is the first field, so a Handle is the address of the block record.
struct Block {
  char* data;
  Size size;
  // Bytes usable without moving the block, not counting the spare byte allocated beyond them; size
  // never exceeds it.
  Size capacity;
  SInt8 state;
};

// Built on first use, so handles can be allocated even while other static objects are being
// initialised.
std::unordered_set<const Block*>& LiveBlocks() {
  static std::unordered_set<const Block*> blocks;
  return blocks;
}

OSErr gMemError = noErr;
int gFailAfter = 0;

OSErr Report(OSErr status) {
  gMemError = status;
  return status;
}

// The block behind a live handle, or null with MemError set.
Block* Lookup(Handle h) {
  if (h == nullptr) {
    Report(nilHandleErr);
    return nullptr;
  }
  auto* block = reinterpret_cast<Block*>(h);
  // Only the address is compared here; the block is not read until it is known to be live.
  if (LiveBlocks().count(block) == 0) {
    Report(memWZErr);
    return nullptr;
  }
  return block;
}

// Armed with 2, the first call counts down to 1 and passes, the second reaches 0 and fails; the
// countdown then stays disarmed.
bool InjectedFailure() {
  if (gFailAfter > 0 && --gFailAfter == 0) return true;
  return false;
}

Handle Allocate(Size byteCount, bool clear) {
  if (byteCount < 0) {
    Report(paramErr);
    return nullptr;
  }
  if (InjectedFailure()) {
    Report(memFullErr);
    return nullptr;
  }
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block)));
  // One byte at least, so that an empty handle still has a master pointer to a block.
  char* data = static_cast<char*>(clear ? std::calloc(size_t(byteCount) + 1, 1)
                                        : std::malloc(size_t(byteCount) + 1));
  if (block == nullptr || data == nullptr) {
    std::free(block);
    std::free(data);
    Report(memFullErr);
    return nullptr;
  }
  *block = Block{data, byteCount, byteCount, 0};
  try {
    LiveBlocks().insert(block);
  } catch (const std::bad_alloc&) {
    // No exception leaves the Memory Manager: a block we cannot track is no handle.
    std::free(block);
    std::free(data);
    Report(memFullErr);
    return nullptr;
  }
  Report(noErr);
  return &block->data;
}

}  // namespace

extern "C" {

Handle NewHandle(Size byteCount) { return Allocate(byteCount, false); }

Handle NewHandleClear(Size byteCount) { return Allocate(byteCount, true); }

void DisposeHandle(Handle h) {
  Block* block = Lookup(h);
  if (block == nullptr) return;
  // Leaves the set before the memory is freed, so a second dispose ends in memWZErr, not a double
  // free.
  LiveBlocks().erase(block);
  std::free(block->data);
  std::free(block);
  Report(noErr);
}

// An empty handle and a dead one both give 0; MemError tells them apart.
Size GetHandleSize(Handle h) {
  Block* block = Lookup(h);
  if (block == nullptr) return 0;
  Report(noErr);
  return block->size;
}

// Shrinking keeps the capacity: a block of 100 bytes cut to 10 can grow back to 80 in place, even
// when locked. Bytes gained by growing are not cleared.
void SetHandleSize(Handle h, Size newSize) {
  Block* block = Lookup(h);
  if (block == nullptr) return;
  if (newSize < 0) {
    Report(paramErr);
    return;
  }
  if (newSize > block->capacity) {
    // Growing moves the block, which a locked handle forbids.
    if (block->state & kHandleLockedBit) {
      Report(memLockedErr);
      return;
    }
    if (InjectedFailure()) {
      Report(memFullErr);
      return;
    }
    char* grown = static_cast<char*>(std::realloc(block->data, size_t(newSize) + 1));
    // A failed realloc leaves the old block intact, so the handle keeps its contents and size.
    if (grown == nullptr) {
      Report(memFullErr);
      return;
    }
    block->data = grown;
    block->capacity = newSize;
  }
  block->size = newSize;
  Report(noErr);
}

void HLock(Handle h) {
  if (Block* block = Lookup(h)) {
    block->state = SInt8(block->state | kHandleLockedBit);
    Report(noErr);
  }
}

void HUnlock(Handle h) {
  if (Block* block = Lookup(h)) {
    block->state = SInt8(block->state & ~kHandleLockedBit);
    Report(noErr);
  }
}

SInt8 HGetState(Handle h) {
  Block* block = Lookup(h);
  if (block == nullptr) return 0;
  Report(noErr);
  return block->state;
}

// Replaces all the flags, the lock included, so a state saved with HGetState can be put back
// whole.
void HSetState(Handle h, SInt8 flags) {
  if (Block* block = Lookup(h)) {
    block->state = flags;
    Report(noErr);
  }
}

// The caller's variable changes only on success; the original handle stays allocated and must
// still be disposed of.
OSErr HandToHand(Handle* theHandle) {
  if (theHandle == nullptr) return Report(paramErr);
  Block* source = Lookup(*theHandle);
  if (source == nullptr) return gMemError;
  Handle copy = Allocate(source->size, false);
  if (copy == nullptr) return gMemError;
  std::memcpy(*copy, source->data, size_t(source->size));
  *theHandle = copy;
  return Report(noErr);
}

OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size) {
  if (dstHndl == nullptr || size < 0 || (srcPtr == nullptr && size > 0)) return Report(paramErr);
  Handle copy = Allocate(size, false);
  if (copy == nullptr) return gMemError;
  if (size > 0) std::memcpy(*copy, srcPtr, size_t(size));
  *dstHndl = copy;
  return Report(noErr);
}

OSErr MemError(void) { return gMemError; }

}  // extern "C"

namespace platform {

OSErr AdoptHandleData(Handle h, char* data, Size size) {
  Block* block = Lookup(h);
  if (block == nullptr) return MemError();
  if (data == nullptr || size < 0) return Report(paramErr);
  // Taking new storage moves the block, which a locked handle forbids.
  if (block->state & kHandleLockedBit) return Report(memLockedErr);
  // Growing counts as an allocation, as SetHandleSize's does.
  if (size > block->capacity && InjectedFailure()) return Report(memFullErr);
  // Nothing can fail from here on, so the old contents are freed only once the new ones are sure
  // to be taken.
  std::free(block->data);
  block->data = data;
  block->size = block->capacity = size;
  return Report(noErr);
}

long LiveHandleCount() { return long(LiveBlocks().size()); }

// Leaves MemError as it was, unlike a check through Lookup.
bool IsLiveHandle(Handle h) {
  return h != nullptr && LiveBlocks().count(reinterpret_cast<const Block*>(h)) != 0;
}

void FailHandleAllocationAfter(int n) { gFailAfter = n; }

}  // namespace platform
