// The previous declaration parser, for tests that compare the host's parser with it.
#pragma once

#include <string>

#include "host/dispatch/Declaration.h"

namespace declarationoracle {

bool ParseDeclaration(const std::string& text, host::Declaration* out, std::string* error);

}  // namespace declarationoracle
