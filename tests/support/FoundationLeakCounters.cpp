// Foundation objects, autorelease pools and misuse of Foundation objects: a host test ends with
// as many as it started with. A pool left on the stack, an object autoreleased with no pool in
// place, or a message to a freed object all change a counter.
#include "CoreFoundation.h"
#include "Foundation.h"
#include "tests/support/LeakCounters.h"

namespace {

const bool registered =
    testsupport::RegisterLeakCounter("Foundation objects", &platform::LiveFoundationObjectCount) &&
    testsupport::RegisterLeakCounter("autorelease pools", &platform::AutoreleasePoolDepth) &&
    testsupport::RegisterLeakCounter("objects autoreleased without a pool",
                                     &platform::AutoreleasedWithoutPoolCount) &&
    testsupport::RegisterLeakCounter("messages to dead Foundation objects",
                                     &platform::FoundationMisuseCount);

}  // namespace
