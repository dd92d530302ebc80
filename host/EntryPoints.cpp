#include "host/EntryPoints.h"

#include <map>
#include <string>

#include "host/Host.h"

namespace host {
namespace {

std::map<std::string, void*>& Table() {
  static std::map<std::string, void*> table;
  return table;
}

}  // namespace

bool ProvideEntryPoints(std::initializer_list<EntryPoint> entryPoints) {
  for (const EntryPoint& entry : entryPoints) Table()[entry.name] = entry.function;
  return true;
}

void* FindEntryPoint(const char* name) {
  if (name == nullptr) return nullptr;
  auto it = Table().find(name);
  return it == Table().end() ? nullptr : it->second;
}

}  // namespace host

extern "C" void* HostResolveEntryPoint(const char* name) {
  host::Host* current = host::Host::Current();
  if (current == nullptr || name == nullptr) return nullptr;
  return current->Resolve(name);
}
