// AppKit state a host test must leave as it found it: no graphics context left current, no
// graphics state saved and not restored, no restore without a save.
#include "AppKit.h"
#include "tests/support/LeakCounters.h"

namespace {

long CurrentGraphicsContexts() { return NSGraphicsContext::currentContext() != nullptr ? 1 : 0; }

const bool registered =
    testsupport::RegisterLeakCounter("current graphics contexts", &CurrentGraphicsContexts) &&
    testsupport::RegisterLeakCounter("saved graphics states", &platform::SavedGraphicsStateCount) &&
    testsupport::RegisterLeakCounter("graphics states restored without a save",
                                     &platform::UnbalancedGraphicsStateCount);

}  // namespace
