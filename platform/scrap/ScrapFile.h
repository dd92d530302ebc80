// The clipboard file: "QOXSCRP1", a big-endian count of flavours, then for each its type, flags,
// byte count and bytes.
#pragma once

#include "ScrapManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scrap {

struct Flavor {
  ScrapFlavorType type;
  ScrapFlavorFlags flags;
  std::vector<uint8_t> bytes;
};

// The flavours of the clipboard file's bytes; false for bytes that are not a whole clipboard of
// ours (then it holds nothing).
bool ParseScrap(const uint8_t* bytes, size_t length, std::vector<Flavor>* flavors);
std::vector<uint8_t> FormatScrap(const std::vector<Flavor>& flavors);

// The clipboard as its file holds it now: empty when there is none or it is not ours.
std::vector<Flavor> ReadScrap();
// Replaces the clipboard file; false when it cannot be written.
bool WriteScrap(const std::vector<Flavor>& flavors);

}  // namespace scrap
