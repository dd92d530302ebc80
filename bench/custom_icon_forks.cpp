// Replacing a file's custom icon family in its sidecar fork through the Resource Manager (open,
// remove the old 'icns' -16455, add the new, close: the atomic rewrite with its syncs), and
// reading the Finder information and the fork back, for families of 16 KiB to 1 MiB. The counter
// x_memcpy is one call's time over one memcpy of the family's bytes.
#include "bench/support/MemcpyBaseline.h"
#include "CustomIcons.h"
#include "FileForks.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr ResType kIcns = FourCC("icns");

// A file in a fresh temporary folder, removed with it at the end.
class ScratchFile {
 public:
  ScratchFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "iconbench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) folder_ = pattern;
    std::ofstream(folder_ + "/file.txt") << "data";
    platform::FSSpecFromPath((folder_ + "/file.txt").c_str(), &spec_);
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const FSSpec& spec() const { return spec_; }
  std::string path() const { return folder_ + "/file.txt"; }

 private:
  std::string folder_;
  FSSpec spec_{};
};

bool ReplaceIcon(const FSSpec& spec, Size bytes) {
  FSpCreateResFile(&spec, 0, 0, 0);
  const ResFileRefNum file = FSpOpenResFile(&spec, fsRdWrPerm);
  if (file <= 0) return false;
  if (Handle old = Get1Resource(kIcns, kCustomIconResource)) {
    RemoveResource(old);
    DisposeHandle(old);
  }
  Handle family = NewHandleClear(bytes);
  AddResource(family, kIcns, kCustomIconResource, nullptr);
  CloseResFile(file);
  return ResError() == noErr;
}

void BM_ReplaceCustomIconFamily(benchmark::State& state) {
  ScratchFile file;
  const Size bytes = Size(state.range(0));
  if (!ReplaceIcon(file.spec(), bytes)) {
    state.SkipWithError("the fork cannot be written");
    return;
  }
  const auto start = Clock::now();
  for (auto _ : state)
    if (!ReplaceIcon(file.spec(), bytes)) state.SkipWithError("a replacement failed");
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                    double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["x_memcpy"] = ns / bench::MemcpyNanoseconds(size_t(bytes));
}
BENCHMARK(BM_ReplaceCustomIconFamily)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);

void BM_ReadCustomIconFamily(benchmark::State& state) {
  ScratchFile file;
  const Size bytes = Size(state.range(0));
  FInfo info{};
  if (!ReplaceIcon(file.spec(), bytes) || FSpGetFInfo(&file.spec(), &info) != noErr) {
    state.SkipWithError("the fork cannot be written");
    return;
  }
  info.fdFlags |= kHasCustomIcon;
  FSpSetFInfo(&file.spec(), &info);
  const std::string path = file.path();
  const auto start = Clock::now();
  for (auto _ : state) {
    IconFamilyHandle family = nullptr;
    if (platform::CopyCustomIconFamily(path.c_str(), &family) != noErr) {
      state.SkipWithError("the family does not read back");
      break;
    }
    DisposeHandle(family);
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                    double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["x_memcpy"] = ns / bench::MemcpyNanoseconds(size_t(bytes));
}
BENCHMARK(BM_ReadCustomIconFamily)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
