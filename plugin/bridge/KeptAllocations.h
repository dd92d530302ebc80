// Memory that the host keeps pointers into for as long as the plug-in is loaded: adapted
// definition lists, module records, their names and declarations. Nothing here is freed while
// the plug-in is in use; everything is freed when the plug-in is unloaded, so that a host that
// unloads it (the test host does, once per test) sees no leak.
#pragma once

#include <cstddef>

// Takes ownership of a block from malloc/calloc until unload. False when the keeper is full;
// the caller still owns the block then and must treat it as an allocation failure.
bool KeepAllocation(void* block);

// calloc of count × size bytes, kept; null when count × size overflows, the allocation fails
// or the keeper is full.
void* KeptCalloc(size_t count, size_t size);

// A kept copy of a text; null on failure.
char* KeptStringCopy(const char* text);

// Frees everything kept. Runs at unload; tests that rerun the entry sequence in one process
// call it after restoring the tables.
void ReleaseKeptAllocations();
