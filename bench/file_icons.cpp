// folderitem.IconQOX(width) of a file with a custom icon, through AppKit as the plug-in asks
// it, against IconImage(width) of an IconFamilyQOX holding the same family: the member drawn
// into a picture and mask by the AppKit stand-in versus the member decoded by the family
// machinery. The counter ratio_to_family is the time of one IconQOX call divided by the time
// of one IconImage call on the same member (timed just before, in the same process). The goal
// is a ratio of at most 2.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "IconReferences.h"
#include "IconServices.h"
#include "host/Host.h"
#include "testkit/FamilyBuilding.h"

namespace {

using Clock = std::chrono::steady_clock;
using host::Value;

// 16 pixels as a 24-bit member and mask (IconImage reads no alpha member at 16), 128 and 512
// as alpha members: at each width both paths draw on the same member.
bool FillFamily(host::Host& host, const Value& family) {
  Handle handle = testsupport::FamilyHandle(host, family);
  return testsupport::PutMember(handle, kSmall32BitData,
                                testsupport::UniformPixels32(16, 0, 30, 60, 90)) == noErr &&
         testsupport::PutMember(handle, kSmall8BitMask, testsupport::Filled(256, 0xC0)) == noErr &&
         testsupport::PutMember(handle, kIcon128PixelARGBData,
                                testsupport::UniformPixels32(128, 0xC0, 30, 60, 90)) == noErr &&
         testsupport::PutMember(handle, kIcon512PixelARGBData,
                                testsupport::UniformPixels32(512, 0xC0, 30, 60, 90)) == noErr;
}

// A desktop host with the plug-in loaded, a scratch file whose custom icon is the family, and
// the family itself; values made in the host go before it does.
struct Session {
  host::Host host{host::Config()};
  std::string folder, file;
  bool ready = false;
  Session() {
    // The system icons are made on first use and kept: made before anything is timed.
    IconRef system = nullptr;
    if (GetIconRef(0, 0, kGenericFolderIcon, &system) == noErr) ReleaseIconRef(system);
    char pattern[] = "/tmp/bench-file-icons-XXXXXX";
    if (mkdtemp(pattern) == nullptr || !host.Load(ICON_PLUGIN_PATH).ok) return;
    folder = pattern;
    file = folder + "/document";
    std::ofstream(file) << "x";
    Value family = testsupport::NewFamily(host);
    if (family.isNil() || !FillFamily(host, family)) return;
    Value item = host.NewFolderItem(file);
    host::CallResult set = host.Call(item, "AddCustomIconQOX", {family, Value::Boolean(true)});
    ready = set.ok && set.value.integer() == 0;
  }
  ~Session() {
    if (folder.empty()) return;
    unlink(file.c_str());
    unlink((folder + "/._document").c_str());
    rmdir(folder.c_str());
  }
};

// Nanoseconds of one IconImage(width) call on the same family: one call untimed (the first
// loads QuickDraw), then calls for at least 50 ms.
double FamilyNanoseconds(host::Host& host, const Value& family, int32_t width) {
  auto call = [&]() {
    host::CallResult image = host.Call(family, "IconImage", {host::Int(width)});
    benchmark::DoNotOptimize(image.value.object());
    return !image.value.isNil();
  };
  if (!call()) return 0;
  long calls = 0;
  const auto start = Clock::now();
  double elapsed = 0;
  do {
    if (!call()) return 0;
    ++calls;
    elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  } while (elapsed < 50e6);
  return elapsed / double(calls);
}

void BM_FileIconQOX(benchmark::State& state) {
  const int32_t width = int32_t(state.range(0));
  Session session;
  if (!session.ready) {
    state.SkipWithError("no file with a custom icon could be made");
    return;
  }
  {
    Value family = testsupport::NewFamily(session.host);
    if (family.isNil() || !FillFamily(session.host, family)) {
      state.SkipWithError("the family was not made");
      return;
    }
    const double familyNs = FamilyNanoseconds(session.host, family, width);
    if (familyNs <= 0) {
      state.SkipWithError("IconImage gave nil");
      return;
    }
    Value item = session.host.NewFolderItem(session.file);
    const auto start = Clock::now();
    for (auto _ : state) {
      host::CallResult icon = session.host.Call(item, "IconQOX", {host::Int(width)});
      if (icon.value.isNil()) {
        state.SkipWithError("IconQOX gave nil");
        break;
      }
      benchmark::DoNotOptimize(icon.value.object());
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    if (state.iterations() > 0) {
      state.SetBytesProcessed(int64_t(state.iterations()) * 2 * 4 * width * width);
      state.counters["ratio_to_family"] = ns / double(state.iterations()) / familyNs;
    }
  }
}

void BM_FamilyIconImage(benchmark::State& state) {
  const int32_t width = int32_t(state.range(0));
  Session session;
  {
    Value family = testsupport::NewFamily(session.host);
    if (!session.ready || family.isNil() || !FillFamily(session.host, family)) {
      state.SkipWithError("the family was not made");
      return;
    }
    for (auto _ : state) {
      host::CallResult image = session.host.Call(family, "IconImage", {host::Int(width)});
      if (image.value.isNil()) {
        state.SkipWithError("IconImage gave nil");
        break;
      }
      benchmark::DoNotOptimize(image.value.object());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 4 * width * width);
  }
}

BENCHMARK(BM_FileIconQOX)->Arg(16)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FamilyIconImage)->Arg(16)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
