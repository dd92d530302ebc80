// Finding a class's instance data inside a host object.
#pragma once

#include "abi/HostInterface.h"

// The host writes the byte offset of the plug-in's data into word 4 of the class record it was
// given at registration; that record is always the static one, so this reads it from there.
// Null for a null object.
inline void* ClassInstanceData(REALobject object, const REALclassDefinition& definition) {
  if (object == nullptr) return nullptr;
  return reinterpret_cast<char*>(object) + definition.instanceDataOffset;
}
