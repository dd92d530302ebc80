// Icon(width) on a family holding every member, and SetIconImage at 1024 x 1024, called through
// the host stand-in as a script calls them. The counter ratio_to_memcpy is the time of one call
// divided by the time of one memcpy of the bytes the call produces: for Icon the picture and its
// mask (2 x 4 x width x width bytes), for SetIconImage the member (4 x 1024 x 1024 bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/support/MemcpyBaseline.h"
#include "IconServices.h"
#include "host/Host.h"
#include "plugin/iconfamily/MemberCatalogue.h"
#include "testkit/FamilyBuilding.h"

namespace {

using Clock = std::chrono::steady_clock;
using host::Value;

// A desktop host with the plug-in loaded; values made in it must go before it does.
struct Session {
  host::Host host;
  bool loaded;
  Session() : host(host::Config()), loaded(host.Load(ICON_PLUGIN_PATH).ok) {}
};

// Every member of the catalogue, the older ones and the alpha ones, each with bytes of its own.
// False when one could not be stored: the family would not be the one measured.
bool EveryMemberFamily(host::Host& host, Value* family) {
  *family = testsupport::NewFamily(host);
  Handle handle = testsupport::FamilyHandle(host, *family);
  for (const IconMember& member : kAccessorMembers) {
    if (member.part == kSecondHalf) continue;  // the 1-bit members are put once, whole
    if (testsupport::PutMember(handle, member.type,
                               testsupport::Filled(size_t(member.dataLength), 0x5A)) != noErr) {
      return false;
    }
  }
  for (const IconMember& member : kAlphaMembers) {
    const testsupport::MemberBytes pixels =
        testsupport::UniformPixels32(member.pixels, 0xC0, 30, 60, 90);
    if (testsupport::PutMember(handle, member.type, pixels) != noErr) return false;
  }
  return true;
}

// The loaded plug-in and a family holding every member, or false with the benchmark skipped.
bool Prepare(benchmark::State& state, Session& session, Value* family) {
  if (!session.loaded) {
    state.SkipWithError("plug-in not loaded");
    return false;
  }
  if (!EveryMemberFamily(session.host, family)) {
    state.SkipWithError("a member was not stored");
    return false;
  }
  return true;
}

// Throughput and the time of one call against one memcpy of the bytes it produced.
void Report(benchmark::State& state, double nanoseconds, size_t produced) {
  if (state.iterations() == 0) return;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(produced));
  state.counters["ratio_to_memcpy"] =
      nanoseconds / double(state.iterations()) / bench::MemcpyNanoseconds(produced);
}

void BM_Icon(benchmark::State& state) {
  const int32_t width = int32_t(state.range(0));
  Session session;
  {
    Value family;
    if (!Prepare(state, session, &family)) return;
    const auto start = Clock::now();
    for (auto _ : state) {
      host::CallResult icon = session.host.Call(family, "Icon", {host::Int(width)});
      if (icon.value.isNil()) {
        state.SkipWithError("Icon gave nil");
        break;
      }
      benchmark::DoNotOptimize(icon.value.object());
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    Report(state, ns, 2 * 4 * size_t(width) * size_t(width));
  }
}

void BM_SetIconImage1024(benchmark::State& state) {
  constexpr int32_t kSide = 1024;
  Session session;
  {
    Value family;
    if (!Prepare(state, session, &family)) return;
    const auto paint = [](int32_t x, int32_t y) {
      return host::Rgba{uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
    };
    Value pic = testsupport::PaintedPicture(kSide, kSide, paint);
    Value mask = testsupport::PaintedPicture(kSide, kSide, paint);
    const auto start = Clock::now();
    for (auto _ : state) {
      host::CallResult set = session.host.Call(family, "SetIconImage", {pic, mask});
      if (!set.value.boolean()) {
        state.SkipWithError("SetIconImage failed");
        break;
      }
    }
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    Report(state, ns, 4 * size_t(kSide) * size_t(kSide));
  }
}

BENCHMARK(BM_Icon)->Arg(16)->Arg(20)->Arg(32)->Arg(128)->Arg(512)->Arg(1024)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetIconImage1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
