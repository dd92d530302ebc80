// Named counters that must be back at their start value when a host test ends (live objects,
// strings, handles, picture locks, ...). Any support file adds its own with a namespace-scope
//   const bool registered = testsupport::RegisterLeakCounter("QuickDraw worlds", &LiveWorlds);
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct LeakCounter {
  std::string name;
  std::function<long()> read;
};

bool RegisterLeakCounter(const std::string& name, std::function<long()> read);
const std::vector<LeakCounter>& LeakCounters();

// The values of every counter, in registration order.
std::vector<long> ReadLeakCounters();
// One line per counter that differs from its start value, e.g. "host strings: 3 -> 4".
std::vector<std::string> CompareLeakCounters(const std::vector<long>& start);

}  // namespace testsupport
