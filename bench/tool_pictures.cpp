// What iconqox spends its time on besides the plug-in: merging a mask into a picture, saving a
// picture as PNG (a real 1024-pixel icon when the shared data is there, else a drawn one), and
// starting the tool (iconqox --help against /bin/true, a program that does nothing), and whole
// runs of render and members on the largest real file and of render, members and make on the
// small classic ones.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/support/MemcpyBaseline.h"
#include "host/Host.h"
#include "host/pictures/Picture.h"
#include "host/pictures/PicturePng.h"
#include "testkit/TestData.h"
#include "tools/iconqox/ScriptSession.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string ScratchPath(const std::string& leaf) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-tool-" + std::to_string(getpid()) +
         "-" + leaf;
}

host::Config ConfigFor(const char* store) {
  host::Config config;
  config.settings["pictureStore"] = store;
  return config;
}

// The payload of the first element of type in an icon file's bytes, or empty.
std::vector<char> ElementPayload(const std::vector<char>& file, const char* type) {
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(file[at])) << 24) | (uint32_t(uint8_t(file[at + 1])) << 16) |
           (uint32_t(uint8_t(file[at + 2])) << 8) | uint8_t(file[at + 3]);
  };
  for (size_t at = 8; at + 8 <= file.size();) {
    const uint32_t length = be32(at + 4);
    if (length < 8 || length > file.size() - at) break;
    if (std::string(&file[at], 4) == type) {
      return std::vector<char>(file.begin() + long(at + 8), file.begin() + long(at + length));
    }
    at += length;
  }
  return {};
}

// A 1024-pixel picture with alpha to save: the real file's 1024 member, or a drawn disc.
host::Picture* IconPicture(bool* real) {
  std::ifstream in(testsupport::SharedDataFile("icns/modern_iconutil_squeak.icns"),
                   std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<char> png = ElementPayload(file, "ic10");
  *real = !png.empty();
  if (*real) {
    const std::string path = ScratchPath("ic10.png");
    std::ofstream(path, std::ios::binary).write(png.data(), std::streamsize(png.size()));
    std::string error;
    host::Picture* picture = host::LoadPicturePng(path, host::PngAlpha::AlphaChannel, &error);
    std::remove(path.c_str());
    return picture;
  }
  host::Picture* picture = host::Picture::Create(1024, 1024, true);
  if (picture == nullptr) return nullptr;
  picture->TakeFromPlugin();
  std::vector<host::Rgba> row(1024);
  for (int32_t y = 0; y < 1024; ++y) {
    for (int32_t x = 0; x < 1024; ++x) {
      const int dx = x - 512, dy = y - 512;
      const bool inside = dx * dx + dy * dy < 450 * 450;
      row[size_t(x)] = host::Rgba{uint8_t(x / 4), uint8_t(y / 4), uint8_t((x + y) / 8),
                                  uint8_t(inside ? 255 : 0)};
    }
    picture->WriteRow(0, y, 1024, row.data());
  }
  return picture;
}

// MergeMask of a grey mask into a picture of side x side without alpha channel (its mask
// picture is written), as members does for every alpha member it saves.
void MergeMaskInto(benchmark::State& state, const char* store) {
  host::Host host(ConfigFor(store));
  const int32_t side = int32_t(state.range(0));
  host::Picture* image = host::Picture::Create(side, side, false);
  host::Picture* mask = host::Picture::Create(side, side, false);
  if (image == nullptr || mask == nullptr) {
    state.SkipWithError("no pictures");
    return;
  }
  image->TakeFromPlugin();
  mask->TakeFromPlugin();
  std::vector<host::Rgba> row(static_cast<size_t>(side));
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; ++x) {
      const uint8_t level = uint8_t((x ^ y) & 0xff);
      row[size_t(x)] = host::Rgba{level, level, level, 255};
    }
    mask->WriteRow(0, y, side, row.data());
  }
  const host::Value imageValue = host::Value::Of(image), maskValue = host::Value::Of(mask);
  image->HostRelease();
  mask->HostRelease();
  const auto start = Clock::now();
  for (auto _ : state) {
    if (!iconqox::MergeMask(imageValue, maskValue)) {
      state.SkipWithError("MergeMask refused the pictures");
      break;
    }
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  const size_t bytes = size_t(side) * size_t(side) * 4;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  if (state.iterations() > 0) {
    state.counters["ratio_to_memcpy"] =
        ns / double(state.iterations()) / bench::MemcpyNanoseconds(bytes);
  }
}

