// The yardstick every benchmark here reports against: one memcpy of the bytes an operation
// produces or consumes, cache-warm, as the counter ratio_to_memcpy = time of one call / time
// of one such copy.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace bench {

// Nanoseconds of one memcpy of `bytes`: the average over 20 ms of back-to-back copies, which is
// steadier than timing single copies against the clock's resolution. Measured once per size.
inline double MemcpyNanoseconds(size_t bytes) {
  static std::map<size_t, double> measured;
  auto known = measured.find(bytes);
  if (known != measured.end()) return known->second;
  using Clock = std::chrono::steady_clock;
  std::vector<unsigned char> from(bytes, 1), to(bytes);
  long rounds = 0;
  const auto start = Clock::now();
  auto now = start;
  do {
    for (int i = 0; i < 16; ++i) {
      std::memcpy(to.data(), from.data(), bytes);
      benchmark::ClobberMemory();
    }
    rounds += 16;
    now = Clock::now();
  } while (now - start < std::chrono::milliseconds(20));
  const double nanoseconds =
      std::chrono::duration<double, std::nano>(now - start).count() / double(rounds);
  measured.emplace(bytes, nanoseconds);
  return nanoseconds;
}

}  // namespace bench
