// DrawPicture reducing and enlarging a checkerboard, on the desktop (Core Graphics over pixman)
// and in a console application (libgd): whole and non-whole reductions, as icons are drawn at
// sizes their members do not have, and one enlargement. Each run reports source pixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "host/EntryPoints.h"
#include "host/Host.h"
#include "host/pictures/Graphics.h"
#include "host/pictures/Picture.h"

namespace {

void Release(host::Picture* p) {
  reinterpret_cast<void (*)(void*)>(HostResolveEntryPoint("REALUnlockObject"))(p->handle());
}

// Arguments: source side, destination side.
void Draw(benchmark::State& state, host::AppKind kind, bool alpha = true) {
  host::Config config;
  config.kind = kind;
  host::Host host(config);
  const int32_t from = int32_t(state.range(0)), to = int32_t(state.range(1));
  host::Picture* source = host::Picture::Create(from, from, alpha);
  host::Picture* target = host::Picture::Create(to, to, alpha);
  if (source == nullptr || target == nullptr) {
    state.SkipWithError("the pictures cannot be made");
  } else {
    for (int32_t y = 0; y < from; ++y)
      for (int32_t x = 0; x < from; ++x) {
        const uint8_t v = ((x + y) % 2) ? 255 : 0;
        source->SetPixel(x, y, host::Rgba{v, v, v, 255});
      }
    for (auto _ : state) {
      host::DrawPicture(target, source, 0, 0, to, to, 0, 0, from, from);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * from * from);
  }
  if (source != nullptr) Release(source);
  if (target != nullptr) Release(target);
}

void BM_DrawDesktop(benchmark::State& state) { Draw(state, host::AppKind::Desktop); }
void BM_DrawConsole(benchmark::State& state) { Draw(state, host::AppKind::Console); }
// Pictures without alpha, as an icon's mask is drawn into the picture's own: at the same size
// and reduced.
void BM_DrawOpaqueDesktop(benchmark::State& state) { Draw(state, host::AppKind::Desktop, false); }
void BM_DrawOpaqueConsole(benchmark::State& state) { Draw(state, host::AppKind::Console, false); }

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({32, 16})->Args({32, 20})->Args({128, 48})->Args({512, 256})->Args({1024, 20})
      ->Args({32, 128})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DrawDesktop)->Apply(Sizes);
BENCHMARK(BM_DrawConsole)->Apply(Sizes);
void OpaqueSizes(benchmark::internal::Benchmark* b) {
  b->Args({1024, 1024})->Args({512, 256})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DrawOpaqueDesktop)->Apply(OpaqueSizes);
BENCHMARK(BM_DrawOpaqueConsole)->Apply(OpaqueSizes);

}  // namespace

BENCHMARK_MAIN();
