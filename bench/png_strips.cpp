// The PNG writer on real pixels, in one stream and in 1 to 4 strips: the centre of the largest
// real file's 1024-pixel member cut to a side of 128 to 1024. PngStrips/SIDE/0 is what the
// writer chooses by default on this machine; 1 is one libdeflate stream, 2 to 4 zlib strips on
// that many threads. png_bytes: the file's size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/png/PngCodec.h"
#include "testkit/IconFamilyBuilder.h"
#include "testkit/TestData.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The 'ic10' member's PNG, or nothing without the shared data.
Bytes MemberPng() {
  const std::string path = testsupport::SharedDataFile("icns/modern_iconutil_squeak.icns");
  const Bytes file = path.empty() ? Bytes() : icnstest::ReadFileBytes(path);
  auto be32 = [&](size_t at) {
    return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
  };
  for (size_t at = 8; at + 8 <= file.size();) {
    const uint32_t length = be32(at + 4);
    if (length < 8 || length > file.size() - at) break;
    if (std::memcmp(&file[at], "ic10", 4) == 0) return Bytes(file.begin() + long(at + 8), file.begin() + long(at + length));
    at += length;
  }
  return {};
}

struct Picture {
  uint32_t side = 0;
  Bytes rgba;  // side x side pixels
};

void PictureRow(void* context, uint32_t y, uint8_t* row) {
  const auto* p = static_cast<const Picture*>(context);
  std::memcpy(row, &p->rgba[size_t(y) * p->side * 4], size_t(p->side) * 4);
}

// The centre side x side pixels of the member.
bool CentreOf(uint32_t side, Picture* picture) {
  const Bytes png = MemberPng();
  pngcodec::FastPng parsed;
  if (png.empty() || !pngcodec::ParseFastPng(png.data(), png.size(), &parsed) || parsed.width < side ||
      parsed.height < side) {
    return false;
  }
  Bytes whole(size_t(parsed.width) * parsed.height * 4);
  if (!pngcodec::DecodeFastPng(parsed, pngcodec::PixelOrder::kRgba, whole.data(), size_t(parsed.width) * 4)) {
    return false;
  }
  picture->side = side;
  picture->rgba.resize(size_t(side) * side * 4);
  const uint32_t x0 = (parsed.width - side) / 2, y0 = (parsed.height - side) / 2;
  for (uint32_t y = 0; y < side; ++y) {
    std::memcpy(&picture->rgba[size_t(y) * side * 4], &whole[(size_t(y0 + y) * parsed.width + x0) * 4],
                size_t(side) * 4);
  }
  return true;
}

void PngStrips(benchmark::State& state) {
  Picture picture;
  if (!CentreOf(uint32_t(state.range(0)), &picture)) {
    state.SkipWithError("no real icon file with an 'ic10' member (ICON_SHARED_DATA_DIR)");
    return;
  }
  pngcodec::EncodeSettings settings = pngcodec::DefaultEncodeSettings(picture.side, picture.side);
  if (state.range(1) > 0) settings.strips = unsigned(state.range(1));
  Bytes png;
  for (auto _ : state) {
    if (pngcodec::EncodePng(picture.side, picture.side, pngcodec::Channels::kRgba, &PictureRow, &picture,
                            settings, false, &png) != pngcodec::EncodeResult::kEncoded) {
      state.SkipWithError("not encoded");
      break;
    }
  }
  state.counters["png_bytes"] = double(png.size());
  state.counters["strips"] = settings.strips;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.rgba.size()));
}

BENCHMARK(PngStrips)
    ->ArgsProduct({{128, 192, 256, 362, 512, 1024}, {0, 1, 2, 4, 6, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
