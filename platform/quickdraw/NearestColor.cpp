#include "NearestColor.h"

namespace platform::qd {

NearestColor::NearestColor(std::vector<RGB8> entries) : entries_(std::move(entries)) {
  if (entries_.empty()) entries_.push_back(RGB8{0, 0, 0});
}

unsigned NearestColor::Find(RGB8 c) {
  const uint32_t key = ((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b) + 1;
  Slot& slot = cache_[(key * 2654435761u) >> 20];
  if (slot.key == key) return slot.index;
  unsigned best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const long dr = long(c.r) - entries_[i].r, dg = long(c.g) - entries_[i].g,
               db = long(c.b) - entries_[i].b;
    const long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      best = unsigned(i), bestDistance = d;
      if (d == 0) break;
    }
  }
  slot = Slot{key, uint16_t(best)};
  return best;
}

}  // namespace platform::qd
