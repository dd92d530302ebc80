// Decoding and encoding each of the twenty accessor members through QuickDraw worlds, on the
// desktop. Each run reports its throughput over the bytes the member holds (both halves of a
// 1-bit member) and its time relative to one memcpy of those bytes ("ratio_to_memcpy").
// PngMember/*: the PNG members of a real icon file ('ic07' to 'ic10') read out of a family
// (decoded to ARGB) and stored into one (coded to PNG), in the platform stand-in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/MemcpyBaseline.h"
#include "testkit/IconFamilyBuilder.h"
#include "testkit/TestData.h"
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

// Callers read this straight after their loop, as an argument to Report, so the memcpy baseline
// that Report measures is not counted in the time.
double Nanoseconds(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// A family holding every member, its bytes a simple ramp.
Handle FullFamily() {
  Handle family = NewHandle(0);
  for (const IconMember& member : kAccessorMembers) {
    std::vector<char> bytes(size_t(member.dataLength));
    // Seven times the index, cut to one byte: index 36 gives 252 and index 37 gives 259, kept as
    // 3. The bytes depend on the index alone, so a member stored again for its second half gets
    // the same content.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    Handle data = nullptr;
    PtrToHand(bytes.data(), &data, Size(bytes.size()));
    // The family takes its own copy of the bytes, so the temporary handle is disposed of on each
    // pass.
    SetIconFamilyData(family, member.type, data);
    DisposeHandle(data);
  }
  // The caller owns this handle; main disposes of it once the last benchmark has run.
  return family;
}

void Report(benchmark::State& state, const IconMember& member, double totalNanoseconds) {
  const size_t bytes = size_t(member.dataLength);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  // With no iterations there is no time per call, and the division below would be by zero.
  // Otherwise 2,000,000 ns over 1,000 iterations is 2,000 ns a call, and against a memcpy of 500
  // ns the ratio is 4.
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
      // SkipWithError does not leave a range-based loop by itself, so each failure needs its own
      // break.
      break;
    }
    // Each call returns a picture that this loop must release, or every iteration would leave one
    // behind. The release is inside the timed loop and so is part of the figure.
    REALUnlockObject(picture);
  }
  Report(state, *member, Nanoseconds(start));
}

