// The entry of a colour table nearest to a colour: least squared RGB distance over the 8-bit
// values, the lower index on a tie.
//
// Colour space is cut into cubes of 8 levels a side. The first time a cube is asked about, it
// keeps the entries that can be nearest to some colour inside it: those no farther from the
// cube than the entry whose farthest point of the cube is nearest. A colour is then compared
// with its cube's few entries only, in index order, so the answer is exactly that of comparing
// it with all of them.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "PixelFormats.h"

namespace platform::qd {

class NearestColor {
 public:
  // entries: the table's colours that an index of the pixel map can reach.
  explicit NearestColor(std::vector<Packed> entries);
  unsigned Find(Packed color);
  Packed Entry(unsigned index) const { return entries_[index]; }
  const std::vector<Packed>& Entries() const { return entries_; }
  std::mutex& Lock() { return lock_; }

 private:
  const std::vector<uint16_t>& Candidates(unsigned cube);

  std::vector<Packed> entries_;
  std::vector<std::unique_ptr<std::vector<uint16_t>>> cubes_;  // made on first use
  std::mutex lock_;
};

// The matcher of a table, kept for the few tables last used so that repeated copies into the
// same table reuse what their cubes learnt. Hold its lock while calling Find.
std::shared_ptr<NearestColor> NearestColorFor(const std::vector<Packed>& entries);

}  // namespace platform::qd
