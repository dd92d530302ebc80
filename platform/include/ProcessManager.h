// Process Manager: this process, and stand-in processes (such as the Finder's) that tests start
// and stop. Stand-ins run inside this process and keep the Apple events sent to them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "FileManager.h"

struct ProcessSerialNumber {
  UInt32 highLongOfPSN;
  UInt32 lowLongOfPSN;
};

using StringPtr = unsigned char*;

struct ProcessInfoRec {
  UInt32 processInfoLength;
  StringPtr processName;
  ProcessSerialNumber processNumber;
  UInt32 processType;
  OSType processSignature;
  UInt32 processMode;
  Ptr processLocation;
  UInt32 processSize;
  UInt32 processFreeMem;
  ProcessSerialNumber processLauncher;
  UInt32 processLaunchDate;
  UInt32 processActiveTime;
  FSSpec* processAppSpec;
};
static_assert(sizeof(ProcessInfoRec) == 60, "the record length callers pass");

enum : UInt32 { kNoProcess = 0, kSystemProcess = 1, kCurrentProcess = 2 };
enum : OSErr { procNotFound = -600 };

extern "C" {
// The process after psn ({0, kNoProcess}: the first); procNotFound after the last.
OSErr GetNextProcess(ProcessSerialNumber* psn);
// info->processInfoLength must be 60; a name buffer (Str31) and an FSSpec are filled if given.
OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info);
}

namespace platform {

struct ReceivedAppleEvent {
  OSType eventClass = 0, eventID = 0;
  SInt16 returnID = 0;
  SInt32 transactionID = 0;
  SInt32 sendMode = 0;
  SInt16 priority = 0;
  SInt32 timeOut = 0;
  // Parameters by keyword: descriptor type and bytes.
  std::map<OSType, std::pair<OSType, std::vector<uint8_t>>> parameters;
};

// Starts a stand-in process with that type and signature after the processes running now.
ProcessSerialNumber StartStandInProcess(const std::string& name, OSType type, OSType signature);
// The Finder's stand-in: type 'FNDR', signature 'MACS'.
ProcessSerialNumber StartFinderStandIn();
// Stops a stand-in; false for one that is not running (or this process).
bool StopStandInProcess(const ProcessSerialNumber& psn);
// Stops every stand-in, for the end of a test.
void StopAllStandInProcesses();
// The events a running stand-in has received, oldest first; empty for any other process.
std::vector<ReceivedAppleEvent> EventsReceivedBy(const ProcessSerialNumber& psn);

// Used by AESend: delivers an event; procNotFound when no stand-in with that number runs.
OSErr DeliverAppleEvent(const ProcessSerialNumber& psn, const ReceivedAppleEvent& event);

}  // namespace platform
