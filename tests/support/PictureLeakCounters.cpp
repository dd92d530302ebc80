// Picture description locks and the Core Graphics objects behind host pictures: a test that
// ends with one more of any of them leaked it.
#include "CoreGraphics.h"
#include "host/pictures/Picture.h"
#include "tests/support/LeakCounters.h"

namespace {

const bool registered =
    testsupport::RegisterLeakCounter("picture description locks", &host::LockedPictureCount) &&
    testsupport::RegisterLeakCounter("Core Graphics contexts", &platform::LiveCGContextCount) &&
    testsupport::RegisterLeakCounter("Core Graphics images", &platform::LiveCGImageCount) &&
    testsupport::RegisterLeakCounter("Core Graphics colour spaces",
                                     &platform::LiveCGColorSpaceCount);

}  // namespace
