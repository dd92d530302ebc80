// Icon references and file descriptors join the leak accounting of every host test.
#include "tests/support/LeakCounters.h"

#include "tests/support/OpenDescriptors.h"

#include "IconReferences.h"

namespace {

const bool registered =
    testsupport::RegisterLeakCounter("icon references", &platform::LiveIconRefCount) &&
    testsupport::RegisterLeakCounter("icon reference owners", &platform::HeldIconRefOwners) &&
    testsupport::RegisterLeakCounter("file descriptors", &testsupport::OpenDescriptorCount);

}  // namespace
