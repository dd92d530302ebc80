// The file descriptors this process has open, for leak checks.
#pragma once

namespace testsupport {
long OpenDescriptorCount();
}  // namespace testsupport
