/*
 * Holds the accessor names and alpha sizes that the commands loop over, and tests a name against
 * the accessors by exact, case-sensitive comparison.
 */
#include "IconFamilyMethods.h"

namespace iconqox {

const char* const kAccessorNames[kAccessorCount] = {
    "Thumbnail32BitData", "Thumbnail8BitMask", "Huge1BitMask",   "Huge1BitData",
    "Huge4BitData",       "Huge8BitData",      "Huge32BitData",  "Huge8BitMask",
    "Large1BitMask",      "Large1BitData",     "Large4BitData",  "Large8BitData",
    "Large32BitData",     "Large8BitMask",     "Small1BitMask",  "Small1BitData",
    "Small4BitData",      "Small8BitData",     "Small32BitData", "Small8BitMask",
};

// Kept ascending: LoadSquare in MakeFrom.cpp takes element 0 as the smallest side it accepts.
const int32_t kAlphaSizes[kAlphaSizeCount] = {16, 32, 48, 128, 256, 512, 1024};

bool IsAccessorName(const std::string& name) {
  for (const char* accessor : kAccessorNames) {
    if (name == accessor) return true;
  }
  return false;
}

}  // namespace iconqox
