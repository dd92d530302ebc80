/*
 * Maps whole pages plus one guard page, copies the bytes flush against the guard, then takes away
 * access. Only the chosen side is flush; the other may have slack bytes up to the page boundary.
 */
#include "tests/support/GuardPage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {

// With 4096-byte pages, 5000 bytes need two data pages and a 12288-byte mapping; with kAfter,
// data_ is base + 3192.
GuardedBytes::GuardedBytes(const uint8_t* bytes, size_t size, GuardSide side) : size_(size) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t dataPages = (size + page - 1) / page;
  mappingSize_ = (dataPages + 1) * page;
  mapping_ = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping_ == MAP_FAILED) throw std::runtime_error("guard page: mmap failed");
  auto* base = static_cast<uint8_t*>(mapping_);
  uint8_t* guard;
  if (side == GuardSide::kAfter) {
    guard = base + dataPages * page;
    data_ = guard - size;
  } else {
    guard = base;
    data_ = base + page;
  }
  if (size > 0) std::memcpy(data_, bytes, size);
  // The destructor does not run when a constructor throws, so the mapping is released here.
  if (mprotect(guard, page, PROT_NONE) != 0) {
    munmap(mapping_, mappingSize_);
    throw std::runtime_error("guard page: mprotect failed");
  }
  // The bytes themselves are read-only too: a parser has no business writing into its input.
  if (dataPages > 0 && mprotect(side == GuardSide::kAfter ? base : base + page, dataPages * page,
                                PROT_READ) != 0) {
    munmap(mapping_, mappingSize_);
    throw std::runtime_error("guard page: mprotect failed");
  }
}

GuardedBytes::~GuardedBytes() { munmap(mapping_, mappingSize_); }

}  // namespace testsupport
