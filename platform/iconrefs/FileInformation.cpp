#include "FileInformation.h"

namespace iconrefs {

// Finder information and resource forks are not kept on this volume yet: no file has a custom
// icon or a Finder type.
Handle CustomIconFamily(const std::string&) { return nullptr; }

OSType FinderFileType(const std::string&) { return 0; }

}  // namespace iconrefs
