// Where the Icon Services tests keep their input files (malformed/, coded/): beside this file.
#pragma once

#include <string>

namespace icnstest {

inline std::string TestInputDir() { return ICON_SOURCE_DIR "/tests/platform/iconservices"; }

}  // namespace icnstest
