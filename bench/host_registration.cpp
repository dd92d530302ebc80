// What every run pays in the host stand-in around the job: a host starting and ending, the
// plug-in's registration decoded (REALPluginMain of the linked-in plug-in against a fresh host,
// so no loader work is measured), the declarations alone parsed, and the whole load from the
// plug-in file. The counter ratio_to_memcpy is the time of one round divided by one memcpy of
// the declaration text the registration hands over.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/support/MemcpyBaseline.h"
#include "host/Host.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/KeptAllocations.h"
#include "plugin/registration/DefinitionTables.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every method declaration a desktop host of the default version receives, in order.
std::vector<std::string> RegisteredDeclarations() {
  std::vector<std::string> declarations;
  host::Host host{host::Config()};
  if (!host.Load(ICON_PLUGIN_PATH).ok) return declarations;
  const host::Registration& registration = host.registration();
  auto add = [&](const std::vector<host::MethodInfo>& methods) {
    for (const host::MethodInfo& method : methods) declarations.push_back(method.declaration);
  };
  for (const host::ClassInfo& info : registration.classes) {
    add(info.methods);
    add(info.sharedMethods);
  }
  for (const host::ClassInfo& info : registration.extensions) add(info.methods);
  for (const host::ModuleInfo& module : registration.modules) add(module.methods);
  for (const host::MethodInfo& method : registration.globals) declarations.push_back(method.declaration);
  return declarations;
}

size_t TextBytes(const std::vector<std::string>& texts) {
  size_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  return bytes;
}

void Report(benchmark::State& state, double nanoseconds, size_t bytes) {
  if (state.iterations() == 0 || bytes == 0) return;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["ratio_to_memcpy"] =
      nanoseconds / double(state.iterations()) / bench::MemcpyNanoseconds(bytes);
}

void BM_HostStartAndEnd(benchmark::State& state) {
  for (auto _ : state) {
    host::Host host{host::Config()};
    benchmark::DoNotOptimize(&host);
  }
}
BENCHMARK(BM_HostStartAndEnd);

// A host started, the linked-in plug-in registering everything with it, the host ended.
void BM_RegisterLinkedPlugin(benchmark::State& state) {
  const size_t bytes = TextBytes(RegisteredDeclarations());
  double nanoseconds = 0;
  for (auto _ : state) {
    RestoreDefinitionTablesForTests();
    ResetHostBridgeForTests();
    const auto start = Clock::now();
    {
      host::Host host{host::Config()};
      host::LoadResult started = host.Start(&REALPluginMain);
      if (!started.ok) {
        state.SkipWithError(started.error.c_str());
        break;
      }
      benchmark::DoNotOptimize(host.registration().classes.size());
    }
    nanoseconds += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    ReleaseKeptAllocations();
  }
  RestoreDefinitionTablesForTests();
  ResetHostBridgeForTests();
  Report(state, nanoseconds, bytes);
}
BENCHMARK(BM_RegisterLinkedPlugin);

// Every declaration of the registration parsed once.
void BM_ParseDeclarations(benchmark::State& state) {
  const std::vector<std::string> declarations = RegisteredDeclarations();
  if (declarations.empty()) {
    state.SkipWithError("plug-in not loaded");
    return;
  }
  const auto start = Clock::now();
  for (auto _ : state) {
    for (const std::string& text : declarations) {
      host::Declaration parsed;
      std::string error;
      if (!host::ParseDeclaration(text, &parsed, &error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      benchmark::DoNotOptimize(parsed.params.data());
    }
  }
  Report(state, std::chrono::duration<double, std::nano>(Clock::now() - start).count(),
         TextBytes(declarations));
  state.counters["declarations"] = double(declarations.size());
}
BENCHMARK(BM_ParseDeclarations);

// The whole load from the plug-in file, loader included: what iconqox does before its job.
void BM_LoadPluginFile(benchmark::State& state) {
  for (auto _ : state) {
    host::Host host{host::Config()};
    host::LoadResult loaded = host.Load(ICON_PLUGIN_PATH);
    if (!loaded.ok) {
      state.SkipWithError(loaded.error.c_str());
      break;
    }
  }
}
BENCHMARK(BM_LoadPluginFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
