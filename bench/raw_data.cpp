// Data and DataMemory of a 1 MB family, read and assigned through the host stand-in as a script
// does, against a memcpy of the same bytes. The counter ratio_to_memcpy is the time of one read
// or assignment divided by the time of one memcpy of the family's bytes (goal: within 3).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <string>

#include "bench/support/MemcpyBaseline.h"
#include "host/Host.h"
#include "testkit/FamilyBuilding.h"

namespace {

using Clock = std::chrono::steady_clock;
using host::Value;

constexpr size_t kFamilyBytes = 1 << 20;

// A desktop host of the given version with the plug-in loaded.
struct Session {
  host::Host host;
  bool loaded;
  explicit Session(double version) : host(Config(version)), loaded(host.Load(ICON_PLUGIN_PATH).ok) {}
  static host::Config Config(double version) {
    host::Config config;
    config.version = version;
    return config;
  }
};

// One element filling the megabyte; its bytes take every value (all of them below 0x80 when
// asked, which makes the string builder look at every byte).
std::string FamilyBytes(bool ascii) {
  std::string bytes(kFamilyBytes, '\0');
  for (size_t i = 16; i < bytes.size(); ++i) {
    unsigned char value = static_cast<unsigned char>(i * 31 + 7);
    bytes[i] = char(ascii ? value & 0x7F : value);
  }
  auto put = [&](size_t at, uint32_t word) {
    for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = char(word >> (24 - 8 * k));
  };
  bytes.replace(0, 4, "icns");
  put(4, uint32_t(kFamilyBytes));
  bytes.replace(8, 4, "ic10");
  put(12, uint32_t(kFamilyBytes - 8));
  return bytes;
}

void Report(benchmark::State& state, double nanoseconds) {
  if (state.iterations() == 0) return;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFamilyBytes));
  state.counters["ratio_to_memcpy"] =
      nanoseconds / double(state.iterations()) / bench::MemcpyNanoseconds(kFamilyBytes);
}

enum class Way { ReadData, ReadDataMemory, AssignData, AssignDataMemory };

void BM_RawData(benchmark::State& state, Way way, double version, bool ascii) {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  Session session(version);
  if (!session.loaded) {
    state.SkipWithError("plug-in not loaded");
    return;
  }
  {
    Value family = testsupport::NewFamily(session.host);
    const std::string bytes = FamilyBytes(ascii);
    Value asString = Value::String(bytes, host::kEncodingRaw);
    Value asMemory = session.host.NewMemoryBlock(bytes);
    session.host.Assign(family, "Data", asString);
    if (session.host.Call(family, "Data").value.bytes() != bytes) {
      state.SkipWithError("the family does not read back");
      return;
    }
    double nanoseconds = 0;
    for (auto _ : state) {
      const auto start = Clock::now();
      host::CallResult result;
      switch (way) {
        case Way::ReadData: result = session.host.Call(family, "Data"); break;
        case Way::ReadDataMemory: result = session.host.Call(family, "DataMemory"); break;
        case Way::AssignData: result = session.host.Assign(family, "Data", asString); break;
        case Way::AssignDataMemory: result = session.host.Assign(family, "DataMemory", asMemory); break;
      }
      benchmark::DoNotOptimize(result);
      nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
      if (!result.ok || result.exception) {
        state.SkipWithError("the call failed");
        break;
      }
      state.PauseTiming();
      result = host::CallResult();  // the result goes outside the timing
      state.ResumeTiming();
    }
    Report(state, nanoseconds);
  }
}

void BM_Memcpy(benchmark::State& state) {
  std::string from = FamilyBytes(false), to(kFamilyBytes, '\0');
  for (auto _ : state) {
    std::memcpy(&to[0], from.data(), kFamilyBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFamilyBytes));
}

BENCHMARK(BM_Memcpy);
BENCHMARK_CAPTURE(BM_RawData, ReadData, Way::ReadData, 2015.0, false);
BENCHMARK_CAPTURE(BM_RawData, ReadData_ascii, Way::ReadData, 2015.0, true);
BENCHMARK_CAPTURE(BM_RawData, ReadDataMemory, Way::ReadDataMemory, 2015.0, false);
BENCHMARK_CAPTURE(BM_RawData, AssignData, Way::AssignData, 2015.0, false);
BENCHMARK_CAPTURE(BM_RawData, AssignData_older_host, Way::AssignData, 2011.04, false);
BENCHMARK_CAPTURE(BM_RawData, AssignDataMemory, Way::AssignDataMemory, 2015.0, false);

}  // namespace

BENCHMARK_MAIN();
