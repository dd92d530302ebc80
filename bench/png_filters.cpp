// The PNG writer's filter and level choices measured against libpng's defaults (every filter
// tried per row, zlib level 6) on the pictures the tool really writes: every output of
// `iconqox members --out`, `render` at 16 to 1024 pixels as icon, image and mask, `sheet`,
// `convert`, and `make --from` round trips (the files and their PNG members) of each real icon
// file, and the sample's drawn pictures. Each candidate codes the whole corpus per iteration;
// its counters give its total bytes and its worst file against libpng's, and its time against
// libpng's. Every file it writes is read back and must give the same pixels. A table of all of
// them is printed at the end. Needs the shared icon files (ICON_SHARED_DATA_DIR).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/png/PngCodec.h"
#include "platform/png/StripDeflate.h"
#include "testkit/PngFiles.h"
#include "testkit/TestData.h"

// POSIX leaves it to the program to declare this. Run passes it on, so the tool sees the same
// environment as the benchmark.
extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

struct Picture {
  std::string name;
  uint32_t width = 0, height = 0;
  pngcodec::Channels channels = pngcodec::Channels::kRgba;
  Bytes pixels;  // rows of width * channels bytes
  size_t libpngBytes = 0;
  size_t level6Bytes = 0;  // as the default settings code it with level 6 for every single stream
};

// Filled by BuildCorpus before any benchmark runs and only read after that. When it is empty, the
// passes skip themselves with gMissing as the message.
std::vector<Picture> gCorpus;
std::string gMissing;  // why there is no corpus
// Set by LibpngPass. If a filter on the command line leaves that pass out, it stays 0 and the
// candidates report a time ratio of 0.
double gLibpngSeconds = 0;  // one pass of libpng's defaults over the corpus

// Starts the program without a shell, so arguments need no quoting, and waits for it. The first
// argument must be a path, as PATH is not searched. True only for a normal exit with status 0.
bool Run(std::vector<std::string> argv) {
  std::vector<char*> args;
  // The pointers lead into the strings of argv, which is this function's own copy and lives until
  // the child has been waited for.
  for (std::string& arg : argv) args.push_back(&arg[0]);
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the tool's output and errors to /dev/null, which keeps them out of the benchmark's
  // report.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A file that cannot be opened gives no bytes; Decode then refuses it and AddPngMembers finds no
// element in it.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Files of a folder and its subfolders whose names end with suffix.
void FindFiles(const std::string& dir, const std::string& suffix, std::vector<std::string>* out) {
  DIR* d = opendir(dir.c_str());
  // A folder that cannot be opened adds nothing and is no error, so a tool run that made no folder
  // just leaves fewer pictures.
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // Following these two entries would make the recursion go round without end.
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      FindFiles(path, suffix, out);
    } else if (name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      out->push_back(path);
    }
  }
  closedir(d);
  // readdir promises no order. Each level sorts the whole shared list, the outermost last, so the
  // result is ordered by full path and the corpus has the same order from run to run.
  std::sort(out->begin(), out->end());
}

void RemoveTree(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat info;
    // lstat, where FindFiles uses stat: a link to a folder is removed as a link, and nothing
    // behind it is touched.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      RemoveTree(path);
    } else {
      std::remove(path.c_str());
    }
  }
  closedir(d);
  // rmdir takes only an empty folder, so the contents have to go first.
  rmdir(dir.c_str());
}

// libpng's defaults for these pixels: the same colour type, every filter, zlib's level 6.
Bytes LibpngDefaults(const Picture& p) {
  return icnstest::LibpngDefaultFile(p.width, p.height, int(p.channels), p.pixels.data());
}

// The file's pixels as 8-bit RGB or RGBA (RGBA when it has alpha), or false.
bool Decode(const Bytes& file, Picture* p) {
  // The 8-byte signature and the whole IHDR chunk (4 length, 4 type, 13 data, 4 CRC) make 33
  // bytes. The colour type is at 25: after signature, length and type (16), width and height (8)
  // and bit depth (1).
  if (file.size() < 33) return false;
  const uint8_t colorType = file[25];
  // Bit 4 of the colour type marks an alpha channel: type 6 gives RGBA, type 2 gives RGB.
  // Greyscale without alpha (type 0) is widened to RGB.
  p->channels = (colorType & 4) != 0 ? pngcodec::Channels::kRgba : pngcodec::Channels::kRgb;
  png_image image;
  // libpng's simplified interface wants a cleared structure with its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  // Has to follow the call above, which fills in the structure, and come before PNG_IMAGE_SIZE,
  // which works out the buffer from this format.
  image.format = p->channels == pngcodec::Channels::kRgba ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  p->width = image.width;
  p->height = image.height;
  p->pixels.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 asks for rows packed without padding, the layout PictureRow expects.
  return png_image_finish_read(&image, nullptr, p->pixels.data(), 0, nullptr) != 0;
}

