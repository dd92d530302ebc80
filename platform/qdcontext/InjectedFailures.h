// Failures that tests arm through the platform:: hooks of QuickDraw.h. The counters live in the
// platform library, so that the QuickDraw module, loaded at run time, counts down the very
// counters that a test sets.
#pragma once

#include "QuickDraw.h"

namespace platform::qd {

// True when this NewGWorld is the one armed to fail; *status is then the status to answer.
bool NewGWorldFailsNow(QDErr* status);
bool LockPixelsFailsNow();
bool QDBeginCGContextFailsNow();

}  // namespace platform::qd
