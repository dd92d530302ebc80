// Open resource files: the chain searched by GetResource, the handles each one owns, and the
// write-back on closing.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>

#include "../appledouble/Sidecar.h"
#include "../files/ItemPaths.h"
#include "ResourceFork.h"
#include "ResourceManager.h"

namespace ad = platform::appledouble;
using namespace platform::resources;

namespace {

constexpr ResFileRefNum kFirstResRefNum = 3000;

// One file in the chain. An index means the same resource in fork.resources and in loaded, so an
// insertion or removal has to be made in both at the same place.
struct OpenFile {
  ResFileRefNum refNum;
  std::string path;
  bool writable;
  bool changed = false;
  ResourceFork fork;
  std::vector<Handle> loaded;  // parallel to fork.resources; null when not loaded
};

// current is 0 when no file is open. error is the status of the last call that set one, which
// ResError reports.
struct State {
  std::vector<std::unique_ptr<OpenFile>> chain;  // oldest first
  ResFileRefNum current = 0;
  OSErr error = noErr;
};

State& S() {
  static State state;
  return state;
}

OpenFile* FindFile(ResFileRefNum refNum) {
  for (auto& f : S().chain)
    if (f->refNum == refNum) return f.get();
  return nullptr;
}

// SIZE_MAX means not found; with duplicates in a fork the first one wins.
size_t FindResource(const OpenFile& f, ResType type, ResID id) {
  for (size_t i = 0; i < f.fork.resources.size(); ++i)
    if (f.fork.resources[i].type == type && f.fork.resources[i].id == id) return i;
  return SIZE_MAX;
}

// The file and index of a handle the Resource Manager owns.
bool FindHandle(Handle h, OpenFile** file, size_t* index) {
  // Slots of resources not yet loaded hold null, so a null handle would otherwise match one of
  // them.
  if (!h) return false;
  for (auto& f : S().chain)
    for (size_t i = 0; i < f->loaded.size(); ++i)
      if (f->loaded[i] == h) {
        *file = f.get(), *index = i;
        return true;
      }
  return false;
}

// Returns the code so that callers can record and return in one statement. It also records noErr
// when given it.
OSErr Fail(OSErr err) { return S().error = err; }

// Repeated requests give the same handle while it lives. One that the caller has disposed of is
// replaced by a fresh copy of the fork's bytes.
Handle Load(OpenFile& f, size_t i) {
  if (f.loaded[i] && platform::IsLiveHandle(f.loaded[i])) return f.loaded[i];
  const Bytes& data = f.fork.resources[i].data;
  Handle h = NewHandle(Size(data.size()));
  if (!h) {
    Fail(memFullErr);
    return nullptr;
  }
  if (!data.empty()) std::memcpy(*h, data.data(), data.size());
  f.loaded[i] = h;
  S().error = noErr;
  return h;
}

// The fork of path read from its sidecar; noErr with an empty fork when there is none.
OSErr ReadFork(const std::string& path, ResourceFork* fork, bool* hasFork) {
  ad::Sidecar sidecar;
  bool exists = false;
  const OSErr err = ad::ReadSidecar(path, &sidecar, &exists);
  if (err != noErr) return err;
  // No sidecar, no fork entry and an empty fork all count as having no fork, without an error.
  const ad::Entry* entry = exists ? sidecar.Find(ad::kResourceForkEntry) : nullptr;
  *hasFork = entry && !IsEmptyFork(entry->bytes.data(), entry->bytes.size());
  if (!*hasFork) return noErr;
  return ParseResourceFork(entry->bytes.data(), entry->bytes.size(), fork) ? OSErr(noErr)
                                                                           : OSErr(mapReadErr);
}

// Writes the fork into the sidecar as it is now, keeping its other entries.
OSErr WriteFork(const std::string& path, const ResourceFork& fork, const ad::Sidecar* base) {
  Bytes bytes;
  // Done before the sidecar is touched, so a fork that cannot be serialized leaves the file as it
  // was.
  if (!SerializeResourceFork(fork, &bytes)) return addResFailed;
  ad::Sidecar sidecar;
  bool exists = false;
  // A caller that has just prepared a sidecar passes it as base; otherwise the one on disk is
  // read, so its other entries survive.
  if (base) {
    sidecar = *base, exists = true;
  } else if (const OSErr err = ad::ReadSidecar(path, &sidecar, &exists); err != noErr) {
    return err;
  }
  if (!exists) sidecar = ad::NewSidecar();
  sidecar.Get(ad::kResourceForkEntry).bytes = std::move(bytes);
  return ad::WriteSidecar(path, sidecar);
}

// Disposes of the handles the file still owns and drops it from the chain, which destroys f. If
// the current file was the one closed, the newest remaining file becomes current; otherwise the
// current file stays.
void ReleaseFile(OpenFile* f) {
  for (Handle h : f->loaded)
    if (h && platform::IsLiveHandle(h)) DisposeHandle(h);
  auto& chain = S().chain;
  chain.erase(std::find_if(chain.begin(), chain.end(),
                           [f](const std::unique_ptr<OpenFile>& p) { return p.get() == f; }));
  if (S().current == 0 || !FindFile(S().current))
    S().current = chain.empty() ? 0 : chain.back()->refNum;
}

}  // namespace