Bytes EncodeLevel6(const Picture& p);

void AddPicture(const std::string& name, const Bytes& file) {
  Picture p;
  p.name = name;
  if (!Decode(file, &p)) {
    std::fprintf(stderr, "png_filters: cannot read %s\n", name.c_str());
    return;
  }
  p.libpngBytes = LibpngDefaults(p).size();
  p.level6Bytes = EncodeLevel6(p).size();
  gCorpus.push_back(std::move(p));
}

// The PNG members of an icon file.
void AddPngMembers(const std::string& name, const Bytes& file) {
  auto be32 = [&](size_t at) {
    return (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) | (uint32_t(file[at + 2]) << 8) |
           file[at + 3];
  };
  for (size_t at = 8; at + 8 <= file.size();) {
    const uint32_t length = be32(at + 4);
    // Stops at a length that cannot hold its own 8-byte header or that runs past the end; a length
    // of 0 would never advance.
    if (length < 8 || length > file.size() - at) break;
    // A length above 16 ensures that both signature bytes tested are inside the element. Payloads
    // that do not start like a PNG are passed over.
    if (length > 16 && file[at + 8] == 0x89 && file[at + 9] == 'P') {
      AddPicture(name + ":" + std::string(reinterpret_cast<const char*>(&file[at]), 4),
                 Bytes(file.begin() + long(at + 8), file.begin() + long(at + length)));
    }
    at += length;
  }
}

void BuildCorpus() {
  const char* families[] = {"classic_genericjavaapp", "classic_legacy_qt", "modern_iconutil_squeak",
                            "modern_png_toc_qt", "odd_jp2_icnv_7zicon"};
  // One file stands for the whole shared folder. Without it the corpus stays empty and gMissing
  // says why; any other family that is missing is merely skipped below.
  if (testsupport::SharedDataFile("icns/classic_genericjavaapp.icns").empty()) {
    gMissing = testsupport::SharedDataMissing("icns/classic_genericjavaapp.icns");
    return;
  }
  const char* tmp = std::getenv("TMPDIR");
  // The process id keeps runs at the same time out of each other's folders.
  const std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-png-filters-" +
                           std::to_string(getpid());
  mkdir(root.c_str(), 0700);
  const std::string tool = ICONQOX_PATH;
  for (const char* family : families) {
    const std::string file = testsupport::SharedDataFile(std::string("icns/") + family + ".icns");
    if (file.empty()) continue;
    const std::string dir = root + "/" + family;
    mkdir(dir.c_str(), 0700);
    // The result is not looked at here or for the renders: what a failed step did not write is
    // simply not found by FindFiles later.
    Run({tool, "members", file, "--out", dir + "/members"});
    for (const char* what : {"icon", "image", "mask"}) {
      // Three kinds at eight widths, so up to 24 pictures from each family.
      for (int width : {16, 32, 48, 64, 128, 256, 512, 1024}) {
        Run({tool, "render", file, "--width", std::to_string(width), "--what", what, "--out",
             dir + "/render-" + what + "-" + std::to_string(width) + ".png"});
      }
    }
    Run({tool, "sheet", file, dir + "/sheet.png"});
    Run({tool, "convert", file, "--width", "24,40,96,200,384,768", "--out", dir + "/convert"});
    // A round trip: the family made again from its largest picture, read back.
    const std::string from = dir + "/render-icon-1024.png", made = dir + "/made.icns";
    // The later steps read the made file, so they run only when making it succeeded.
    if (Run({tool, "make", "--out", made, "--from", from})) {
      Run({tool, "members", made, "--out", dir + "/made-members"});
      Run({tool, "render", made, "--width", "512", "--out", dir + "/made-render-512.png"});
      // FindFiles collects only .png files, so the PNG members inside made.icns are added straight
      // from its bytes.
      AddPngMembers(std::string(family) + "/made.icns", ReadFile(made));
    }
  }
  std::vector<std::string> pngs;
  FindFiles(root, ".png", &pngs);
  // Cuts the scratch folder and its slash off the name, leaving for example
  // "classic_legacy_qt/sheet.png".
  for (const std::string& path : pngs) AddPicture(path.substr(root.size() + 1), ReadFile(path));
  // All pictures are in memory by now, so the scratch files can go before anything is timed.
  RemoveTree(root);
  std::vector<std::string> samples;
  FindFiles(testsupport::RepositoryDataDir() + "/../../samples/png", ".png", &samples);
  for (const std::string& path : samples) {
    AddPicture("samples/" + path.substr(path.rfind('/') + 1), ReadFile(path));
  }
}