void Encode(benchmark::State& state, const IconMember* member, Handle family) {
  IconFamilyClassData data{false, family, true, 0, true};
  // Made once, before the clock starts, and never painted, so every iteration codes the same
  // picture.
  REALpicture picture = REALNewPicture(member->pixels, member->pixels, 32);
  const auto start = Clock::now();
  for (auto _ : state) {
    // The store goes into the family that all accessor runs share, not into a copy. In main a
    // member's Decode is registered ahead of its Encode.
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

// The payload of the first element of a type in an icon file's bytes, or nothing.
icnstest::Bytes ElementPayload(const icnstest::Bytes& file, const char* type) {
  // Big-endian, as icon files store lengths: bytes 00 00 01 08 give 264.
  auto be32 = [&](size_t at) {
    return (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) |
           (uint32_t(file[at + 2]) << 8) | file[at + 3];
  };
  // Elements start after the file's 8-byte header. Each has a 4-byte type and a 4-byte length that
  // counts these 8 bytes too: an element at 8 with length 264 has its payload from 16 to 272,
  // where the next element starts.
  for (size_t at = 8; at + 8 <= file.size();) {
    const uint32_t length = be32(at + 4);
    // A length below 8 could not cover its own header, and 0 would keep the loop in place; one
    // past the end of the file would read outside the buffer. The walk ends at either.
    if (length < 8 || length > file.size() - at) break;
    if (std::memcmp(&file[at], type, 4) == 0) {
      return icnstest::Bytes(file.begin() + long(at + 8), file.begin() + long(at + length));
    }
    at += length;
  }
  return {};
}

// A family holding one PNG member as a real file stores it.
using icnstest::OwnedHandle;

OwnedHandle PngFamily(const char* type, OSType* member, size_t* pngBytes) {
  const std::string path = testsupport::SharedDataFile("icns/modern_iconutil_squeak.icns");
  const icnstest::Bytes png =
      path.empty() ? icnstest::Bytes() : ElementPayload(icnstest::ReadFileBytes(path), type);
  *member = (OSType(uint8_t(type[0])) << 24) | (OSType(uint8_t(type[1])) << 16) |
            (OSType(uint8_t(type[2])) << 8) | uint8_t(type[3]);
  *pngBytes = png.size();
  // With no file or no such element the handle is empty and pngBytes is 0, which is what the
  // callers test before they use the family.
  return OwnedHandle(png.empty() ? icnstest::Bytes() : icnstest::Family({{*member, png}}));
}

void PngMemberDecode(benchmark::State& state, const char* type) {
  OSType member = 0;
  size_t pngBytes = 0;
  OwnedHandle family = PngFamily(type, &member, &pngBytes);
  if (pngBytes == 0) {
    state.SkipWithError("no real icon file with this member (ICON_SHARED_DATA_DIR)");
    return;
  }
  // One handle takes the result of every iteration, so it holds a single decoded member when the
  // throughput is worked out.
  OwnedHandle out;
  for (auto _ : state) {
    if (GetIconFamilyData(family.get(), member, out.get()) != noErr) {
      state.SkipWithError("the member does not read");
      break;
    }
  }
  // Throughput counts the decoded pixels, not the smaller or larger PNG, whose size is reported
  // apart.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GetHandleSize(out.get())));
  state.counters["png_bytes"] = double(pngBytes);
}

void PngMemberEncode(benchmark::State& state, const char* type) {
  OSType member = 0;
  size_t pngBytes = 0;
  OwnedHandle family = PngFamily(type, &member, &pngBytes);
  OwnedHandle pixels;
  // The decoding that supplies the pixels happens here, once, outside the timed loop.
  if (pngBytes == 0 || GetIconFamilyData(family.get(), member, pixels.get()) != noErr) {
    state.SkipWithError("no real icon file with this member (ICON_SHARED_DATA_DIR)");
    return;
  }
  // The first iteration adds the member and later ones replace it, so the family ends with one
  // element. The size worked out below relies on that.
  OwnedHandle target;
  for (auto _ : state) {
    if (SetIconFamilyData(target.get(), member, pixels.get()) != noErr) {
      state.SkipWithError("the member was not stored");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GetHandleSize(pixels.get())));
  // The family's header, one element header and the coded member.
  state.counters["png_bytes"] = double(GetHandleSize(target.get())) - 16;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Declared before everything that uses it, so it outlives all the runs and the disposal of the
  // family.
  host::Host host{host::Config()};
  ResetHostBridgeForTests();
  // The plug-in's functions are called directly here, not through a loaded plug-in, so the bridge
  // gets its resolver and version by hand before any run needs them.
  gResolver = &HostResolveEntryPoint;
  rbversion_rbversion = 2015.0;
  Handle family = FullFamily();
  // By reference, because the address of member is kept until the benchmarks run: it must point
  // into the catalogue, not at a loop copy.
  for (const IconMember& member : kAccessorMembers) {
    benchmark::RegisterBenchmark((std::string("Decode/") + member.scriptName).c_str(), Decode,
                                 &member, family);
    benchmark::RegisterBenchmark((std::string("Encode/") + member.scriptName).c_str(), Encode,
                                 &member, family);
  }
  for (const char* type : {"ic07", "ic08", "ic09", "ic10"}) {
    benchmark::RegisterBenchmark((std::string("PngMember/Decode/") + type).c_str(),
                                 PngMemberDecode, type);
    benchmark::RegisterBenchmark((std::string("PngMember/Encode/") + type).c_str(),
                                 PngMemberEncode, type);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Only now, since every Decode and Encode run was registered with this same handle.
  DisposeHandle(family);
  return 0;
}
