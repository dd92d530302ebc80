/*
 * Hands out zeroed heap buffers and counts them in plain, unsynchronised variables.
 */
#include "plugin/text/TextBuffers.h"

#include <cstdlib>

namespace {
int gFailAfter = 0;
long gAllocations = 0;
long gLive = 0;
}  // namespace

void* NewTextBuffer(size_t size) {
  // With gFailAfter at 2, the next call counts down to 1 and succeeds; the one after reaches 0,
  // fails and disarms the hook.
  if (gFailAfter > 0 && --gFailAfter == 0) return nullptr;
  void* buffer = std::calloc(size, 1);
  if (buffer != nullptr) {
    ++gAllocations;
    ++gLive;
  }
  return buffer;
}

void FreeTextBuffer(void* buffer) {
  if (buffer == nullptr) return;
  --gLive;
  std::free(buffer);
}

void FailTextBufferAllocationAfter(int n) { gFailAfter = n; }

long TextBufferAllocationCount() { return gAllocations; }

long LiveTextBufferCount() { return gLive; }