// Row callback for EncodePng, with the Picture as its context. Rows are found by offset: at 1024
// RGBA pixels a row is 4096 bytes, and row 2 starts at 8192.
void PictureRow(void* context, uint32_t y, uint8_t* row) {
  const auto* p = static_cast<const Picture*>(context);
  const size_t rowBytes = size_t(p->width) * size_t(p->channels);
  std::memcpy(row, &p->pixels[y * rowBytes], rowBytes);
}

using Policy = pngcodec::EncodeSettings (*)(uint32_t width, uint32_t height);

Bytes Encode(const Picture& p, Policy policy) {
  Bytes png;
  // The context parameter is not const, hence the cast; PictureRow only reads through it.
  pngcodec::EncodePng(p.width, p.height, p.channels, &PictureRow, const_cast<Picture*>(&p),
                      policy(p.width, p.height), false, &png);
  return png;
}

// The default settings with level 6 for every single stream, small pictures too: what the
// lower levels for small pictures are held to.
pngcodec::EncodeSettings Level6Singles(uint32_t w, uint32_t h) {
  pngcodec::EncodeSettings s = pngcodec::DefaultEncodeSettings(w, h);
  s.level = 6;
  return s;
}

Bytes EncodeLevel6(const Picture& p) { return Encode(p, &Level6Singles); }

// Pictures of at most kSide x kSide pixels at libdeflate's level kLevel, the rest at level 6:
// matching dominates a small picture's cost.
template <int kLevel, uint32_t kSide>
pngcodec::EncodeSettings SmallAtLevel(uint32_t w, uint32_t h) {
  pngcodec::EncodeSettings s = Level6Singles(w, h);
  if (uint64_t(w) * h <= uint64_t(kSide) * kSide) s.level = kLevel;
  return s;
}

struct Row {
  double bytesRatio = 0, worstRatio = 0, timeRatio = 0;
  double worstVsLevel6 = 0;  // the file that grew most against level 6 for every single stream
  std::string worst;
  bool pixelsEqual = true;
};
std::map<std::string, Row> gTable;
// The map sorts by name; this list keeps the order in which the candidates first ran, for
// printing.
std::vector<std::string> gOrder;

void LibpngPass(benchmark::State& state) {
  if (gCorpus.empty()) {
    state.SkipWithError(gMissing.c_str());
    return;
  }
  const auto start = Clock::now();
  for (auto _ : state) {
    for (const Picture& p : gCorpus) benchmark::DoNotOptimize(LibpngDefaults(p));
  }
  // Seconds for one pass over the corpus; the lower bound of 1 avoids a division by zero. The
  // library may call this function several times while it settles the iteration count, and the
  // last call's value stands.
  gLibpngSeconds = std::chrono::duration<double>(Clock::now() - start).count() /
                   double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["files"] = double(gCorpus.size());
}

