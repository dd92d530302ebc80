// Memory Manager handles: relocatable blocks reached through a master pointer.
//
// A Handle points to its block's master pointer; the block may move when it is resized, unless it
// is locked. Every call checks that its handle is live, so a stale or made-up value gives
// nilHandleErr or memWZErr from MemError() rather than a wild access.
#pragma once

#include "PlatformTypes.h"

extern "C" {
Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize);
void HLock(Handle h);
void HUnlock(Handle h);
SInt8 HGetState(Handle h);
void HSetState(Handle h, SInt8 flags);
OSErr HandToHand(Handle* theHandle);
OSErr PtrToHand(const void* srcPtr, Handle* dstHndl, Size size);
OSErr MemError(void);
}

// HGetState bits.
enum : SInt8 { kHandleLockedBit = SInt8(0x80), kHandlePurgeableBit = 0x40, kHandleResourceBit = 0x20 };

namespace platform {
// Handles allocated and not yet disposed; tests compare it before and after.
long LiveHandleCount();
// True when h is a handle that is currently allocated.
bool IsLiveHandle(Handle h);
// Gives an unlocked handle the block data (from malloc, at least size + 1 bytes) as its
// contents, freeing what it had; the handle owns data from then on. On any other answer than
// noErr (memLockedErr for a locked handle, memFullErr for an injected failure when it grows,
// the errors of a dead handle) data stays the caller's and the handle is untouched.
OSErr AdoptHandleData(Handle h, char* data, Size size);
// Makes the Nth following allocation (1 = the next one) fail with memFullErr; 0 disarms.
void FailHandleAllocationAfter(int n);
}  // namespace platform
