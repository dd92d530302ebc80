// The autorelease pool stack of each thread. Core Foundation objects and Foundation objects
// share it, so an autoreleased URL and an autoreleased NSString go when the same pool goes.
#include <atomic>
#include <exception>
#include <vector>

#include "CoreFoundation.h"

namespace {

struct Entry {
  const void* object;
  platform::AutoreleaseFunction release;
};

struct Pool {
  platform::AutoreleasePoolToken token;
  Entry owner;  // the NSAutoreleasePool that pushed it, or none
  std::vector<Entry> entries;
};

thread_local std::vector<Pool> tPools;
std::atomic<platform::AutoreleasePoolToken> gNextToken{1};
std::atomic<long> gWithoutPool{0};

void ReleaseCF(const void* object) { CFRelease(object); }

}  // namespace

namespace platform {

AutoreleasePoolToken PushAutoreleasePool(const void* owner, AutoreleaseFunction releaseOwner) {
  AutoreleasePoolToken token = gNextToken++;
  tPools.push_back(Pool{token, Entry{owner, releaseOwner}, {}});
  return token;
}

void Autorelease(const void* object, AutoreleaseFunction release) {
  if (object == nullptr || release == nullptr) return;
  if (tPools.empty()) {
    ++gWithoutPool;
    return;
  }
  try {
    tPools.back().entries.push_back(Entry{object, release});
  } catch (const std::exception&) {  // no room to remember it: leaked, as without a pool
    ++gWithoutPool;
  }
}

void PopAutoreleasePool(AutoreleasePoolToken token) {
  size_t index = tPools.size();
  for (size_t i = 0; i < tPools.size(); ++i) {
    if (tPools[i].token == token) index = i;
  }
  if (index == tPools.size()) return;
  while (tPools.size() > index) {
    // Releasing may autorelease more objects: they land in this same (innermost) pool.
    while (!tPools.back().entries.empty()) {
      Entry entry = tPools.back().entries.back();
      tPools.back().entries.pop_back();
      entry.release(entry.object);
    }
    Entry owner = tPools.back().owner;
    bool inner = tPools.back().token != token;
    tPools.pop_back();
    if (inner && owner.object != nullptr && owner.release != nullptr) owner.release(owner.object);
  }
}

long AutoreleasePoolDepth() { return static_cast<long>(tPools.size()); }

long AutoreleasedWithoutPoolCount() { return gWithoutPool.load(); }

}  // namespace platform

extern "C" CFTypeRef CFAutorelease(CFTypeRef object) {
  platform::Autorelease(object, &ReleaseCF);
  return object;
}
