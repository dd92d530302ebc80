// FSpOpenRF, GetEOF, SetEOF and FSClose on the resource fork held in a file's sidecar. Nothing
// stays open between calls: each reads the sidecar afresh, and SetEOF replaces it atomically.
#include <exception>
#include <map>

#include "../appledouble/Sidecar.h"
#include "ItemPaths.h"

namespace ad = platform::appledouble;

namespace {

// The largest fork: data offsets in the resource map have 24 bits, the map follows the data.
constexpr SInt32 kLargestFork = SInt32(32) << 20;
constexpr SInt16 kFirstForkRefNum = 2000;

struct OpenFork {
  std::string path;  // of the file
  bool writable;
};

std::map<SInt16, OpenFork>& Forks() {
  static std::map<SInt16, OpenFork> forks;
  return forks;
}

OpenFork* Find(SInt16 refNum) {
  auto it = Forks().find(refNum);
  return it == Forks().end() ? nullptr : &it->second;
}

}  // namespace

extern "C" OSErr FSpOpenRF(const FSSpec* spec, SInt8 permission, SInt16* refNum) try {
  std::string path;
  if (!refNum || permission < fsCurPerm || permission > fsRdWrPerm) return paramErr;
  *refNum = 0;
  ad::Sidecar sidecar;
  bool exists = false;
  OSErr err = platform::files::ReadSidecarOfItem(spec, path, &sidecar, &exists);
  if (err != noErr) return err;
  const bool canWrite = ad::SidecarWritable(path);
  if ((permission == fsWrPerm || permission == fsRdWrPerm) && !canWrite) return permErr;
  SInt16 number = kFirstForkRefNum;
  while (Forks().count(number) != 0) {
    if (number == INT16_MAX) return -42;  // tmfoErr: too many files open
    ++number;
  }
  Forks().emplace(number, OpenFork{path, permission != fsRdPerm && canWrite});
  *refNum = number;
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr GetEOF(SInt16 refNum, SInt32* logEOF) try {
  const OpenFork* fork = Find(refNum);
  if (!fork) return rfNumErr;
  if (!logEOF) return paramErr;
  ad::Sidecar sidecar;
  bool exists = false;
  const OSErr err = ad::ReadSidecar(fork->path, &sidecar, &exists);
  if (err != noErr) return err;
  const ad::Entry* entry = exists ? sidecar.Find(ad::kResourceForkEntry) : nullptr;
  *logEOF = entry ? SInt32(entry->bytes.size()) : 0;
  return noErr;
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr SetEOF(SInt16 refNum, SInt32 logEOF) try {
  const OpenFork* fork = Find(refNum);
  if (!fork) return rfNumErr;
  if (!fork->writable) return wrPermErr;
  if (logEOF < 0 || logEOF > kLargestFork) return paramErr;
  ad::Sidecar sidecar;
  bool exists = false;
  const OSErr err = ad::ReadSidecar(fork->path, &sidecar, &exists);
  if (err != noErr) return err;
  if (!exists) {
    if (logEOF == 0) return noErr;  // no sidecar is a fork of length 0 already
    sidecar = ad::NewSidecar();
  }
  ad::Bytes& bytes = sidecar.Get(ad::kResourceForkEntry).bytes;
  if (bytes.size() == size_t(logEOF)) return noErr;
  bytes.resize(size_t(logEOF), 0);
  return ad::WriteSidecar(fork->path, sidecar);
} catch (const std::exception&) {
  return memFullErr;
}

extern "C" OSErr FSClose(SInt16 refNum) {
  return Forks().erase(refNum) == 1 ? OSErr(noErr) : OSErr(rfNumErr);
}

namespace platform {
long OpenForkCount() { return long(Forks().size()); }
}  // namespace platform
