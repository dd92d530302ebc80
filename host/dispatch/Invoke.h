// Calling a plug-in function with a list of 32-bit words. On i386 every argument the host
// passes is one word on the stack (cdecl), so the call goes through a pointer cast to the
// right arity; the result is the eax word (a boolean result is its low byte).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

constexpr size_t kMaxCallWords = 16;

// words.size() must not exceed kMaxCallWords.
uint32_t InvokeWords(void* function, const std::vector<uint32_t>& words);

}  // namespace host
