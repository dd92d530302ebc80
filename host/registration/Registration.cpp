/*
 * Answers questions about decoded records: whether the host accesses a property's field itself,
 * how large that field is and whether it fits, and which property, class or module goes by a name,
 * found by a linear search that gives the first match or null.
 */
#include "host/registration/Registration.h"

#include "abi/HostInterface.h"

namespace host {

bool PropertyInfo::hostReads() const { return getter == kPropertyAccessByHost; }
bool PropertyInfo::hostWrites() const { return setter == kPropertyAccessByHost; }

size_t PropertyInfo::fieldSize() const {
  for (const char* word : {"Integer", "Int32", "UInt32", "Color"}) {
    if (SameName(type, word)) return 4;
  }
  return SameName(type, "Boolean") ? 1 : 0;
}

// Written so that an offset near the top of the word range cannot wrap around.
bool PropertyInfo::fieldFits(uint32_t dataSize) const {
  // The first test keeps the subtraction from going below zero: with dataSize 16, param 20 stops
  // there, while param 12 leaves 4 bytes.
  return param <= dataSize && dataSize - param >= fieldSize();
}

const PropertyInfo* ClassInfo::FindProperty(const std::string& wanted) const {
  for (const PropertyInfo& property : properties) {
    if (SameName(property.name, wanted)) return &property;
  }
  return nullptr;
}

// Searches classes alone; extensions are not looked at.
const ClassInfo* Registration::FindClass(const std::string& name) const {
  for (const ClassInfo& info : classes) {
    if (SameName(info.name, name)) return &info;
  }
  return nullptr;
}

const ModuleInfo* Registration::FindModule(const std::string& name) const {
  for (const ModuleInfo& info : modules) {
    if (SameName(info.name, name)) return &info;
  }
  return nullptr;
}

}  // namespace host
