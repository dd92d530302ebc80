// Icon references and file descriptors join the leak accounting of every host test.
#include "tests/support/LeakCounters.h"

#include "tests/support/OpenDescriptors.h"

#include "IconReferences.h"

namespace {

// The system icons are made on first use and kept for the life of the process, like a loaded
// framework; made here, before any test counts, they never show as a test's handles.
bool MakeSystemIcons() {
  IconRef icon = nullptr;
  if (GetIconRef(kOnSystemDisk, 0, kGenericDocumentIcon, &icon) != noErr) return false;
  ReleaseIconRef(icon);
  return true;
}

const bool systemIconsMade = MakeSystemIcons();

const bool registered = systemIconsMade &&
    testsupport::RegisterLeakCounter("icon references", &platform::LiveIconRefCount) &&
    testsupport::RegisterLeakCounter("icon reference owners", &platform::HeldIconRefOwners) &&
    testsupport::RegisterLeakCounter("file descriptors", &testsupport::OpenDescriptorCount);

}  // namespace
