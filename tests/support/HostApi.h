// Host entry points as the plug-in gets them from the resolver, typed by the contract header,
// for tests that call the host directly.
#pragma once

#include "host/EntryPoints.h"
#include "abi/HostInterface.h"

namespace testsupport {

template <class Signature>
Signature HostApi(const char* name) {
  return reinterpret_cast<Signature>(HostResolveEntryPoint(name));
}

}  // namespace testsupport
