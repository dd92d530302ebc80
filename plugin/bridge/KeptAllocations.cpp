#include "plugin/bridge/KeptAllocations.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The definitions are small and fixed: three classes of at most six lists each and two
// modules of a dozen blocks.
constexpr size_t kKeptCapacity = 128;
void* gKept[kKeptCapacity];
size_t gKeptCount = 0;

__attribute__((destructor)) void ReleaseAtUnload() { ReleaseKeptAllocations(); }

}  // namespace

bool KeepAllocation(void* block) {
  if (block == nullptr || gKeptCount == kKeptCapacity) return false;
  gKept[gKeptCount++] = block;
  return true;
}

void* KeptCalloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* block = std::calloc(count, size);
  if (block != nullptr && !KeepAllocation(block)) {
    std::free(block);
    return nullptr;
  }
  return block;
}

char* KeptStringCopy(const char* text) {
  const size_t length = std::strlen(text) + 1;
  char* copy = static_cast<char*>(KeptCalloc(length, 1));
  if (copy != nullptr) std::memcpy(copy, text, length);
  return copy;
}

void ReleaseKeptAllocations() {
  while (gKeptCount > 0) std::free(gKept[--gKeptCount]);
}