void SavePng(benchmark::State& state, const char* store) {
  host::Host host(ConfigFor(store));
  bool real = false;
  host::Picture* picture = IconPicture(&real);
  if (picture == nullptr) {
    state.SkipWithError("no picture to save");
    return;
  }
  const std::string path = ScratchPath("out.png");
  std::string error;
  for (auto _ : state) {
    if (!host::SavePicturePng(*picture, path, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  struct stat info;
  state.counters["png_bytes"] = stat(path.c_str(), &info) == 0 ? double(info.st_size) : 0;
  state.counters["real_icon"] = real ? 1 : 0;
  state.SetItemsProcessed(int64_t(state.iterations()) * 1024 * 1024);
  std::remove(path.c_str());
  picture->HostRelease();
}

// One run of a program to its end, its output thrown away; false when it fails.
bool RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Removes a run's output: a file, or a folder and the files in it.
void RemoveOutput(const std::string& out) {
  if (std::remove(out.c_str()) == 0) return;
  std::vector<std::string> names;
  if (DIR* dir = opendir(out.c_str())) {
    while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
    closedir(dir);
  }
  for (const std::string& name : names) std::remove((out + "/" + name).c_str());
  rmdir(out.c_str());
}

// Runs the program once per iteration. A run's output, when it has one, is removed before each
// run, out of the timing: every run writes a file that does not exist yet, as a user's run and
// the peers' runs in bench/peers.sh do (a file replaced is synced, one truncated is flushed by
// ext4 on closing).
void StartUp(benchmark::State& state, std::vector<std::string> argv,
             const std::string& output = "") {
  for (auto _ : state) {
    if (!output.empty()) {
      state.PauseTiming();
      RemoveOutput(output);
      state.ResumeTiming();
    }
    if (!RunProgram(argv)) {
      state.SkipWithError(("cannot run " + argv[0]).c_str());
      break;
    }
  }
  if (!output.empty()) RemoveOutput(output);
}

BENCHMARK_CAPTURE(MergeMaskInto, bitmap_context, "bitmapContext")->Arg(128)->Arg(1024);
BENCHMARK_CAPTURE(MergeMaskInto, console, "console")->Arg(128)->Arg(1024);
BENCHMARK_CAPTURE(SavePng, bitmap_context_1024, "bitmapContext")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SavePng, console_1024, "console")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUp, empty_program, std::vector<std::string>{"/bin/true"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StartUp, iconqox_help, std::vector<std::string>{ICONQOX_PATH, "--help"})
    ->Unit(benchmark::kMillisecond);

// Whole runs on the largest real file, when the shared data is there.
void ToolRun(benchmark::State& state, std::vector<std::string> argv) {
  const std::string file = testsupport::SharedDataFile("icns/modern_iconutil_squeak.icns");
  if (file.empty()) {
    state.SkipWithError("no shared icon files");
    return;
  }
  for (std::string& arg : argv) {
    if (arg == "FILE") arg = file;
    if (arg == "OUT") arg = ScratchPath("run");
  }
  StartUp(state, argv, ScratchPath("run"));
}

BENCHMARK_CAPTURE(ToolRun, render_1024,
                  std::vector<std::string>{ICONQOX_PATH, "render", "FILE", "--width", "1024",
                                           "--out", "OUT"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToolRun, members_out,
                  std::vector<std::string>{ICONQOX_PATH, "members", "FILE", "--out", "OUT"})
    ->Unit(benchmark::kMillisecond);

// Whole runs on the small classic files, where a run is mostly the tool's fixed cost: the
// largest member rendered, every member saved, and a family written from the 16, 32 and 128
// pictures of the generic Java application as image and mask pairs (made once by iconqox
// itself, before the timing).
void ClassicRun(benchmark::State& state, std::vector<std::string> argv) {
  const std::string qt = testsupport::SharedDataFile("icns/classic_legacy_qt.icns");
  const std::string java = testsupport::SharedDataFile("icns/classic_genericjavaapp.icns");
  if (qt.empty() || java.empty()) {
    state.SkipWithError("no shared icon files");
    return;
  }
  const std::string inputs = ScratchPath("pairs");
  std::vector<std::string> made;
  for (std::string& arg : argv) {
    if (arg == "QT") arg = qt;
    if (arg == "JAVA") arg = java;
    if (arg == "OUT") arg = ScratchPath("classic");
    if (arg.rfind("PAIR", 0) == 0) {
      // PAIR<w>-image / PAIR<w>-mask: the Java family's picture of that width.
      const std::string width = arg.substr(4, arg.find('-') - 4), what = arg.substr(arg.find('-') + 1);
      arg = inputs + width + "-" + what + ".png";
      if (!RunProgram({ICONQOX_PATH, "render", java, "--width", width, "--what", what, "--out", arg})) {
        state.SkipWithError(("cannot make " + arg).c_str());
        return;
      }
      made.push_back(arg);
    }
  }
  StartUp(state, argv, ScratchPath("classic"));
  for (const std::string& path : made) std::remove(path.c_str());
}

BENCHMARK_CAPTURE(ClassicRun, render_legacy_qt_48,
                  std::vector<std::string>{ICONQOX_PATH, "render", "QT", "--width", "48", "--out",
                                           "OUT"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassicRun, members_legacy_qt,
                  std::vector<std::string>{ICONQOX_PATH, "members", "QT", "--out", "OUT"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassicRun, make_java_16_32_128,
                  std::vector<std::string>{ICONQOX_PATH, "make", "--out", "OUT", "--image",
                                           "PAIR16-image", "--mask", "PAIR16-mask", "--image",
                                           "PAIR32-image", "--mask", "PAIR32-mask", "--image",
                                           "PAIR128-image", "--mask", "PAIR128-mask"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
