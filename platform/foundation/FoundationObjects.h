// The live Foundation objects and the misuse the stand-in refuses.
#pragma once

#include <string>

class NSObject;

namespace platform::foundation {

bool IsLive(const NSObject* object);
void ReportMisuse(const std::string& what);
// The autorelease function of every Foundation object: one release.
void ReleaseObject(const void* object);

}  // namespace platform::foundation
