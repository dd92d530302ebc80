// Apple Event Manager: descriptors, events and sending them to stand-in processes.
//
// A descriptor's data is an object of the Apple Event Manager; every one made must be disposed
// of with AEDisposeDesc, which resets the descriptor to the null descriptor.
#pragma once

#include "ProcessManager.h"

using DescType = ResType;
using AEKeyword = OSType;
using AEEventClass = OSType;
using AEEventID = OSType;
using AEReturnID = SInt16;
using AETransactionID = SInt32;
using AESendMode = SInt32;
using AESendPriority = SInt16;
struct OpaqueAEDataStorageType;
using AEDataStorage = OpaqueAEDataStorageType*;

struct AEDesc {
  DescType descriptorType;
  AEDataStorage dataHandle;
};
using AEAddressDesc = AEDesc;
using AppleEvent = AEDesc;

using AEIdleUPP = void*;
using AEFilterUPP = void*;

enum : DescType {
  typeNull = FourCC("null"),
  typeAppleEvent = FourCC("aevt"),
  typeProcessSerialNumber = FourCC("psn "),
  typeAlias = FourCC("alis"),
};
enum : AEKeyword { keyDirectObject = FourCC("----") };
enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };
enum : AESendMode { kAENoReply = 1, kAEQueueReply = 2, kAEWaitReply = 3 };
enum : AESendPriority { kAENormalPriority = 0 };
enum : SInt32 { kAEDefaultTimeout = -1, kNoTimeOut = -2 };
enum : OSErr {
  errAECoercionFail = -1700,
  errAEWrongDataType = -1703,
  errAENotAEDesc = -1704,
  errAEEventNotHandled = -1708,
};

extern "C" {
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID,
                         const AEAddressDesc* target, AEReturnID returnID,
                         AETransactionID transactionID, AppleEvent* result);
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
// Only process-number targets; the reply is always the null descriptor.
OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
             AESendPriority sendPriority, SInt32 timeOutInTicks, AEIdleUPP idleProc,
             AEFilterUPP filterProc);
OSErr AEDisposeDesc(AEDesc* theAEDesc);
}

namespace platform {
// Descriptors made and not yet disposed of.
long LiveAEDescCount();
// Makes the Nth following AECreateDesc, AECreateAppleEvent, AEPutParamDesc or AESend
// (1 = the next one) fail with status; 0 disarms.
void FailAppleEventCallAfter(int n, OSErr status);
}  // namespace platform
