#include "host/registration/Registration.h"

#include "plugin/HostInterface.h"

namespace host {

bool PropertyInfo::hostReads() const { return getter == kPropertyAccessByHost; }
bool PropertyInfo::hostWrites() const { return setter == kPropertyAccessByHost; }

const PropertyInfo* ClassInfo::FindProperty(const std::string& wanted) const {
  for (const PropertyInfo& property : properties) {
    if (SameName(property.name, wanted)) return &property;
  }
  return nullptr;
}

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