void CandidatePass(benchmark::State& state, const std::string& name, Policy policy) {
  if (gCorpus.empty()) {
    state.SkipWithError(gMissing.c_str());
    return;
  }
  const auto start = Clock::now();
  for (auto _ : state) {
    for (const Picture& p : gCorpus) benchmark::DoNotOptimize(Encode(p, policy));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count() /
                         double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  Row row;
  double ours = 0, theirs = 0;
  for (const Picture& p : gCorpus) {
    const Bytes png = Encode(p, policy);
    Picture back;
    if (!Decode(png, &back) || back.width != p.width || back.height != p.height ||
        back.channels != p.channels || back.pixels != p.pixels) {
      row.pixelsEqual = false;
      std::fprintf(stderr, "png_filters: %s: %s reads back other pixels\n", name.c_str(), p.name.c_str());
    }
    ours += double(png.size());
    theirs += double(p.libpngBytes);
    row.worstVsLevel6 = std::max(row.worstVsLevel6, double(png.size()) / double(p.level6Bytes));
    const double ratio = double(png.size()) / double(p.libpngBytes);
    if (ratio > row.worstRatio) {
      row.worstRatio = ratio;
      row.worst = p.name;
    }
  }
  row.bytesRatio = ours / theirs;
  row.timeRatio = gLibpngSeconds > 0 ? seconds / gLibpngSeconds : 0;
  state.counters["bytes_ratio"] = row.bytesRatio;
  state.counters["worst_ratio"] = row.worstRatio;
  state.counters["time_ratio"] = row.timeRatio;
  state.counters["worst_vs_level6"] = row.worstVsLevel6;
  state.counters["pixels_equal"] = row.pixelsEqual ? 1 : 0;
  if (gTable.find(name) == gTable.end()) gOrder.push_back(name);
  gTable[name] = row;
}

// The default settings with the filter fixed to F and the level chosen by area: 256 x 256 (65,536
// pixels) still gets 6, 257 x 256 (65,792) gets 4. The product is taken in 64 bits so that large
// sides cannot overflow it.
template <pngcodec::Filter F>
pngcodec::EncodeSettings Levels64(uint32_t w, uint32_t h) {
  pngcodec::EncodeSettings s = pngcodec::DefaultEncodeSettings(w, h);
  s.filter = F;
  s.level = uint64_t(w) * h <= 256 * 256 ? 6 : 4;
  return s;
}

// Rows of kFrom pixels and more judged by every kEvery'th pixel.
template <pngcodec::Filter F, unsigned kEvery, uint32_t kFrom = 1>
pngcodec::EncodeSettings Sampled(uint32_t w, uint32_t h) {
  pngcodec::EncodeSettings s = Levels64<F>(w, h);
  // Narrower rows are judged by every pixel. With kEvery 4 and kFrom 256, a row of 255 pixels uses
  // them all and a row of 256 uses 64. The default kFrom of 1 samples every width.
  s.sampleEvery = w >= kFrom ? kEvery : 1;
  return s;
}

// Builds on the default settings, not on Levels64, so the level stays what the defaults choose for
// the size.
template <pngcodec::Filter F>
pngcodec::EncodeSettings Trial(uint32_t w, uint32_t h) {
  pngcodec::EncodeSettings s = pngcodec::DefaultEncodeSettings(w, h);
  s.filter = F;
  s.trial = true;
  return s;
}

// Replaces the level chosen by Levels64 with 6 at every size and asks for a single strip.
template <pngcodec::Filter F>
pngcodec::EncodeSettings Level6OneStream(uint32_t w, uint32_t h) {
  pngcodec::EncodeSettings s = Levels64<F>(w, h);
  s.level = 6;
  s.strips = 1;
  return s;
}

void Register(const std::string& name, Policy policy) {
  benchmark::RegisterBenchmark(("PngCorpus/" + name).c_str(),
                               [name, policy](benchmark::State& state) {
                                 CandidatePass(state, name, policy);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  BuildCorpus();
  using pngcodec::Filter;
  benchmark::RegisterBenchmark("PngCorpus/libpng_defaults", LibpngPass)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  Register("default", &pngcodec::DefaultEncodeSettings);
  Register("level6_single_streams", &Level6Singles);
  Register("upto64_level4", &SmallAtLevel<4, 64>);
  Register("upto128_level5", &SmallAtLevel<5, 128>);
  Register("none", &Levels64<Filter::kNone>);
  Register("up", &Levels64<Filter::kUp>);
  Register("paeth", &Levels64<Filter::kPaeth>);
  Register("none_or_up", &Levels64<Filter::kNoneOrUp>);
  Register("none_sub_up", &Levels64<Filter::kNoneSubUp>);
  Register("none_sub_up_paeth", &Levels64<Filter::kNoneSubUpPaeth>);
  Register("none_sub_up_paeth_every2", &Sampled<Filter::kNoneSubUpPaeth, 2>);
  Register("none_sub_up_paeth_every4", &Sampled<Filter::kNoneSubUpPaeth, 4>);
  Register("none_sub_up_paeth_every8", &Sampled<Filter::kNoneSubUpPaeth, 8>);
  Register("none_sub_up_paeth_every4_from128", &Sampled<Filter::kNoneSubUpPaeth, 4, 128>);
  Register("none_sub_up_paeth_every4_from256", &Sampled<Filter::kNoneSubUpPaeth, 4, 256>);
  Register("none_sub_up_paeth_every8_from256", &Sampled<Filter::kNoneSubUpPaeth, 8, 256>);
  Register("none_sub_up_paeth_every8_from512", &Sampled<Filter::kNoneSubUpPaeth, 8, 512>);
  Register("none_sub_up_paeth_every16_from512", &Sampled<Filter::kNoneSubUpPaeth, 16, 512>);
  Register("adaptive", &Levels64<Filter::kAdaptive>);
  Register("none_sub_up_paeth_trial", &Trial<Filter::kNoneSubUpPaeth>);
  Register("adaptive_every4", &Sampled<Filter::kAdaptive, 4>);
  Register("adaptive_level6_one_stream", &Level6OneStream<Filter::kAdaptive>);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!gTable.empty()) {
    std::printf("\n%zu pictures; libpng's defaults %.1f ms a pass\n", gCorpus.size(),
                gLibpngSeconds * 1e3);
    std::printf("| candidate | total bytes | worst file | time | pixels | worst | worst vs level 6 |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const std::string& name : gOrder) {
      const Row& r = gTable[name];
      std::printf("| %s | %.3f | %.3f | %.2f | %s | %s | %.3f |\n", name.c_str(), r.bytesRatio,
                  r.worstRatio, r.timeRatio, r.pixelsEqual ? "equal" : "DIFFER", r.worst.c_str(),
                  r.worstVsLevel6);
    }
  }
  return 0;
}
