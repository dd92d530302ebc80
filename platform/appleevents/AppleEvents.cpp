// Descriptors as objects in a live set, so that a stale or made-up descriptor is refused.
#include "AppleEvents.h"

#include <cstring>
#include <exception>
#include <unordered_set>

// What a descriptor's dataHandle points to, for plain data and events alike. A plain descriptor
// uses only bytes; an event leaves bytes empty and uses the other fields. The target is held by
// value, so the address descriptor may be disposed once the event exists.
struct OpaqueAEDataStorageType {
  std::vector<uint8_t> bytes;
  // Apple events only.
  bool isEvent = false;
  platform::ReceivedAppleEvent event;
  ProcessSerialNumber target{};
};

namespace {

std::unordered_set<AEDataStorage>& Live() {
  static std::unordered_set<AEDataStorage> live;
  return live;
}

int gFailAfter = 0;
OSErr gFailStatus = memFullErr;

// Counts down once per call and fires when the count reaches 0, which also disarms it. With
// gFailAfter at 2 the first call passes, the second fails and later ones pass. Callers ask only
// after their argument checks, so a refused argument does not use up a count.
bool Injected(OSErr* status) {
  if (gFailAfter > 0 && --gFailAfter == 0) {
    *status = gFailStatus;
    return true;
  }
  return false;
}

void SetNull(AEDesc* desc) { *desc = AEDesc{typeNull, nullptr}; }

// Only compares the handle's address with the set and never follows it, so a stale handle can be
// tested.
bool IsLive(const AEDesc* desc) {
  return desc && desc->dataHandle && Live().count(desc->dataHandle);
}

// Runs from 1 to 32767 and then starts again at 1, so an automatic ID is never 0 or negative.
SInt16 NextReturnID() {
  static SInt16 next = 0;
  next = SInt16(next == INT16_MAX ? 1 : next + 1);
  return next;
}

}  // namespace

extern "C" OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize,
                              AEDesc* result) try {
  if (!result) return paramErr;
  // Cleared before any other check, so that every later failure leaves a null descriptor. Whatever
  // the result held before is overwritten, not disposed.
  SetNull(result);
  if (dataSize < 0 || (dataSize > 0 && !dataPtr)) return paramErr;
  OSErr status;
  if (Injected(&status)) return status;
  // A null descriptor without data gets no storage, so it is not in the live set and need not be
  // disposed.
  if (typeCode == typeNull && dataSize == 0) return noErr;
  auto* storage = new OpaqueAEDataStorageType;
  const auto* p = static_cast<const uint8_t*>(dataPtr);
  if (dataSize > 0) storage->bytes.assign(p, p + dataSize);
  Live().insert(storage);
  *result = AEDesc{typeCode, storage};
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr AECreateAppleEvent(AEEventClass eventClass, AEEventID eventID,
                                    const AEAddressDesc* target, AEReturnID returnID,
                                    AETransactionID transactionID, AppleEvent* result) try {
  if (!result) return paramErr;
  SetNull(result);
  if (!IsLive(target)) return errAENotAEDesc;
  // The size must match exactly, because the bytes are copied straight into a ProcessSerialNumber
  // below.
  if (target->descriptorType != typeProcessSerialNumber ||
      target->dataHandle->bytes.size() != sizeof(ProcessSerialNumber))
    return errAEWrongDataType;
  OSErr status;
  if (Injected(&status)) return status;
  auto* storage = new OpaqueAEDataStorageType;
  storage->isEvent = true;
  std::memcpy(&storage->target, target->dataHandle->bytes.data(), sizeof storage->target);
  storage->event.eventClass = eventClass;
  storage->event.eventID = eventID;
  storage->event.returnID = returnID == kAutoGenerateReturnID ? NextReturnID() : returnID;
  storage->event.transactionID = transactionID;
  Live().insert(storage);
  *result = AEDesc{typeAppleEvent, storage};
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

// Stores a copy of the type and bytes, so the caller still owns desc and must dispose it. Putting
// the same keyword again replaces the earlier value. A null descriptor is accepted without being
// in the live set.
extern "C" OSErr AEPutParamDesc(AppleEvent* event, AEKeyword keyword, const AEDesc* desc) try {
  if (!IsLive(event) || !event->dataHandle->isEvent || !desc) return errAENotAEDesc;
  if (desc->descriptorType != typeNull && !IsLive(desc)) return errAENotAEDesc;
  OSErr status;
  if (Injected(&status)) return status;
  event->dataHandle->event.parameters[keyword] = {
      desc->descriptorType, desc->dataHandle ? desc->dataHandle->bytes : std::vector<uint8_t>{}};
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

// Sends a copy carrying the mode, priority and timeout, so the caller's event is unchanged and
// still has to be disposed. The reply is only set to null, and the idle and filter callbacks are
// not used.
extern "C" OSErr AESend(const AppleEvent* event, AppleEvent* reply, AESendMode sendMode,
                        AESendPriority priority, SInt32 timeOut, AEIdleUPP, AEFilterUPP) try {
  if (reply) SetNull(reply);
  if (!IsLive(event) || !event->dataHandle->isEvent) return errAENotAEDesc;
  OSErr status;
  if (Injected(&status)) return status;
  platform::ReceivedAppleEvent sent = event->dataHandle->event;
  sent.sendMode = sendMode;
  sent.priority = priority;
  sent.timeOut = timeOut;
  return platform::DeliverAppleEvent(event->dataHandle->target, sent);
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr AEDisposeDesc(AEDesc* desc) {
  if (!desc) return paramErr;
  if (desc->dataHandle) {
    // Erasing comes first and doubles as the check: a second AEDesc with the same handle is
    // refused here instead of freeing the storage twice. Disposing the same AEDesc again succeeds,
    // since its handle was set to null.
    if (!Live().erase(desc->dataHandle)) return errAENotAEDesc;
    delete desc->dataHandle;
  }
  SetNull(desc);
  return noErr;
}

namespace platform {
long LiveAEDescCount() { return long(Live().size()); }
void FailAppleEventCallAfter(int n, OSErr status) {
  gFailAfter = n;
  gFailStatus = status;
}
}  // namespace platform
