// Arbitrary bytes as a clipboard file: the parser takes whole files of ours only, never reads
// past the bytes, and what it takes is written back byte for byte.
#include "platform/scrap/ScrapFile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<scrap::Flavor> flavors;
  if (!scrap::ParseScrap(data, size, &flavors)) {
    if (!flavors.empty()) std::abort();  // a refused file holds nothing
    return 0;
  }
  const std::vector<uint8_t> again = scrap::FormatScrap(flavors);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  return 0;
}
