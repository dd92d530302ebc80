// Reading each member type out of an icon family with GetIconFamilyData, uncompressed and in each
// coding real files use, against a memcpy of the member's bytes. The counter x_memcpy is the time
// of one read divided by the time of one memcpy of the answered bytes.
#include "bench/support/MemcpyBaseline.h"
#include "IconServices.h"
#include "testkit/IconFamilyBuilder.h"
#include "testkit/TestData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace icnstest;
using Clock = std::chrono::steady_clock;

// One read before the loop proves that the member can be read and gives the size that the memcpy
// baseline and the throughput are based on; a failure there skips the benchmark, so no counters
// are reported. The timed loop then repeats the same call into the same output handle.
void ReadMember(benchmark::State& state, OSType type, const Bytes& payload) {
  // Behind the small classic members, as the larger ones sit in real files.
  OwnedHandle family(Family({{kSmall1BitMask, Bytes(64, 1)},
                             {kSmall8BitData, Bytes(256, 2)},
                             {kSmall8BitMask, Bytes(256, 3)},
                             {kLarge1BitMask, Bytes(256, 4)},
                             {type, payload}}));
  OwnedHandle out;
  if (GetIconFamilyData(family.get(), type, out.get()) != noErr) {
    state.SkipWithError("the member does not read");
    return;
  }
  // The answered size can differ from the stored size when the payload is coded, so the baseline
  // uses this one and the payload's own size goes out separately as stored_bytes.
  const size_t answered = size_t(GetHandleSize(out.get()));
  // Measured before the clock starts, so that the baseline's own running time does not count
  // towards the reads.
  const double memcpyNs = bench::MemcpyNanoseconds(answered);
  const auto start = Clock::now();
  for (auto _ : state) {
    OSErr status = GetIconFamilyData(family.get(), type, out.get());
    benchmark::DoNotOptimize(status);
    benchmark::ClobberMemory();
  }
  const double readNs =
      std::chrono::duration<double, std::nano>(Clock::now() - start).count() / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answered));
  state.counters["x_memcpy"] = readNs / memcpyNs;
  state.counters["stored_bytes"] = double(payload.size());
}

struct Member {
  OSType type;
  int side;
  // Uncompressed bytes: side * side * bits / 8, so 16 * 16 * 4 / 8 = 128 for 4-bit data. The 1-bit
  // entries hold two bit planes, icon and mask: 2 * 16 * 16 / 8 = 64.
  size_t length;
  bool xrgb;   // 'is32' .. 'it32': run-length planes
  bool alpha;  // 'ic04' ..: 'ARGB' planes (16 and 32) and PNG
};

const Member kMembers[] = {
    {kSmall1BitMask, 16, 64, false, false},    {kSmall4BitData, 16, 128, false, false},
    {kSmall8BitData, 16, 256, false, false},   {kSmall8BitMask, 16, 256, false, false},
    {kSmall32BitData, 16, 1024, true, false},  {kLarge1BitMask, 32, 256, false, false},
    {kLarge4BitData, 32, 512, false, false},   {kLarge8BitData, 32, 1024, false, false},
    {kLarge8BitMask, 32, 1024, false, false},  {kLarge32BitData, 32, 4096, true, false},
    {kHuge1BitMask, 48, 576, false, false},    {kHuge4BitData, 48, 1152, false, false},
    {kHuge8BitData, 48, 2304, false, false},   {kHuge8BitMask, 48, 2304, false, false},
    {kHuge32BitData, 48, 9216, true, false},   {kThumbnail8BitMask, 128, 16384, false, false},
    {kThumbnail32BitData, 128, 65536, true, false},
    {kIcon16PixelARGBData, 16, 1024, false, true},   {kIcon32PixelARGBData, 32, 4096, false, true},
    {kIcon48PixelARGBData, 48, 9216, false, true},   {kIcon128PixelARGBData, 128, 65536, false, true},
    {kIcon256PixelARGBData, 256, 262144, false, true},
    {kIcon512PixelARGBData, 512, 1048576, false, true},
    {kIcon1024PixelARGBData, 1024, 4194304, false, true},
};

// The lambda keeps its own copy of the payload, because the benchmark runs after RegisterAll has
// returned and its buffers are gone. An empty payload registers nothing.
void Register(const std::string& name, OSType type, const Bytes& payload) {
  if (payload.empty()) return;
  benchmark::RegisterBenchmark(("read/" + TypeName(type) + "/" + name).c_str(),
                               [type, payload](benchmark::State& state) { ReadMember(state, type, payload); });
}

void RegisterAll() {
  for (const Member& m : kMembers) {
    Bytes raw(m.length);
    // The product wraps at 256, so the bytes run 0, 7, 14 and on, with 37 * 7 = 259 stored as 3;
    // as 7 is odd, all 256 values occur before the pattern repeats.
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 7);
    Register("uncompressed", m.type, raw);
    const Bytes image = TestImage(m.side, 7);
    if (m.xrgb) {
      Bytes planes = PackPlanes(image, 1);
      // The 128-pixel member carries four zero bytes ahead of its planes, which the smaller
      // run-length members do not have.
      if (m.type == kThumbnail32BitData) planes = Concat({0, 0, 0, 0}, planes);
      Register("runlength", m.type, planes);
    }
    if (m.alpha) {
      // Sides 16 and 32 get both codings; from 48 up only PNG is added to the uncompressed form.
      if (m.side <= 32) Register("argb", m.type, ArgbPayload(image));
      Register("png", m.type, EncodePng(image, m.side));
    }
  }
  // JPEG 2000 as a real file holds it.
  const std::string oddFile = testsupport::SharedDataFile("icns/odd_jp2_icnv_7zicon.icns");
  const Bytes odd = oddFile.empty() ? Bytes() : ReadFileBytes(oddFile);
  // The offsets below fit only this exact file, so its length is checked before any slicing; a
  // file that is absent or of another length ends in the message instead.
  if (odd.size() == 72410) {
    // Skips the element's 8-byte type and length header, leaving 11454 bytes; the element ends at
    // 30768 + 11462 = 42230, where the next one starts.
    Register("jpeg2000", kIcon256PixelARGBData, Bytes(odd.begin() + 30768 + 8, odd.begin() + 30768 + 11462));
    Register("jpeg2000", kIcon512PixelARGBData, Bytes(odd.begin() + 42230 + 8, odd.begin() + 42230 + 30168));
  } else {
    std::fprintf(stderr, "no real icon files: the JPEG 2000 reads are left out\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the run, which covers only benchmarks already registered.
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
