#include "host/EntryPoints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/Host.h"

namespace host {
namespace {

// Every entry point of the host stand-in, sorted by name. A fixed table filled during static
// initialisation: no allocation and no string per entry, and a search without making one.
constexpr size_t kMaxEntryPoints = 512;

struct Table {
  EntryPoint entries[kMaxEntryPoints];
  size_t count;
};
Table gTable;  // zero-initialised before any file's ProvideEntryPoints runs

bool NameBefore(const EntryPoint& a, const char* name) { return std::strcmp(a.name, name) < 0; }
bool NameAfter(const char* name, const EntryPoint& a) { return std::strcmp(name, a.name) < 0; }

}  // namespace

bool ProvideEntryPoints(std::initializer_list<EntryPoint> entryPoints) {
  for (const EntryPoint& entry : entryPoints) {
    if (gTable.count == kMaxEntryPoints) {
      std::fprintf(stderr, "host stand-in: more than %zu entry points\n", kMaxEntryPoints);
      std::abort();
    }
    // After any entry of the same name: the one provided last is the one found.
    EntryPoint* end = gTable.entries + gTable.count;
    EntryPoint* at = std::upper_bound(gTable.entries, end, entry.name, NameAfter);
    std::move_backward(at, end, end + 1);
    *at = entry;
    ++gTable.count;
  }
  return true;
}

void* FindEntryPoint(const char* name) {
  if (name == nullptr) return nullptr;
  const EntryPoint* begin = gTable.entries;
  const EntryPoint* after = std::upper_bound(begin, begin + gTable.count, name, NameAfter);
  if (after == begin || NameBefore(after[-1], name)) return nullptr;
  return after[-1].function;
}

}  // namespace host

extern "C" void* HostResolveEntryPoint(const char* name) {
  host::Host* current = host::Host::Current();
  if (current == nullptr || name == nullptr) return nullptr;
  return current->Resolve(name);
}
