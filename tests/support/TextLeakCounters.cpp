// Heap buffers of the plug-in's text layer linked into the test (copies of string bytes, own
// views, UTF-16 built from UTF-32): each one made during a test is freed by its end.
#include "plugin/text/TextBuffers.h"
#include "tests/support/LeakCounters.h"

namespace {

const bool registered =
    testsupport::RegisterLeakCounter("text layer buffers", &LiveTextBufferCount);

}  // namespace
