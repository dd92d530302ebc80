/*
 * Calls a function known only by its address with a number of 32-bit words decided at run time.
 * C++ cannot spread a vector over an argument list, so the word count selects a cast to a function
 * type with that many parameters. The count and order must match what the function really takes,
 * because nothing here can check them.
 */
#include "host/dispatch/Invoke.h"

#include <stdexcept>

namespace host {

// The cast changes the function type on purpose; clang's function-type check would object.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
uint32_t InvokeWords(void* f, const std::vector<uint32_t>& words) {
  using W = uint32_t;
  // May be null for an empty vector; case 0 does not read it.
  const W* w = words.data();
  // A setter called with self, two arguments and a value arrives as 4 words, with self in w[0] and
  // the value in w[3]. The result is read as a full word even if the function returns a narrower
  // type, which is why TypedWord looks at just the low byte of a Boolean.
  switch (words.size()) {
    case 0:
      return reinterpret_cast<W (*)()>(f)();
    case 1:
      return reinterpret_cast<W (*)(W)>(f)(w[0]);
    case 2:
      return reinterpret_cast<W (*)(W, W)>(f)(w[0], w[1]);
    case 3:
      return reinterpret_cast<W (*)(W, W, W)>(f)(w[0], w[1], w[2]);
    case 4:
      return reinterpret_cast<W (*)(W, W, W, W)>(f)(w[0], w[1], w[2], w[3]);
    case 5:
      return reinterpret_cast<W (*)(W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4]);
    case 6:
      return reinterpret_cast<W (*)(W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5]);
    case 7:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
    case 8:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    case 9:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]);
    case 10:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9]);
    case 11:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]);
    case 12:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11]);
    case 13:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12]);
    case 14:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13]);
    case 15:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14]);
    case 16:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W, W, W, W, W, W, W, W, W, W)>(f)(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13], w[14], w[15]);
    // From 17 words on nothing is called, rather than dropping arguments.
    default:
      throw std::length_error("too many arguments for one call");
  }
}

}  // namespace host