// Gives an item an empty resource fork. A missing file is created first, with its type and
// creator; an existing file without a fork only gains the fork, and its type and creator are left
// alone.
extern "C" void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType,
                                 ScriptCode) try {
  std::string path;
  OSErr err = platform::files::FilePathOfItem(spec, path);
  ad::Sidecar base;
  const ad::Sidecar* keep = nullptr;
  if (err == fnfErr && spec && platform::PathFromFSSpec(spec, path)) {
    // A new file, empty, with its type and creator.
    FILE* file = std::fopen(path.c_str(), "wx");
    // The x mode refuses a file that has appeared since the lookup, so an existing one is never
    // truncated.
    if (!file) {
      Fail(errno == EACCES || errno == EROFS ? OSErr(permErr) : OSErr(ioErr));
      return;
    }
    std::fclose(file);
    base = ad::NewSidecar();
    uint8_t* info = base.Get(ad::kFinderInfoEntry).bytes.data();
    // Type in bytes 0 to 3 and creator in 4 to 7, high byte first: a type of 0x54455854 is stored
    // as 54 45 58 54.
    for (int i = 0; i < 4; ++i) {
      info[i] = uint8_t(fileType >> (24 - 8 * i));
      info[4 + i] = uint8_t(creator >> (24 - 8 * i));
    }
    keep = &base;
  } else if (err != noErr) {
    Fail(err);
    return;
  } else {
    ResourceFork existing;
    bool hasFork = false;
    err = ReadFork(path, &existing, &hasFork);
    if (err == mapReadErr || (err == noErr && hasFork)) {
      Fail(dupFNErr);  // a fork is there, sound or not
      return;
    }
    if (err != noErr) {
      Fail(err);
      return;
    }
  }
  Fail(WriteFork(path, ResourceFork{}, keep));
} catch (const std::exception&) {
  Fail(memFullErr);
}

// Opens a fork and makes it current, or returns -1 with the reason in ResError. Nothing joins the
// chain until the fork has been read and a number found, so a failure leaves the open files and
// the current one unchanged.
extern "C" ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission) try {
  std::string path;
  if (permission < fsCurPerm || permission > fsRdWrPerm) return Fail(paramErr), -1;
  OSErr err = platform::files::FilePathOfItem(spec, path);
  if (err != noErr) return Fail(err), -1;
  const bool canWrite = ad::SidecarWritable(path);
  if ((permission == fsWrPerm || permission == fsRdWrPerm) && !canWrite) return Fail(permErr), -1;
  // fsCurPerm takes write access when it can be had and quietly falls back to reading; the
  // explicit write permissions have failed above by then.
  const bool writable = permission != fsRdPerm && canWrite;
  // A writable entry serves any request, a read-only one serves only reading. Asking to write to a
  // file open for reading therefore adds a second entry for the same path.
  for (auto& f : S().chain)  // opened already: the same file
    if (f->path == path && (f->writable || !writable)) {
      S().current = f->refNum;
      S().error = noErr;
      return f->refNum;
    }
  auto file = std::make_unique<OpenFile>();
  bool hasFork = false;
  if ((err = ReadFork(path, &file->fork, &hasFork)) != noErr) return Fail(err), -1;
  if (!hasFork) return Fail(eofErr), -1;
  // Takes the lowest free number, so those of closed files are used again: with 3000 and 3002
  // open, the next is 3001.
  ResFileRefNum number = kFirstResRefNum;
  while (FindFile(number)) {
    if (number == INT16_MAX) return Fail(-42), -1;  // tmfoErr
    ++number;
  }
  file->refNum = number;
  file->path = path;
  file->writable = writable;
  file->loaded.assign(file->fork.resources.size(), nullptr);
  S().chain.push_back(std::move(file));
  S().current = number;
  S().error = noErr;
  return number;
} catch (const std::exception&) {
  return Fail(memFullErr), -1;
}

// An unknown number leaves the current file as it was. Zero is refused too, as no open file has
// it.
extern "C" void UseResFile(ResFileRefNum refNum) {
  if (!FindFile(refNum)) {
    Fail(resFNotFound);
    return;
  }
  S().current = refNum;
  S().error = noErr;
}

extern "C" ResFileRefNum CurResFile(void) {
  S().error = noErr;
  return S().current;
}

