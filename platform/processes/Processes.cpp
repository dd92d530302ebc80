// The process list: this process first, then the stand-ins in the order they were started.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>

#include "ProcessManager.h"

namespace {

constexpr UInt32 kThisProcess = 100;
constexpr OSType kApplicationType = FourCC("APPL");

struct Process {
  UInt32 number;
  std::string name;
  OSType type, signature;
  std::vector<platform::ReceivedAppleEvent> received;
};

struct Table {
  std::vector<Process> running{Process{kThisProcess, "this process", kApplicationType,
                                       FourCC("????"), {}}};
  UInt32 next = kThisProcess + 1;
};

Table& T() {
  static Table table;
  return table;
}

// kCurrentProcess stands for this process.
UInt32 NumberOf(const ProcessSerialNumber& psn) {
  if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess) return kThisProcess;
  // A nonzero high half gives 0, which no entry has as numbers start at 100, so the look-up then
  // fails.
  return psn.highLongOfPSN == 0 ? psn.lowLongOfPSN : 0;
}

Process* Find(const ProcessSerialNumber& psn) {
  const UInt32 number = NumberOf(psn);
  for (Process& p : T().running)
    if (p.number == number) return &p;
  return nullptr;
}

}  // namespace

extern "C" OSErr GetNextProcess(ProcessSerialNumber* psn) try {
  if (!psn) return paramErr;
  auto& running = T().running;
  if (psn->highLongOfPSN == 0 && psn->lowLongOfPSN == kNoProcess) {
    *psn = ProcessSerialNumber{0, running.front().number};
    return noErr;
  }
  const Process* p = Find(*psn);
  if (!p) return paramErr;
  const size_t at = size_t(p - running.data());
  if (at + 1 >= running.size()) {
    *psn = ProcessSerialNumber{0, kNoProcess};
    return procNotFound;
  }
  *psn = ProcessSerialNumber{0, running[at + 1].number};
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr GetProcessInformation(const ProcessSerialNumber* psn, ProcessInfoRec* info) try {
  if (!psn || !info || info->processInfoLength != sizeof(ProcessInfoRec)) return paramErr;
  const Process* p = Find(*psn);
  if (!p) return procNotFound;
  StringPtr name = info->processName;
  FSSpec* spec = info->processAppSpec;
  // This also wipes processAppSpec, which is the caller's buffer pointer and not a result, so it
  // is saved above and put back below.
  std::memset(&info->processNumber, 0, sizeof *info - offsetof(ProcessInfoRec, processNumber));
  info->processAppSpec = spec;
  info->processNumber = ProcessSerialNumber{0, p->number};
  info->processType = p->type;
  info->processSignature = p->signature;
  info->processLauncher = ProcessSerialNumber{0, kThisProcess};
  if (name) {  // a Str31
    const size_t n = std::min<size_t>(p->name.size(), 31);
    name[0] = UInt8(n);
    std::memcpy(name + 1, p->name.data(), n);
  }
  if (spec) {
    const std::string self = "/proc/self/exe";
    char target[1024];
    const ssize_t n = ::readlink(self.c_str(), target, sizeof target - 1);
    if (n <= 0 || platform::FSSpecFromPath(std::string(target, size_t(n)).c_str(), spec) != noErr)
      std::memset(spec, 0, sizeof *spec);
  }
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

namespace platform {

ProcessSerialNumber StartStandInProcess(const std::string& name, OSType type, OSType signature) {
  const UInt32 number = T().next++;
  T().running.push_back(Process{number, name, type, signature, {}});
  return ProcessSerialNumber{0, number};
}

ProcessSerialNumber StartFinderStandIn() {
  return StartStandInProcess("Finder stand-in", FourCC("FNDR"), FourCC("MACS"));
}

bool StopStandInProcess(const ProcessSerialNumber& psn) {
  auto& running = T().running;
  for (size_t i = 1; i < running.size(); ++i)
    if (running[i].number == NumberOf(psn)) {
      running.erase(running.begin() + long(i));
      return true;
    }
  return false;
}

void StopAllStandInProcesses() { T().running.resize(1); }

std::vector<ReceivedAppleEvent> EventsReceivedBy(const ProcessSerialNumber& psn) {
  const Process* p = Find(psn);
  if (!p || p->number == kThisProcess) return {};
  return p->received;
}

OSErr DeliverAppleEvent(const ProcessSerialNumber& psn, const ReceivedAppleEvent& event) {
  Process* p = Find(psn);
  // An event addressed to this process is not recorded but answered like one for an unknown
  // number.
  if (!p || p->number == kThisProcess) return procNotFound;
  p->received.push_back(event);
  return noErr;
}

}  // namespace platform
