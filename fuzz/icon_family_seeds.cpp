// icon_family_seeds OUTDIR FILE...: writes each file as it is and each of its elements alone in
// a family of its own, as seeds for the fuzzer. Files that do not walk are copied unchanged. An
// argument TYPE=FILE (a four-character type) wraps the file as the one member of that type.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t BigEndian32(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
         b[at + 3];
}

void Put32(Bytes* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string dir = argv[1];
  int seeds = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool wrap = argument.size() > 5 && argument[4] == '=';
    std::ifstream in(wrap ? argument.substr(5) : argument, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string stem = dir + "/" + std::to_string(i);
    if (wrap) {
      Bytes seed = {'i', 'c', 'n', 's'};
      Put32(&seed, uint32_t(16 + file.size()));
      seed.insert(seed.end(), argument.begin(), argument.begin() + 4);
      Put32(&seed, uint32_t(8 + file.size()));
      seed.insert(seed.end(), file.begin(), file.end());
      Write(stem + ".icns", seed);
      ++seeds;
      continue;
    }
    Write(stem + ".icns", file);
    ++seeds;
    if (file.size() < 8 || BigEndian32(file, 4) > file.size()) continue;
    const size_t end = BigEndian32(file, 4);
    if (end < 8) continue;
    for (size_t at = 8, n = 0; end - at >= 8; ++n) {
      const uint32_t length = BigEndian32(file, at + 4);
      if (length < 8 || length > end - at) break;
      Bytes seed;
      Put32(&seed, BigEndian32(file, 0));
      Put32(&seed, length + 8);
      seed.insert(seed.end(), file.begin() + long(at), file.begin() + long(at + length));
      Write(stem + "-" + std::to_string(n) + ".icns", seed);
      ++seeds;
      at += length;
    }
  }
  return seeds > 0 ? 0 : 1;
}
