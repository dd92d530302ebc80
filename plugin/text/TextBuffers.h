// Heap buffers of the text layer: copies of string bytes, NUL-terminated views and the UTF-16
// text built from UTF-32 on older hosts. One allocator, so that tests can count them and make
// one fail.
#pragma once

#include <cstddef>

// calloc of size bytes; null when it fails (or a failure is injected).
void* NewTextBuffer(size_t size);
void FreeTextBuffer(void* buffer);

// Test hooks: the Nth following NewTextBuffer (1 = the next one) fails; 0 disarms. The count of
// buffers made so far, and of those not freed yet.
void FailTextBufferAllocationAfter(int n);
long TextBufferAllocationCount();
long LiveTextBufferCount();
