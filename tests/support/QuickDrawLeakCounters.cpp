// Off-screen worlds, colour tables and Core Foundation objects: a test that ends with more of
// them than it started with leaked them. A bundle whose code is loaded is not counted: the
// plug-in keeps the QuickDraw framework for the life of the process.
#include "CoreFoundation.h"
#include "QuickDraw.h"
#include "tests/support/LeakCounters.h"

namespace {

long CFObjectsOtherThanLoadedBundles() {
  return platform::LiveCFObjectCount() - platform::LiveLoadedBundleCount();
}

const bool registered =
    testsupport::RegisterLeakCounter("QuickDraw worlds", &platform::LiveGWorldCount) &&
    testsupport::RegisterLeakCounter("colour tables", &platform::LiveColorTableCount) &&
    testsupport::RegisterLeakCounter("Core Foundation objects", &CFObjectsOtherThanLoadedBundles);

}  // namespace
