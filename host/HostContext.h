// What every entry-point file of the host reads and reports: the active host's configuration,
// call accounting and failure injection, contract violations and named counters.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host {

enum class AppKind { Desktop, Console, Web };

// A host call that fails the Nth time it is made (1 = the first call).
struct InjectedFailure {
  std::string entryPoint;
  int nth = 1;
  // Instead of returning its empty result the call throws std::bad_alloc, the way a host call
  // that runs out of memory does.
  bool throwsOutOfMemory = false;
};

struct Config {
  std::optional<double> version = 2015.0;  // none: "REALGetRBVersion" is not offered
  AppKind kind = AppKind::Desktop;
  std::set<std::string> withheld;          // entry points the resolver answers null for
  std::vector<InjectedFailure> failures;
  // Free-form settings that other host files define and read (picture store and the like).
  std::map<std::string, std::string> settings;
  // False: the host leaves the plug-in mapped when it ends, for the process's exit to unmap (a
  // tool that ends with its one host saves the loader's unmapping); its statics still end at exit.
  bool unloadAtEnd = true;

  std::string Setting(const std::string& name, const std::string& fallback = "") const;
  // The version as the host reports it, 0.0 when it reports none.
  double VersionOrZero() const { return version.value_or(0.0); }
};

// The active host's configuration; a default Config when no host is active.
const Config& CurrentConfig();
bool HostActive();

// Every entry point starts with this: it counts the call and answers false when a failure is
// injected for this call (then the entry point returns its empty result), or throws
// std::bad_alloc for an injected out-of-memory failure.
bool Enter(const char* entryPoint);

// A contract slip by the plug-in, recorded with the entry point's name; the fixture fails the
// test on any. The entry point then returns a clean error result.
void ReportViolation(const std::string& entryPoint, const std::string& what);

// Named counters of the active host (picture locks, cache clears, ...), read by tests.
void Count(const std::string& counter, long delta = 1);
long CounterValue(const std::string& counter);

}  // namespace host
