#include "PngScratch.h"

#include <memory>
#include <new>

namespace pngcodec {
namespace {

// Kept between pictures up to the rows of a 1024 x 1024 RGBA picture.
constexpr size_t kKeptBytes = (size_t(1024) * 4 + 1) * 1024;

struct Scratch {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

}  // namespace

uint8_t* ScratchBuffer(size_t size) {
  Scratch& scratch = ThreadScratch();
  if (scratch.size < size) {
    scratch.bytes.reset();
    scratch.size = 0;
    // Made at the kept size from the first use: the pages a small picture leaves untouched cost
    // nothing, and the buffer is not moved (and faulted in again elsewhere) as pictures grow.
    const size_t made = size < kKeptBytes ? kKeptBytes : size;
    scratch.bytes.reset(new (std::nothrow) uint8_t[made]);
    if (!scratch.bytes) return nullptr;
    scratch.size = made;
  }
  return scratch.bytes.get();
}

void ReleaseLargeScratch() {
  Scratch& scratch = ThreadScratch();
  if (scratch.size > kKeptBytes) {
    scratch.bytes.reset();
    scratch.size = 0;
  }
}

}  // namespace pngcodec
