#include "host/Host.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "host/EntryPoints.h"
#include "host/core/PrivateCopy.h"
#include "host/Object.h"
#include "host/String.h"

namespace host {
namespace {

Host* gCurrent = nullptr;

// Violations and counters reported while no host is active go to standard error.
void ReportOutsideHost(const std::string& entryPoint, const std::string& what) {
  std::fprintf(stderr, "host stand-in (no active host): %s: %s\n", entryPoint.c_str(),
               what.c_str());
}

// Each temporary folder is swept once per process: the sweep reads the whole folder.
void RemoveStaleCopiesOnce() {
  static std::set<std::string> swept;
  const std::string folder = PrivateCopyFolder();
  if (swept.insert(folder).second) RemoveStalePrivateCopies(folder);
}

// dlerror names the file it mapped (a private copy, a ./ path); the caller wants to see the file it asked for.
std::string LoaderMessage(const std::string& copy, const std::string& original) {
  const char* raw = dlerror();
  std::string message = raw ? raw : "unknown loader error";
  if (copy == original) return message;
  for (size_t at = message.find(copy); at != std::string::npos;
       at = message.find(copy, at + original.size())) {
    message.replace(at, copy.size(), original);
  }
  return message;
}

bool Readable(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot read plug-in file " + path + ": " + std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

// The objects this process has mapped, each by its load address and name as the loader keeps
// them (the same name pointer that dlinfo gives).
using LoadedObjects = std::set<std::pair<ElfW(Addr), const char*>>;

LoadedObjects ObjectsLoaded() {
  LoadedObjects objects;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* into) {
        static_cast<LoadedObjects*>(into)->emplace(info->dlpi_addr, info->dlpi_name);
        return 0;
      },
      &objects);
  return objects;
}

// True when dlopen handed back an object mapped before it was called: the loader knows a file
// by its device and inode too, so a file loaded under another path counts. Asking the loader
// beforehand (RTLD_NOLOAD) would have it open and examine the file once more, four of its
// system calls of the slow kind; this asks nothing of the system. When the loader cannot say,
// the object counts as loaded before, and the host loads a copy.
bool LoadedBefore(void* library, const LoadedObjects& before) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
    dlerror();
    return true;
  }
  return before.count({map->l_addr, map->l_name}) != 0;
}

}  // namespace

std::string Config::Setting(const std::string& name, const std::string& fallback) const {
  auto it = settings.find(name);
  return it == settings.end() ? fallback : it->second;
}

const Config& CurrentConfig() {
  static const Config defaults;
  return gCurrent ? gCurrent->config() : defaults;
}

bool HostActive() { return gCurrent != nullptr; }

bool Enter(const char* entryPoint) { return gCurrent ? gCurrent->EnterCall(entryPoint) : true; }

void ReportViolation(const std::string& entryPoint, const std::string& what) {
  if (gCurrent) {
    gCurrent->AddViolation(entryPoint, what);
  } else {
    ReportOutsideHost(entryPoint, what);
  }
}

void Count(const std::string& counter, long delta) {
  if (gCurrent) gCurrent->AddCount(counter, delta);
}

long CounterValue(const std::string& counter) { return gCurrent ? gCurrent->Counter(counter) : 0; }

Host::Host(Config config) : config_(std::move(config)) {
  if (gCurrent != nullptr) throw std::logic_error("another host stand-in is active");
  for (const InjectedFailure& failure : config_.failures) {
    failures_.push_back({failure, failure.nth});
  }
  gCurrent = this;
}

Host::~Host() {
  Object::DiscardAll();
  HostString::DiscardAll();
  for (const void* data : stringData_) std::free(const_cast<void*>(data));
  stringData_.clear();
  if (config_.unloadAtEnd) Unload();
  gCurrent = nullptr;
}

Host* Host::Current() { return gCurrent; }

void Host::InjectFailure(const std::string& entryPoint, int nth, bool throwsOutOfMemory) {
  InjectedFailure failure{entryPoint, nth, throwsOutOfMemory};
  failures_.push_back({failure, CallCount(entryPoint) + nth});
}

bool Host::EnterCall(const char* entryPoint) {
  // Found by the name's address when it was seen there before (the text is checked, so a
  // reused address finds no other name's count), else by its characters: no string is made
  // for a name counted before.
  auto seen = countOf_.find(entryPoint);
  auto counted = callCounts_.end();
  if (seen != countOf_.end() && std::strcmp(seen->second->first.c_str(), entryPoint) == 0) {
    counted = seen->second;
  } else {
    counted = callCounts_.find(std::string_view(entryPoint));
    if (counted == callCounts_.end()) counted = callCounts_.emplace(entryPoint, 0).first;
    countOf_[entryPoint] = counted;
  }
  long count = ++counted->second;
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (it->atCall != count || it->failure.entryPoint != entryPoint) continue;
    bool throws = it->failure.throwsOutOfMemory;
    failures_.erase(it);
    if (throws) throw std::bad_alloc();
    return false;
  }
  return true;
}

