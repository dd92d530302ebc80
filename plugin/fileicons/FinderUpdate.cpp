/*
 * Resolves a folderitem to its file and parent folder, and announces changes to that item in two
 * ways: a directory notification for the parent, and an Apple event sent to the Finder with an
 * alias to the item. OpenItem has to succeed before its result is passed to TellSystemItemChanged,
 * which needs both the spec and the parent reference.
 */
#include "plugin/fileicons/FinderUpdate.h"

#include <cstring>

#include "AliasManager.h"
#include "AppleEvents.h"
#include "FileForks.h"
#include "MemoryManager.h"
#include "plugin/bridge/HostBridge.h"

namespace {

constexpr OSType kFinderType = FourCC("FNDR");
constexpr OSType kFinderSignature = FourCC("MACS");
constexpr AEEventClass kFinderEventClass = FourCC("fndr");
constexpr AEEventID kFinderUpdateEvent = FourCC("fupd");

AEDesc NullDesc() { return AEDesc{typeNull, nullptr}; }

// Steps through the process list to the Finder; the status that ended the search otherwise.
OSErr FindFinder(ProcessSerialNumber* psn) {
  *psn = ProcessSerialNumber{0, kNoProcess};
  // Starting from kNoProcess gives the first process; past the last one GetNextProcess returns an
  // error, which ends the loop.
  for (;;) {
    const OSErr err = GetNextProcess(psn);
    if (err != noErr) return err;
    ProcessInfoRec info;
    std::memset(&info, 0, sizeof info);
    info.processInfoLength = sizeof info;  // neither name nor application file
    if (GetProcessInformation(psn, &info) == noErr && info.processType == kFinderType &&
        info.processSignature == kFinderSignature)
      return noErr;
  }
}

OSErr SendUpdate(Handle alias) {
  ProcessSerialNumber finder;
  OSErr err = FindFinder(&finder);
  if (err != noErr) return err;

  AEDesc target = NullDesc(), event = NullDesc();
  err = AECreateDesc(typeProcessSerialNumber, &finder, sizeof finder, &target);
  if (err == noErr)
    err = AECreateAppleEvent(kFinderEventClass, kFinderUpdateEvent, &target,
                             kAutoGenerateReturnID, kAnyTransactionID, &event);
  // The event holds its own copy of the address, so the target can go whether or not creation
  // succeeded.
  AEDisposeDesc(&target);
  if (err != noErr) return err;

  AEDesc object = NullDesc();
  // The alias is a relocatable block: it stays locked while its bytes are copied through the raw
  // pointer, then gets its earlier state back.
  const SInt8 state = HGetState(alias);
  HLock(alias);
  err = AECreateDesc(typeAlias, *alias, GetHandleSize(alias), &object);
  HSetState(alias, state);
  if (err == noErr) err = AEPutParamDesc(&event, keyDirectObject, &object);
  AEDisposeDesc(&object);
  if (err != noErr) {
    AEDisposeDesc(&event);
    return err;
  }

  AEDesc reply = NullDesc();
  // With kAENoReply the send does not wait, so noErr means the event was sent, not that the Finder
  // acted on it.
  err = AESend(&event, &reply, kAENoReply, kAENormalPriority, kNoTimeOut, nullptr, nullptr);
  AEDisposeDesc(&reply);
  AEDisposeDesc(&event);
  return err;
}

}  // namespace

int32_t OpenItem(REALfolderItem file, OpenedItem* item) {
  std::memset(item, 0, sizeof *item);
  if (!REALFSSpecFromFolderItem(&item->spec, file)) return -1;
  OSErr err = FSpMakeFSRef(&item->spec, &item->ref);
  if (err != noErr) return err;
  err = FSGetCatalogInfo(&item->ref, kFSCatInfoNone, nullptr, nullptr, nullptr, &item->parent);
  return err;
}

OSErr TellSystemItemChanged(const OpenedItem& item) {
  // The notification's own status is dropped; callers see only the result of the Finder event.
  FNNotify(&item.parent, kFNDirectoryModifiedMessage, 0);
  return MoreFEUpdateItemFSS(&item.spec);
}

OSErr MoreFEUpdateItemFSS(const FSSpec* spec) {
  AliasHandle alias = nullptr;
  const OSErr err = NewAlias(nullptr, spec, &alias);
  if (err != noErr) return err;
  Handle handle = reinterpret_cast<Handle>(alias);
  const OSErr sent = SendUpdate(handle);
  DisposeHandle(handle);
  return sent;
}
