// Decoding and encoding each of the twenty accessor members through QuickDraw worlds, on the
// desktop. Each run reports its throughput over the bytes the member holds (both halves of a
// 1-bit member) and its time relative to one memcpy of those bytes ("ratio_to_memcpy").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/MemcpyBaseline.h"
#include "IconServices.h"
#include "MemoryManager.h"
#include "host/EntryPoints.h"
#include "host/Host.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/MemberCatalogue.h"
#include "plugin/iconfamily/MemberDecoding.h"
#include "plugin/iconfamily/MemberEncoding.h"
#include "plugin/picture/PictureEditor.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/PluginGlobals.h"

namespace {

using Clock = std::chrono::steady_clock;

double Nanoseconds(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// A family holding every member, its bytes a simple ramp.
Handle FullFamily() {
  Handle family = NewHandle(0);
  for (const IconMember& member : kAccessorMembers) {
    std::vector<char> bytes(size_t(member.dataLength));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    Handle data = nullptr;
    PtrToHand(bytes.data(), &data, Size(bytes.size()));
    SetIconFamilyData(family, member.type, data);
    DisposeHandle(data);
  }
  return family;
}

void Report(benchmark::State& state, const IconMember& member, double totalNanoseconds) {
  const size_t bytes = size_t(member.dataLength);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  if (state.iterations() > 0) {
    state.counters["ratio_to_memcpy"] =
        totalNanoseconds / double(state.iterations()) / bench::MemcpyNanoseconds(bytes);
  }
}

void Decode(benchmark::State& state, const IconMember* member, Handle family) {
  IconFamilyClassData data{false, family, true, 0, true};
  const auto start = Clock::now();
  for (auto _ : state) {
    REALpicture picture = DecodeCatalogueMember(&data, *member);
    if (picture == nullptr) {
      state.SkipWithError("the member did not decode");
      break;
    }
    REALUnlockObject(picture);
  }
  Report(state, *member, Nanoseconds(start));
}

void Encode(benchmark::State& state, const IconMember* member, Handle family) {
  IconFamilyClassData data{false, family, true, 0, true};
  REALpicture picture = REALNewPicture(member->pixels, member->pixels, 32);
  const auto start = Clock::now();
  for (auto _ : state) {
    SetIconBild(&data, picture, member->type, member->pixels, member->rowBytes, member->depth,
                CatalogueColorTable(*member), member->part == kSecondHalf);
    if (data.LastError != 0) {
      state.SkipWithError("the member was not stored");
      break;
    }
  }
  Report(state, *member, Nanoseconds(start));
  REALUnlockObject(picture);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  host::Host host{host::Config()};
  ResetHostBridgeForTests();
  gResolver = &HostResolveEntryPoint;
  rbversion_rbversion = 2015.0;
  Handle family = FullFamily();
  for (const IconMember& member : kAccessorMembers) {
    benchmark::RegisterBenchmark((std::string("Decode/") + member.scriptName).c_str(), Decode,
                                 &member, family);
    benchmark::RegisterBenchmark((std::string("Encode/") + member.scriptName).c_str(), Encode,
                                 &member, family);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DisposeHandle(family);
  return 0;
}
