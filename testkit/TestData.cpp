/*
 * Joins data paths onto the compiled-in source directory, looking the shared folder up afresh on
 * each call and turning a file that cannot be read into an empty path.
 */
#include "testkit/TestData.h"

#include <unistd.h>

#include <cstdlib>

namespace testsupport {

std::string RepositoryDataDir() { return std::string(ICON_SOURCE_DIR) + "/tests/data"; }

std::string SharedDataDir() {
  const char* set = std::getenv("ICON_SHARED_DATA_DIR");
  // An empty setting counts as unset, so dir[0] below has a character to test.
  const std::string dir = set != nullptr && *set != '\0' ? set : "../shared/data";
  return dir[0] == '/' ? dir : std::string(ICON_SOURCE_DIR) + "/" + dir;
}

std::string SharedDataFile(const std::string& relative) {
  const std::string path = SharedDataDir() + "/" + relative;
  return access(path.c_str(), R_OK) == 0 ? path : std::string();
}

std::string SharedDataMissing(const std::string& relative) {
  return "needs " + relative + " of the shared data, not found in " + SharedDataDir() +
         " (set ICON_SHARED_DATA_DIR)";
}

}  // namespace testsupport
