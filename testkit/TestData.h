// Where tests and benchmarks find their data files. The project's own data lives in
// tests/data. The real icon files written by other tools are not part of the project: they are
// found through the ICON_SHARED_DATA_DIR environment variable, read when asked (a path
// relative to the project's folder unless absolute), by default ../shared/data beside it.
#pragma once

#include <string>

namespace testsupport {

// tests/data of the source tree, with no trailing slash.
std::string RepositoryDataDir();

// The shared data folder as the setting gives it, whether or not it exists.
std::string SharedDataDir();

// SharedDataDir() + "/" + relative when that file can be read, else "".
std::string SharedDataFile(const std::string& relative);

// Why a test that needs the shared file relative is skipped: names the setting and the path.
std::string SharedDataMissing(const std::string& relative);

}  // namespace testsupport