void Host::AddViolation(const std::string& entryPoint, const std::string& what) {
  violations_.push_back({entryPoint, what});
}

std::vector<Violation> Host::TakeViolations() {
  std::vector<Violation> taken;
  taken.swap(violations_);
  return taken;
}

long Host::CallCount(const std::string& entryPoint) const {
  auto it = callCounts_.find(entryPoint);
  return it == callCounts_.end() ? 0 : it->second;
}

long Host::Counter(const std::string& name) const {
  auto it = counters_.find(name);
  return it == counters_.end() ? 0 : it->second;
}

REALclassRef Host::ClassRef(const std::string& className) {
  std::unique_ptr<REALclassRefStruct>& ref = classRefs_[className];
  if (!ref) ref.reset(new REALclassRefStruct);
  return ref.get();
}

// Entry points that hosts offer only from a version on; older hosts answer null for them.
struct NewerEntryPoint {
  const char* name;
  double since;
};
constexpr NewerEntryPoint kNewerEntryPoints[] = {
    {"REALBuildStringWithEncoding", 2012.0},
};

void* Host::Resolve(const char* name) {
  lookups_.push_back(name);
  if (!config_.withheld.empty() && config_.withheld.count(name) != 0) return nullptr;
  if (!config_.version && std::strcmp(name, "REALGetRBVersion") == 0) return nullptr;
  for (const NewerEntryPoint& newer : kNewerEntryPoints) {
    if (std::strcmp(name, newer.name) == 0 && config_.VersionOrZero() < newer.since) return nullptr;
  }
  return FindEntryPoint(name);
}

LoadResult Host::Load(const std::string& pluginPath) {
  if (started_) return {false, "a plug-in is already loaded into this host"};
  pluginPath_ = pluginPath;
  std::string error;
  if (!Readable(pluginPath, &error)) return {false, error};
  // A name without a folder would send the loader to its search path.
  const std::string path = pluginPath.find('/') == std::string::npos ? "./" + pluginPath
                                                                     : pluginPath;
  // The first host of the process to load this file maps the file itself: its statics are
  // fresh, and there is no copy to make or to leave behind.
  const LoadedObjects before = ObjectsLoaded();
  library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    return {false, pluginPath + " is not a loadable plug-in: " + LoaderMessage(path, pluginPath)};
  }
  if (LoadedBefore(library_, before)) {
    // dlopen handed back the loaded library and its statics: this host loads a copy.
    dlclose(library_);
    library_ = nullptr;
    RemoveStaleCopiesOnce();
    PrivateCopy copy;
    if (!copy.Make(pluginPath, &error)) return {false, error};
    library_ = dlopen(copy.path().c_str(), RTLD_NOW | RTLD_LOCAL);
    // Mapped or refused, the file has done its work.
    copy.Remove();
    if (library_ == nullptr) {
      return {false, pluginPath + " is not a loadable plug-in: " +
                         LoaderMessage(copy.path(), pluginPath)};
    }
    copyPath_ = copy.path();
  }
  auto pluginMain = reinterpret_cast<PluginMainFunction>(dlsym(library_, "REALPluginMain"));
  if (pluginMain == nullptr) {
    Unload();
    return {false, pluginPath + " is no plug-in: it has no REALPluginMain"};
  }
  return RunPluginMain(pluginMain);
}

LoadResult Host::Start(PluginMainFunction pluginMain) {
  if (started_) return {false, "a plug-in is already loaded into this host"};
  if (pluginMain == nullptr) return {false, "no REALPluginMain given"};
  staticPlugin_ = true;
  pluginPath_ = "(linked in)";
  return RunPluginMain(pluginMain);
}

LoadResult Host::RunPluginMain(PluginMainFunction pluginMain) {
  size_t before = violations_.size();
  started_ = true;
  try {
    pluginMain(&HostResolveEntryPoint);
  } catch (const std::exception& e) {
    return {false, "REALPluginMain of " + pluginPath_ + " threw: " + e.what()};
  } catch (...) {
    return {false, "REALPluginMain of " + pluginPath_ + " threw an exception"};
  }
  if (violations_.size() > before) {
    size_t more = violations_.size() - before - 1;
    std::string message = "the plug-in broke the host contract while registering: " +
                          violations_[before].ToString();
    if (more) message += " (and " + std::to_string(more) + " more)";
    return {false, message};
  }
  return {true, ""};
}

void Host::Unload() {
  if (library_ != nullptr) {
    dlclose(library_);
    library_ = nullptr;
  }
  copyPath_.clear();
}

}  // namespace host
