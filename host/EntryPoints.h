// The resolver table. Any .cpp of the host stand-in adds its entry points with a namespace-scope
//   const bool registered = host::ProvideEntryPoints({
//       host::Entry<hostapi::newPicture>("newPicture", &NewPicture), ...});
// Entry<> checks each function against the signature of the contract header.
#pragma once

#include <initializer_list>

#include "abi/HostInterface.h"

namespace host {

struct EntryPoint {
  const char* name;
  void* function;
};

template <class Signature>
EntryPoint Entry(const char* name, Signature function) {
  return EntryPoint{name, reinterpret_cast<void*>(function)};
}

bool ProvideEntryPoints(std::initializer_list<EntryPoint> entryPoints);

// The table entry for name regardless of configuration, or null.
void* FindEntryPoint(const char* name);

}  // namespace host

// The resolver handed to REALPluginMain: answers for the active host, honouring its withheld
// names; null for unknown names or when no host is active.
extern "C" void* HostResolveEntryPoint(const char* name);
