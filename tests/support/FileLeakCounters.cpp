// Resource files, open forks and Apple event descriptors join the leak accounting of every
// host test.
#include "AppleEvents.h"
#include "ResourceManager.h"
#include "tests/support/LeakCounters.h"

namespace testsupport {
namespace {

const bool registered =
    RegisterLeakCounter("open resource files", &platform::OpenResourceFileCount) &&
    RegisterLeakCounter("open resource forks", &platform::OpenForkCount) &&
    RegisterLeakCounter("Apple event descriptors", &platform::LiveAEDescCount);

}  // namespace
}  // namespace testsupport
