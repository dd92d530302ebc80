// The entry of a colour table nearest to a colour: least squared RGB distance over the 8-bit
// values, the lower index on a tie. Answers are cached, since pictures repeat their colours.
#pragma once

#include <array>
#include <vector>

#include "PixelFormats.h"

namespace platform::qd {

class NearestColor {
 public:
  // entries: the table's colours that an index of the pixel map can reach (at least one).
  explicit NearestColor(std::vector<RGB8> entries);
  unsigned Find(RGB8 color);
  const RGB8& Entry(unsigned index) const { return entries_[index]; }

 private:
  struct Slot {
    uint32_t key;  // colour + 1; 0 is empty
    uint16_t index;
  };
  std::vector<RGB8> entries_;
  std::array<Slot, 4096> cache_{};
};

}  // namespace platform::qd
