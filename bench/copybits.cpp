// CopyBits at icon size (128 x 128, 1:1): 8-bit indices to 24 bits, and 32 bits to the 8-bit
// system table, plain and dithered. Each run reports its time relative to one memcpy of the
// direct-colour world's pixels (48 KiB at 24 bits, 64 KiB at 32).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/support/MemcpyBaseline.h"
#include "testkit/QuickDrawLibrary.h"

namespace {

using testsupport::QuickDraw;
using testsupport::ScopedWorld;
using Clock = std::chrono::steady_clock;

constexpr short kSide = 128;

// Indices that walk the whole table; colours that sweep red and green against a blue ramp.
void Fill(const ScopedWorld& world, short depth) {
  for (int y = 0; y < kSide; ++y) {
    UInt8* row = world.row(y);
    for (int x = 0; x < kSide; ++x) {
      if (depth == 8) {
        row[x] = UInt8(x * 2 + y * 3);
      } else {
        UInt8* p = row + 4 * x;
        p[0] = 0, p[1] = UInt8(x * 2), p[2] = UInt8(y * 2), p[3] = UInt8((x + y) & 0xFF);
      }
    }
  }
}

void Copy(benchmark::State& state, short fromDepth, short toDepth, short mode) {
  const Rect bounds{0, 0, kSide, kSide};
  CTabHandle table = QuickDraw().GetCTable(72);
  ScopedWorld from(fromDepth, bounds, fromDepth == 8 ? table : nullptr);
  ScopedWorld to(toDepth, bounds, toDepth == 8 ? table : nullptr);
  QuickDraw().DisposeCTable(table);
  if (from.status() != noErr || to.status() != noErr) {
    state.SkipWithError("no world");
    return;
  }
  Fill(from, fromDepth);
  const auto start = Clock::now();
  for (auto _ : state) {
    QuickDraw().CopyBits(from.bits(), to.bits(), &bounds, &bounds, mode, nullptr);
    benchmark::ClobberMemory();
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  const size_t directBytes = size_t(kSide) * kSide * (std::max(fromDepth, toDepth) / 8);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(directBytes));
  state.counters["ratio_to_memcpy"] = ns / double(state.iterations()) / bench::MemcpyNanoseconds(directBytes);
}

void BM_CopyBits8To24(benchmark::State& s) { Copy(s, 8, 24, srcCopy); }
void BM_CopyBits8To24Dither(benchmark::State& s) { Copy(s, 8, 24, ditherCopy); }
void BM_CopyBits32To8(benchmark::State& s) { Copy(s, 32, 8, srcCopy); }
void BM_CopyBits32To8Dither(benchmark::State& s) { Copy(s, 32, 8, ditherCopy); }

BENCHMARK(BM_CopyBits8To24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBits8To24Dither)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBits32To8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBits32To8Dither)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
