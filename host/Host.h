// The host stand-in: plays the host application for one plug-in. It loads the plug-in from a
// private copy of its file, answers the resolver, keeps what the plug-in registers, makes and
// counts objects and strings, and calls registered methods the way a script would.
//
// One Host is active at a time; the resolver dispatches to it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/HostContext.h"
#include "host/Value.h"
#include "host/registration/Registration.h"
#include "abi/HostInterface.h"

namespace host {

struct Violation {
  std::string entryPoint;
  std::string what;
  std::string ToString() const { return entryPoint + ": " + what; }
};

struct LoadResult {
  bool ok = false;
  std::string error;  // one line
  explicit operator bool() const { return ok; }
};

using PluginMainFunction = void (*)(REALResolver);

class Host {
 public:
  // Becomes the active host; throws std::logic_error when another one is active.
  explicit Host(Config config = Config());
  // Frees what is left (without running plug-in code), unloads the plug-in.
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  static Host* Current();

  const Config& config() const { return config_; }
  void Withhold(const std::string& entryPoint) { config_.withheld.insert(entryPoint); }
  void Offer(const std::string& entryPoint) { config_.withheld.erase(entryPoint); }
  // The Nth call from now of entryPoint fails.
  void InjectFailure(const std::string& entryPoint, int nth = 1, bool throwsOutOfMemory = false);
  void SetSetting(const std::string& name, const std::string& value) {
    config_.settings[name] = value;
  }

  // Loads a plug-in file and runs its REALPluginMain. Refused (not ok) when the file cannot be
  // read or loaded, has no REALPluginMain, or breaks the contract while registering.
  LoadResult Load(const std::string& pluginPath);
  // Runs the REALPluginMain of a plug-in linked into this process.
  LoadResult Start(PluginMainFunction pluginMain);
  bool started() const { return started_; }
  const std::string& pluginPath() const { return pluginPath_; }
  // The path of the private copy the plug-in was loaded from (host/core/PrivateCopy.h), while
  // it is loaded; empty otherwise. The file itself is gone as soon as the loader has mapped it.
  // Only a file this process has loaded already is copied: the first host to load a file maps
  // the file itself, and this stays empty.
  const std::string& privateCopyPath() const { return copyPath_; }

  // What the resolver answers for name (null when withheld, unknown, or the version is none).
  void* Resolve(const char* name);

  const Registration& registration() const { return registration_; }
  Registration& mutableRegistration() { return registration_; }

  // Accounting.
  const std::vector<Violation>& violations() const { return violations_; }
  std::vector<Violation> TakeViolations();
  long CallCount(const std::string& entryPoint) const;
  const std::vector<std::string>& lookups() const { return lookups_; }
  const std::vector<RaisedException>& raisedExceptions() const { return raised_; }
  void ClearRaisedExceptions() { raised_.clear(); }
  long Counter(const std::string& name) const;
  // Outstanding "PluginGetStringData" buffers.
  long LiveStringDataCount() const { return static_cast<long>(stringData_.size()); }

  // Script side. Objects made here belong to the returned Value.
  Value NewFolderItem(const std::string& path);
  Value NewMemoryBlock(const std::string& bytes);
  // New instance of a class (the plug-in's or a host exception class), with the Constructor
  // overload that fits args; no Constructor call when args is empty and none takes none.
  CallResult New(const std::string& className, std::vector<Arg> args = {});
  // self.name(args): class methods, class extensions and module methods extending self's class.
  CallResult Call(const Value& self, const std::string& name, std::vector<Arg> args = {});
  // self.name(args) = value: an assignable entry's setter, or a module method with "assigns".
  CallResult Assign(const Value& self, const std::string& name, const Value& value,
                    std::vector<Arg> args = {});
  // Global methods and module methods that extend nothing; name may be "Module.Method".
  CallResult CallGlobal(const std::string& name, std::vector<Arg> args = {});
  // Registered properties of plug-in instances, named properties of host objects.
  CallResult Get(const Value& self, const std::string& property);
  CallResult Set(const Value& self, const std::string& property, const Value& value);

  // For the entry-point files.
  bool EnterCall(const char* entryPoint);
  void AddViolation(const std::string& entryPoint, const std::string& what);
  void AddCount(const std::string& name, long delta) { counters_[name] += delta; }
  void RecordRaised(RaisedException raised) { raised_.push_back(std::move(raised)); }
  REALclassRef ClassRef(const std::string& className);
  void AddStringData(const void* data) { stringData_.insert(data); }
  bool RemoveStringData(const void* data) { return stringData_.erase(data) != 0; }
  bool pluginLoaded() const { return started_ && (library_ != nullptr || staticPlugin_); }

 private:
  LoadResult RunPluginMain(PluginMainFunction pluginMain);
  void Unload();

  struct PendingFailure {
    InjectedFailure failure;
    long atCall;  // the call count at which it fires
  };

  Config config_;
  bool started_ = false;
  bool staticPlugin_ = false;
  void* library_ = nullptr;
  std::string pluginPath_;
  std::string copyPath_;
  Registration registration_;
  std::vector<Violation> violations_;
  std::map<std::string, long, std::less<>> callCounts_;
  // Each entry point's count by the address of the name it was last entered with (names are
  // literals): most calls then find their count without a search of the names.
  std::unordered_map<const char*, std::map<std::string, long, std::less<>>::iterator> countOf_;
  std::vector<PendingFailure> failures_;
  std::vector<std::string> lookups_;
  std::vector<RaisedException> raised_;
  std::map<std::string, long> counters_;
  std::map<std::string, std::unique_ptr<REALclassRefStruct>> classRefs_;
  std::set<const void*> stringData_;
};

}  // namespace host
