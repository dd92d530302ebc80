// Bytes placed against an unreadable page, so that reading one byte too far (or, with the guard
// in front, one byte too early) faults at once instead of passing unnoticed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

enum class GuardSide { kAfter, kBefore };

class GuardedBytes {
 public:
  GuardedBytes(const uint8_t* bytes, size_t size, GuardSide side = GuardSide::kAfter);
  explicit GuardedBytes(const std::vector<uint8_t>& bytes, GuardSide side = GuardSide::kAfter)
      : GuardedBytes(bytes.data(), bytes.size(), side) {}
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* mapping_ = nullptr;
  size_t mappingSize_ = 0;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace testsupport
