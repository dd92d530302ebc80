// Unicode normalisation of string text, through ICU.
#pragma once

#include <string>

#include "CoreFoundation.h"

namespace platform::cf {
// False for an unknown form or text ICU refuses (an unpaired surrogate is kept as it is).
bool NormalizeText(const std::u16string& units, CFStringNormalizationForm form,
                   std::u16string& out);
}  // namespace platform::cf
