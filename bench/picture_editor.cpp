// The picture editor's pixel loop: read every pixel of a 1024 x 1024 picture and write it into
// another, on the desktop (bitmap contexts) and in a console application (libgd images). Each
// run reports its throughput and its time relative to one memcpy of the same 4 MiB. The member
// cases write a picture from an alpha member's bytes a pixel or a row at a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/support/MemcpyBaseline.h"
#include "host/EntryPoints.h"
#include "host/Host.h"
#include "plugin/picture/PictureEditor.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/PluginGlobals.h"

namespace {

constexpr int32_t kSide = 1024;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

using Clock = std::chrono::steady_clock;

void Rewind(PictureEditor& editor) {
  editor.row = 0;
  editor.cursor = editor.baseAddress;
}

void EditorCopy(benchmark::State& state, host::AppKind kind) {
  host::Config config;
  config.kind = kind;
  host::Host host(config);
  ResetHostBridgeForTests();
  gResolver = &HostResolveEntryPoint;
  rbversion_rbversion = 2015.0;
  IsDesktop = IsConsole = false;

  REALpicture from = REALNewPicture(kSide, kSide, 32);
  REALpicture to = REALNewPicture(kSide, kSide, 32);
  double editorNanoseconds = 0;
  {
    PictureReader reader;
    PictureWriter writer;
    if (!reader.GetPictureEditor(from, true, false) || !writer.GetPictureEditor(to, false, true)) {
      state.SkipWithError("the editors cannot be opened");
    } else {
      const auto start = Clock::now();
      for (auto _ : state) {
        Rewind(reader);
        Rewind(writer);
        for (int32_t y = 0; y < kSide; ++y) {
          for (int32_t x = 0; x < kSide; ++x) {
            uint8_t r, g, b;
            reader.ReadPixel(r, g, b);
            writer.WritePixel(r, g, b);
          }
          reader.NextRow();
          writer.NextRow();
        }
        benchmark::ClobberMemory();
      }
      editorNanoseconds = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    }
  }
  REALUnlockObject(from);
  REALUnlockObject(to);
  if (state.iterations() == 0) return;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  state.counters["ratio_to_memcpy"] =
      editorNanoseconds / double(state.iterations()) / bench::MemcpyNanoseconds(kBytes);
}

// Writing a new picture from the A, R, G, B bytes of an alpha member, colours only, as the
// icon family decodes one: one WritePixel a pixel, or one WriteRowFromARGB a row.
void WriteFromMember(benchmark::State& state, host::AppKind kind, bool byRow) {
  host::Config config;
  config.kind = kind;
  host::Host host(config);
  ResetHostBridgeForTests();
  gResolver = &HostResolveEntryPoint;
  rbversion_rbversion = 2015.0;
  IsDesktop = IsConsole = false;

  std::vector<unsigned char> member(kBytes);
  for (size_t i = 0; i < kBytes; ++i) member[i] = uint8_t(i * 7 + i / 4096);
  REALpicture to = REALNewPicture(kSide, kSide, 32);
  {
    PictureWriter writer;
    if (!writer.GetPictureEditor(to, false, true)) {
      state.SkipWithError("the editor cannot be opened");
    } else {
      for (auto _ : state) {
        Rewind(writer);
        const unsigned char* source = member.data();
        for (int32_t y = 0; y < kSide; ++y, source += size_t(kSide) * 4) {
          if (byRow) {
            writer.WriteRowFromARGB(source, kSide, false);
          } else {
            const unsigned char* pixel = source;
            for (int32_t x = 0; x < kSide; ++x, pixel += 4)
              writer.WritePixel(pixel[1], pixel[2], pixel[3]);
          }
          writer.NextRow();
        }
        benchmark::ClobberMemory();
      }
    }
  }
  REALUnlockObject(to);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

void BM_MemberByPixelDesktop(benchmark::State& state) {
  WriteFromMember(state, host::AppKind::Desktop, false);
}
void BM_MemberByRowDesktop(benchmark::State& state) {
  WriteFromMember(state, host::AppKind::Desktop, true);
}
void BM_MemberByPixelConsole(benchmark::State& state) {
  WriteFromMember(state, host::AppKind::Console, false);
}
void BM_MemberByRowConsole(benchmark::State& state) {
  WriteFromMember(state, host::AppKind::Console, true);
}

void BM_EditorDesktop(benchmark::State& state) { EditorCopy(state, host::AppKind::Desktop); }
void BM_EditorConsole(benchmark::State& state) { EditorCopy(state, host::AppKind::Console); }

void BM_Memcpy(benchmark::State& state) {
  std::vector<unsigned char> from(kBytes, 1), to(kBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorDesktop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorConsole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberByPixelDesktop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberByRowDesktop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberByPixelConsole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemberByRowConsole)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
