/*
 * Answers nearest-colour questions for a colour table by testing a short list of entries instead
 * of the whole table. Find turns a colour into a cube number and scans that cube's list, which
 * Candidates builds on the first request and keeps in cubes_. NearestColorFor hands out shared
 * matchers from a list of at most eight, the most recently used first. Its own lock guards that
 * list alone, so the filling of cubes_ inside Find relies on the caller holding the matcher's
 * lock.
 */
#include "NearestColor.h"

#include <algorithm>
#include <deque>

namespace platform::qd {
namespace {

// Cubes are numbered by the top kIndexBits bits of each channel.
constexpr unsigned kIndexBits = 5, kShift = 8 - kIndexBits, kCubeSide = 1u << kShift,
                   kIndexMask = (1u << kIndexBits) - 1;

long Square(long v) { return v * v; }

long Distance(Packed a, Packed b) {
  return Square(long(Red(a)) - long(Red(b))) + Square(long(Green(a)) - long(Green(b))) +
         Square(long(Blue(a)) - long(Blue(b)));
}

// Squared distance from v to the nearest and to the farthest level of [lo, lo + side).
long Nearest1(long v, long lo) {
  const long hi = lo + kCubeSide - 1;
  return v < lo ? Square(lo - v) : v > hi ? Square(v - hi) : 0;
}
long Farthest1(long v, long lo) {
  const long hi = lo + kCubeSide - 1;
  return std::max(Square(v - lo), Square(hi - v));
}

}  // namespace

NearestColor::NearestColor(std::vector<Packed> entries)
    : entries_(std::move(entries)), cubes_(size_t(1) << (3 * kIndexBits)) {
  // An empty table becomes one black entry, so Find has a candidate to return and Entry(0) is
  // valid.
  if (entries_.empty()) entries_.push_back(0);
}

const std::vector<uint16_t>& NearestColor::Candidates(unsigned cube) {
  std::unique_ptr<std::vector<uint16_t>>& slot = cubes_[cube];
  if (slot) return *slot;
  const long r0 = long(((cube >> (2 * kIndexBits)) & kIndexMask) << kShift);
  const long g0 = long(((cube >> kIndexBits) & kIndexMask) << kShift);
  const long b0 = long((cube & kIndexMask) << kShift);
  long bound = -1;
  // The smallest worst case: one entry is within this distance of every colour in the cube, so an
  // entry whose nearest point is farther can never win.
  for (Packed e : entries_) {
    const long far = Farthest1(Red(e), r0) + Farthest1(Green(e), g0) + Farthest1(Blue(e), b0);
    if (bound < 0 || far < bound) bound = far;
  }
  slot = std::make_unique<std::vector<uint16_t>>();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Packed e = entries_[i];
    // Equality has to stay in: such an entry can still tie, and a tie goes to the lower index.
    if (Nearest1(Red(e), r0) + Nearest1(Green(e), g0) + Nearest1(Blue(e), b0) <= bound)
      slot->push_back(uint16_t(i));
  }
  return *slot;
}

unsigned NearestColor::Find(Packed c) {
  const unsigned cube = (Red(c) >> kShift) << (2 * kIndexBits) | (Green(c) >> kShift) << kIndexBits |
                        (Blue(c) >> kShift);
  unsigned best = 0;
  long bestDistance = -1;
  for (uint16_t i : Candidates(cube)) {
    const long d = Distance(c, entries_[i]);
    if (bestDistance < 0 || d < bestDistance) {
      best = i, bestDistance = d;
      // Candidates are in ascending index order, so the first exact match is also the lowest one.
      if (d == 0) break;
    }
  }
  return best;
}

std::shared_ptr<NearestColor> NearestColorFor(const std::vector<Packed>& entries) {
  static std::mutex lock;
  static auto* recent = new std::deque<std::shared_ptr<NearestColor>>;  // lives with the module
  std::lock_guard<std::mutex> guard(lock);
  for (auto it = recent->begin(); it != recent->end(); ++it) {
    if ((*it)->Entries() == entries) {
      std::shared_ptr<NearestColor> found = *it;
      recent->erase(it);
      recent->push_front(found);
      return found;
    }
  }
  auto made = std::make_shared<NearestColor>(entries);
  recent->push_front(made);
  if (recent->size() > 8) recent->pop_back();
  return made;
}

}  // namespace platform::qd
