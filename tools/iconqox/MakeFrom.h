// make --from: every size and depth of a family derived from one large square picture with
// alpha, the alpha becoming each mask.
#pragma once

#include <string>

#include "ScriptSession.h"
#include "TextOut.h"

namespace iconqox {

// Stores, through the plug-in, SetIconImage pairs for each alpha size up to the picture's
// side and every classic member up to it, each from the picture averaged down to the member's
// size. One report line per member stored; false with a one-line reason.
bool StoreDerivedMembers(ScriptSession& session, const host::Value& family,
                         const std::string& png, TextOut& report, std::string* error);

// Writes the family to path with its WriteFile method (the platform replaces the file whole);
// false with a one-line reason, naming LastError.
bool WriteWithWriteFile(ScriptSession& session, const host::Value& family,
                        const std::string& path, int32_t* bytesWritten, std::string* error);

}  // namespace iconqox
