// Every field of the plug-in's records and every argument of a call is a 32-bit word; on this
// target a pointer is one such word.
#pragma once

#include <cstdint>

namespace host {

static_assert(sizeof(void*) == sizeof(uint32_t), "the host passes pointers as 32-bit words");

inline void* WordPointer(uint32_t word) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

inline uint32_t PointerWord(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace host
