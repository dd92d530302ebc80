/*
 * Hands out small integer ids for paths and packs them into FSRef values. An id is the path's
 * index in a growing list plus fsRtDirID, with a map for the reverse lookup; both sit behind one
 * lock and entries are never removed, so an id stays valid for the life of the process. The last
 * two functions only work on path text and the file system and do not touch the table.
 */
#include "PathTable.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform::files {
namespace {

constexpr UInt8 kRefMagic[4] = {'P', 'R', 'e', 'f'};

struct Table {
  std::mutex lock;
  std::vector<std::string> paths;  // index id - fsRtDirID
  std::unordered_map<std::string, SInt32> ids;
};

// Never freed, so it still works while other statics are destroyed.
Table& TheTable() {
  static Table* table = [] {
    auto* t = new Table;
    t->paths.push_back("/");  // the root gets the root directory id
    t->ids.emplace("/", fsRtDirID);
    return t;
  }();
  return *table;
}

}  // namespace

SInt32 IdForPath(const std::string& path) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.ids.find(path);
  if (it != t.ids.end()) return it->second;
  // The root holds index 0, so the first new path gets fsRtDirID + 1.
  const SInt32 id = SInt32(t.paths.size()) + fsRtDirID;
  t.paths.push_back(path);
  t.ids.emplace(path, id);
  return id;
}

bool PathForId(SInt32 id, std::string& path) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  if (id < fsRtDirID || size_t(id - fsRtDirID) >= t.paths.size()) return false;
  path = t.paths[size_t(id - fsRtDirID)];
  return true;
}

// Clears the whole reference first, so equal ids give identical bytes.
void StoreRef(SInt32 id, FSRef* ref) {
  std::memset(ref->hidden, 0, sizeof ref->hidden);
  std::memcpy(ref->hidden, kRefMagic, sizeof kRefMagic);
  std::memcpy(ref->hidden + sizeof kRefMagic, &id, sizeof id);
}

SInt32 IdInRef(const FSRef* ref) {
  if (!ref || std::memcmp(ref->hidden, kRefMagic, sizeof kRefMagic) != 0) return 0;
  SInt32 id;
  std::memcpy(&id, ref->hidden + sizeof kRefMagic, sizeof id);
  std::string unused;
  // A matching tag is not enough: the id must also be in the table.
  return PathForId(id, unused) ? id : 0;
}

bool CanonicalPath(const std::string& path, std::string& canonical) {
  if (path.empty()) return false;
  // With a null buffer realpath allocates the result, which must be freed here.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  canonical = resolved;
  std::free(resolved);
  return true;
}

void SplitPath(const std::string& path, std::string& folder, std::string& leaf) {
  const size_t slash = path.find_last_of('/');
  if (path == "/" || slash == std::string::npos) {
    folder = path, leaf.clear();
    return;
  }
  // "/a/b" gives "/a" and "b"; "/a" gives "/" and "a".
  folder = slash == 0 ? "/" : path.substr(0, slash);
  leaf = path.substr(slash + 1);
}

}  // namespace platform::files
