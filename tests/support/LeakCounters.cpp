/*
 * Keeps one process-wide list of counters, to which support files add while static objects are
 * initialised. A snapshot is a plain vector matched to that list by position, which works because
 * counters are only appended.
 */
#include "tests/support/LeakCounters.h"

#include "host/String.h"
#include "MemoryManager.h"

namespace testsupport {
namespace {

// A function-local static is built on first use, so registration from another source file works
// whatever the initialisation order.
std::vector<LeakCounter>& Counters() {
  static std::vector<LeakCounter> counters;
  return counters;
}

// Live objects are checked class by class in the fixture itself.
const bool registered = RegisterLeakCounter("host strings", &host::LiveStringCount) &&
                        RegisterLeakCounter("platform handles", &platform::LiveHandleCount);

}  // namespace

bool RegisterLeakCounter(const std::string& name, std::function<long()> read) {
  // The constant result lets a registration initialise a namespace-scope bool and be chained with
  // &&.
  Counters().push_back({name, std::move(read)});
  return true;
}

const std::vector<LeakCounter>& LeakCounters() { return Counters(); }

std::vector<long> ReadLeakCounters() {
  std::vector<long> values;
  for (const LeakCounter& counter : Counters()) values.push_back(counter.read());
  return values;
}

std::vector<std::string> CompareLeakCounters(const std::vector<long>& start) {
  std::vector<std::string> differences;
  const std::vector<LeakCounter>& counters = Counters();
  for (size_t i = 0; i < counters.size(); ++i) {
    // A counter registered after the snapshot has no entry there and is compared with 0.
    long before = i < start.size() ? start[i] : 0;
    long now = counters[i].read();
    if (now != before) {
      differences.push_back(counters[i].name + ": " + std::to_string(before) + " -> " +
                            std::to_string(now));
    }
  }
  return differences;
}

}  // namespace testsupport
