// WriteFile then OpenAsIconFamilyQOX of a full family (16 to 1024 pixels) against the
// independent icon file tools on the same pictures, in one run:
//   ours       the members stored through Icon Services (coded as other readers expect),
//              WriteFile, OpenAsIconFamilyQOX and every member read back, through the host
//   icnsutils  png2icns from the pictures' PNG files, then icns2png -x of what it wrote (two
//              processes: start-up is part of what they cost a build script)
//   Pillow     its icns writer from the pictures, then every size read back, timed inside one
//              Python process (no start-up)
// Counters: ratio_to_icnsutils and ratio_to_pillow, our time over theirs (below 1: faster),
// and the peers' times in milliseconds. Peers that are not installed give no ratio.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "IconServices.h"
#include "MemoryManager.h"
#include "host/Host.h"
#include "testkit/FamilyBuilding.h"
#include "testkit/IconFamilyBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;
using host::Value;
using icnstest::Bytes;

struct Size {
  int side;
  OSType colour, mask;  // the older members, or an alpha member and 0
};

// What png2icns makes of pictures of these sizes, so that every tool writes the same members.
constexpr Size kSizes[] = {
    {16, kSmall32BitData, kSmall8BitMask},       {32, kLarge32BitData, kLarge8BitMask},
    {48, kHuge32BitData, kHuge8BitMask},         {128, kThumbnail32BitData, kThumbnail8BitMask},
    {256, kIcon256PixelARGBData, 0},             {512, kIcon512PixelARGBData, 0},
    {1024, kIcon1024PixelARGBData, 0},
};

// A picture with a soft round shape and gradients, as icons are: alpha, red, green, blue.
Bytes Picture(int side) {
  Bytes argb(size_t(side) * size_t(side) * 4);
  const double c = side / 2.0, r = side * 0.42;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint8_t* p = &argb[(size_t(y) * size_t(side) + size_t(x)) * 4];
      const double d = std::sqrt((x + 0.5 - c) * (x + 0.5 - c) + (y + 0.5 - c) * (y + 0.5 - c));
      const double inside = std::clamp(r - d + 0.5, 0.0, 1.0);
      p[0] = uint8_t(255 * inside);
      p[1] = inside > 0 ? uint8_t(40 + 180 * x / side) : 0;
      p[2] = inside > 0 ? uint8_t(90 + 100 * y / side) : 0;
      p[3] = inside > 0 ? uint8_t(200 - 120 * (x + y) / (2 * side)) : 0;
    }
  }
  return argb;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Pictures {
  std::string folder;
  std::vector<Bytes> argb;  // by kSizes
  Pictures() {
    char name[] = "/tmp/bench-icon-files-XXXXXX";
    folder = mkdtemp(name) != nullptr ? name : "";
    for (const Size& s : kSizes) {
      argb.push_back(Picture(s.side));
      const Bytes png = icnstest::EncodePng(argb.back(), s.side);
      std::ofstream(folder + "/p" + std::to_string(s.side) + ".png", std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
  }
  ~Pictures() {
    if (!folder.empty()) std::system(("rm -rf " + folder).c_str());
  }
  std::string Pngs() const {
    std::string list;
    for (const Size& s : kSizes) list += " " + folder + "/p" + std::to_string(s.side) + ".png";
    return list;
  }
};

// Median wall time of a shell command over rounds, or 0 when it fails.
double TimeCommand(const std::string& command, int rounds) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const Clock::time_point start = Clock::now();
    if (std::system(("(" + command + ") >/dev/null 2>&1").c_str()) != 0) return 0;
    times.push_back(Seconds(start));
  }
  return Median(times);
}