// With A, B and C opened in that order and B current, B is searched, then A, and C is skipped. The
// first match wins, so a newer file hides the same resource in an older one.
extern "C" Handle GetResource(ResType type, ResID id) try {
  auto& chain = S().chain;
  // From the current file towards the oldest.
  bool below = false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    below = below || (*it)->refNum == S().current;
    if (!below) continue;
    const size_t i = FindResource(**it, type, id);
    // A failed load ends the search with memFullErr already recorded; older files are not tried.
    if (i != SIZE_MAX) return Load(**it, i);
  }
  Fail(resNotFound);
  return nullptr;
} catch (const std::exception&) {
  Fail(memFullErr);
  return nullptr;
}

// Looks in the current file only, where GetResource goes on to older ones.
extern "C" Handle Get1Resource(ResType type, ResID id) try {
  OpenFile* f = FindFile(S().current);
  const size_t i = f ? FindResource(*f, type, id) : SIZE_MAX;
  if (i == SIZE_MAX) {
    Fail(resNotFound);
    return nullptr;
  }
  return Load(*f, i);
} catch (const std::exception&) {
  Fail(memFullErr);
  return nullptr;
}

// Hands the caller's handle to the current file, which disposes of it on closing. The file must be
// writable, and neither the handle nor the type and id pair may be in use already. Nothing reaches
// the disk before CloseResFile.
extern "C" void AddResource(Handle data, ResType type, ResID id, ConstStr255Param name) try {
  OpenFile* f = FindFile(S().current);
  OpenFile* owner;
  size_t unused;
  if (!f || !f->writable || !platform::IsLiveHandle(data) || FindHandle(data, &owner, &unused) ||
      FindResource(*f, type, id) != SIZE_MAX) {
    Fail(addResFailed);
    return;
  }
  Resource r;
  r.type = type;
  r.id = id;
  if (name) {
    r.named = name[0] > 0;
    // A Pascal string: the first byte is the length and the text follows it.
    r.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  // Kept with the other resources of its type, so the type list stays in order.
  auto& list = f->fork.resources;
  size_t at = list.size();
  // Searches backwards for the last resource of the type: adding an A to A, A, B gives position 2,
  // and a new type goes at the end.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i].type == type) {
      at = i + 1;
      break;
    }
  list.insert(list.begin() + long(at), std::move(r));
  f->loaded.insert(f->loaded.begin() + long(at), data);
  f->changed = true;
  S().error = noErr;
} catch (const std::exception&) {
  Fail(memFullErr);
}

// Works by handle, so the resource must have been loaded or added first. The handle itself is not
// disposed of.
extern "C" void RemoveResource(Handle resource) {
  OpenFile* f;
  size_t i;
  if (!FindHandle(resource, &f, &i) || !f->writable) {
    Fail(rmvResFailed);
    return;
  }
  f->fork.resources.erase(f->fork.resources.begin() + long(i));
  f->loaded.erase(f->loaded.begin() + long(i));  // the caller owns the handle now
  f->changed = true;
  S().error = noErr;
}

extern "C" SInt16 Count1Types(void) {
  OpenFile* f = FindFile(S().current);
  if (!f) return Fail(resFNotFound), 0;
  S().error = noErr;
  return SInt16(f->fork.Types().size());
}

// Writes the fork back if resources were added or removed, then releases the file even when
// writing failed. Edits to a loaded handle's bytes do not mark the file as changed; they are saved
// only along with such a change.
extern "C" void CloseResFile(ResFileRefNum refNum) try {
  OpenFile* f = FindFile(refNum);
  if (!f) {
    Fail(resFNotFound);
    return;
  }
  OSErr err = noErr;
  if (f->changed) {
    // Handles hold the latest bytes of the resources they stand for.
    for (size_t i = 0; i < f->loaded.size(); ++i) {
      Handle h = f->loaded[i];
      // Never loaded, so the bytes read at opening still stand.
      if (!h) continue;
      if (!platform::IsLiveHandle(h)) {
        err = resAttrErr;  // disposed of while the file owned it; keep the read bytes
        continue;
      }
      f->fork.resources[i].data.assign(*h, *h + GetHandleSize(h));
    }
    const OSErr written = WriteFork(f->path, f->fork, nullptr);
    // A failed write takes precedence over the disposed-handle error.
    if (written != noErr) err = written;
  }
  ReleaseFile(f);
  S().error = err;
} catch (const std::exception&) {
  // Looked up again because f is out of scope here. The file is closed without its changes being
  // certain to be on disk, and memFullErr tells the caller.
  if (OpenFile* f = FindFile(refNum)) ReleaseFile(f);
  Fail(memFullErr);
}

// Reading the status does not clear it.
extern "C" OSErr ResError(void) { return S().error; }

namespace platform {
long OpenResourceFileCount() { return long(S().chain.size()); }
}  // namespace platform
