/*
 * Counts the entries of /proc/self/fd, leaving out names that start with a dot; a folder that
 * cannot be opened gives -1.
 */
#include "tests/support/OpenDescriptors.h"

#include <dirent.h>

namespace testsupport {

long OpenDescriptorCount() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  long count = 0;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(folder);
  return count - 1;  // the listing's own descriptor
}

}  // namespace testsupport