// Pillow's own median time for one write and read of the family, measured in Python.
double TimePillow(const Pictures& pictures, int rounds) {
  const std::string script = pictures.folder + "/pillow.py";
  std::ofstream(script) <<
      "import io, statistics, sys, time, warnings\n"
      "warnings.simplefilter('ignore')\n"
      "from PIL import Image\n"
      "folder, rounds = sys.argv[1], int(sys.argv[2])\n"
      "big = Image.open(folder + '/p1024.png'); big.load()\n"
      "extra = []\n"
      "for s in (16, 32, 48, 128, 256, 512):\n"
      "    im = Image.open(folder + '/p%d.png' % s); im.load(); extra.append(im)\n"
      "times = []\n"
      "for _ in range(rounds):\n"
      "    start = time.perf_counter()\n"
      "    out = io.BytesIO()\n"
      "    big.save(out, format='ICNS', append_images=extra)\n"
      "    out.seek(0)\n"
      "    with Image.open(out) as first:\n"
      "        sizes = first.info['sizes']\n"
      "    for size in sizes:\n"
      "        out.seek(0)\n"
      "        with Image.open(out) as im:\n"
      "            im.size = size\n"
      "            im.load()\n"
      "    times.append(time.perf_counter() - start)\n"
      "print(statistics.median(times))\n";
  FILE* pipe = popen(("/usr/bin/python3 " + script + " " + pictures.folder + " " +
                      std::to_string(rounds) + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return 0;
  double seconds = 0;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) seconds = 0;
  return pclose(pipe) == 0 ? seconds : 0;
}

// One round of ours; false when a step failed, which would make the figure meaningless.
bool OurRound(host::Host& host, const Pictures& pictures, const Value& file) {
  Value family = testsupport::NewFamily(host);
  Handle handle = testsupport::FamilyHandle(host, family);
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    const Size& s = kSizes[i];
    if (s.mask == 0) {
      if (testsupport::PutMember(handle, s.colour, pictures.argb[i]) != noErr) return false;
      continue;
    }
    Bytes colour = pictures.argb[i], mask;
    for (size_t p = 0; p < colour.size(); p += 4) {
      mask.push_back(colour[p]);
      colour[p] = 0;
    }
    if (testsupport::PutMember(handle, s.colour, colour) != noErr ||
        testsupport::PutMember(handle, s.mask, mask) != noErr) {
      return false;
    }
  }
  if (!host.Call(family, "WriteFile", {file}).ok || testsupport::LastError(host, family) != 0) {
    return false;
  }
  Value opened = host.Call(file, "OpenAsIconFamilyQOX").value;
  if (opened.isNil()) return false;
  Handle read = testsupport::FamilyHandle(host, opened);
  for (const Size& s : kSizes) {
    for (OSType type : {s.colour, s.mask}) {
      if (type != 0 && testsupport::FetchMember(read, type).empty()) return false;
    }
  }
  return true;
}

void BM_WriteFileThenOpen(benchmark::State& state) {
  Pictures pictures;
  host::Host host{host::Config()};
  if (pictures.folder.empty() || !host.Load(ICON_PLUGIN_PATH).ok) {
    state.SkipWithError("no scratch folder or no plug-in");
    return;
  }
  {
    Value file = host.NewFolderItem(pictures.folder + "/ours.icns");
    std::vector<double> ours;
    for (auto _ : state) {
      const Clock::time_point start = Clock::now();
      if (!OurRound(host, pictures, file)) {
        state.SkipWithError("a step of the round trip failed");
        break;
      }
      ours.push_back(Seconds(start));
    }
    const double mine = Median(ours);
    const std::string icns = pictures.folder + "/peer.icns";
    const double icnsutils =
        TimeCommand("png2icns " + icns + pictures.Pngs() + " && cd " + pictures.folder +
                        " && icns2png -x " + icns, 5);
    const double pillow = TimePillow(pictures, 5);
    state.counters["ours_ms"] = mine * 1e3;
    if (icnsutils > 0) {
      state.counters["icnsutils_ms"] = icnsutils * 1e3;
      state.counters["ratio_to_icnsutils"] = mine / icnsutils;
    }
    if (pillow > 0) {
      state.counters["pillow_ms"] = pillow * 1e3;
      state.counters["ratio_to_pillow"] = mine / pillow;
    }
  }
}
BENCHMARK(BM_WriteFileThenOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
