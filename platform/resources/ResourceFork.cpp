// Resource fork bytes to resources and back.
#include "ResourceFork.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "../fileio/BigEndian.h"

namespace platform::resources {
namespace {

using platform::fileio::AppendBigEndian16;
using platform::fileio::AppendBigEndian24;
using platform::fileio::AppendBigEndian32;
using platform::fileio::ReadBigEndian16;
using platform::fileio::ReadBigEndian24;
using platform::fileio::ReadBigEndian32;
using platform::fileio::WriteBigEndian32;

// The sizes below are byte counts on disk; each structure is read and written field by field at
// fixed offsets, so no struct layout or host byte order matters.
constexpr size_t kHeaderSize = 16;
constexpr size_t kDataStart = 256;
constexpr size_t kMapHeaderSize = 28;  // header copy, next map, file ref, attributes, 2 offsets
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kReferenceSize = 12;
// Stands in a reference's name offset for a resource without a name, which is why no real name may
// begin at offset 0xFFFF of the name list.
constexpr UInt16 kNoName = 0xFFFF;
// This bit and the map's counterpart below are cleared on reading as well as on writing, so they
// never survive a round trip.
constexpr UInt8 kChangedAttribute = 0x02;
constexpr UInt16 kMapChangedAttribute = 0x20;

constexpr char kPlaceholderText[] = "This resource fork intentionally left blank   ";
// 286 is the 256 bytes before the map plus a map of 30: its 28-byte header and the 2-byte type
// count.
constexpr size_t kPlaceholderSize = 286;



// [offset, offset + length) lies within [0, limit).
bool Within(uint64_t offset, uint64_t length, uint64_t limit) {
  // The offset is tested first so that the subtraction cannot wrap, and offset + length is never
  // formed. With limit 12, offset 10 and length 5, 5 <= 2 fails; offset 12 with length 0 passes.
  return offset <= limit && length <= limit - offset;
}

}  // namespace

// Serialization lays out its type list in this order, so the order of the resources decides the
// order of the types on disk.
std::vector<ResType> ResourceFork::Types() const {
  std::vector<ResType> types;
  std::unordered_set<ResType> seen;
  for (const Resource& r : resources)
    if (seen.insert(r.type).second) types.push_back(r.type);
  return types;
}

// Tells the placeholder from an ordinary fork by exact size, header and text, then has the parser
// confirm that the map is well formed. Null data with a nonzero size is not empty.
bool IsEmptyFork(const uint8_t* data, size_t size) {
  if (size == 0) return true;
  if (size != kPlaceholderSize || !data) return false;
  // Data and map both start at 256 and the data length is 0, so the two share an offset;
  // ListResources allows that only for empty data.
  if (ReadBigEndian32(data) != 256 || ReadBigEndian32(data + 4) != 256 || ReadBigEndian32(data + 8) != 0 ||
      ReadBigEndian32(data + 12) != 30)
    return false;
  // The terminating zero of the array is left out of the comparison.
  if (std::memcmp(data + 16, kPlaceholderText, sizeof kPlaceholderText - 1) != 0) return false;
  // The map must hold no types.
  ResourceFork fork;
  return ParseResourceFork(data, size, &fork) && fork.resources.empty();
}

// Works from the outside in: header, map header, type list, reference lists, then each name and
// data block, each range checked before it is read. Nothing is stored through out or
// fileAttributes until all checks have passed, so a false result leaves both as they were.
bool ListResources(const uint8_t* data, size_t size, UInt16* fileAttributes,
                   std::vector<ResourceSpan>* out) {
  if (!data || size < kHeaderSize) return false;
  const uint32_t dataOffset = ReadBigEndian32(data), mapOffset = ReadBigEndian32(data + 4);
  const uint32_t dataLength = ReadBigEndian32(data + 8), mapLength = ReadBigEndian32(data + 12);
  if (dataOffset < kHeaderSize || mapOffset < kHeaderSize ||
      !Within(dataOffset, dataLength, size) || !Within(mapOffset, mapLength, size) ||
      mapLength < kMapHeaderSize)
    return false;
  // Two ranges overlap when each starts before the other ends. The sums are taken in 64 bits
  // because two 32-bit values can exceed 32 bits.
  if (dataLength > 0 && uint64_t(dataOffset) < uint64_t(mapOffset) + mapLength &&
      uint64_t(mapOffset) < uint64_t(dataOffset) + dataLength)
    return false;  // data and map overlap

  const uint8_t* map = data + mapOffset;
  const uint8_t* resourceData = data + dataOffset;
  const uint16_t typeListOffset = ReadBigEndian16(map + 24), nameListOffset = ReadBigEndian16(map + 26);
  if (typeListOffset < kMapHeaderSize || !Within(typeListOffset, 2, mapLength) ||
      nameListOffset > mapLength)
    return false;
  const uint8_t* typeList = map + typeListOffset;
  // The stored count is one less than the real one. The cast back to 16 bits makes 0xFFFF + 1 wrap
  // to 0, while a stored 0 means one type.
  const size_t typeCount = size_t(uint16_t(ReadBigEndian16(typeList) + 1));  // 0xFFFF: none
  if (!Within(typeListOffset + 2u, uint64_t(typeCount) * kTypeEntrySize, mapLength)) return false;

  std::vector<ResourceSpan> spans;
  for (size_t t = 0; t < typeCount; ++t) {
    const uint8_t* entry = typeList + 2 + t * kTypeEntrySize;
    const ResType type = ReadBigEndian32(entry);
    // Also stored less one, but without the wrap: a listed type has at least one resource, and
    // 0xFFFF means 65536.
    const size_t count = size_t(ReadBigEndian16(entry + 4)) + 1;
    // Reference list offsets count from the start of the type list, not from the start of the map.
    const uint64_t refs = uint64_t(typeListOffset) + ReadBigEndian16(entry + 6);
    if (!Within(refs, uint64_t(count) * kReferenceSize, mapLength)) return false;
    for (size_t i = 0; i < count; ++i) {
      // A reference is id (2 bytes), name offset (2), attributes (1), data offset (3) and 4
      // reserved bytes, which are not read.
      const uint8_t* ref = map + refs + i * kReferenceSize;
      ResourceSpan r;
      r.type = type;
      r.id = SInt16(ReadBigEndian16(ref));
      r.attributes = ref[4] & ~kChangedAttribute;
      const uint16_t nameOffset = ReadBigEndian16(ref + 2);
      if (nameOffset != kNoName) {
        const uint64_t name = uint64_t(nameListOffset) + nameOffset;
        // The first test must come first: it proves that the length byte is inside the map before
        // map[name] reads it for the second.
        if (!Within(name, 1, mapLength) || !Within(name + 1, map[name], mapLength)) return false;
        r.named = true;
        r.name = map + name + 1;
        r.nameLength = map[name];
      }
      const uint32_t at = ReadBigEndian24(ref + 5);
      // The 4-byte length word has to lie inside the data before it can be read; the length it
      // gives is then checked against what remains after it.
      if (!Within(at, 4, dataLength)) return false;
      const uint32_t length = ReadBigEndian32(resourceData + at);
      if (!Within(uint64_t(at) + 4, length, dataLength)) return false;
      // Name and data point into the caller's buffer, so a span is usable only as long as that
      // buffer is alive and unchanged.
      r.data = resourceData + at + 4;
      r.length = length;
      spans.push_back(r);
    }
  }
  // A type listed twice or an id given twice within a type: sorted, so a map of many
  // thousands of references is checked in n log n.
  std::vector<ResType> listed;
  std::vector<std::pair<ResType, SInt16>> keys;
  for (size_t t = 0; t < typeCount; ++t) listed.push_back(ReadBigEndian32(typeList + 2 + t * kTypeEntrySize));
  for (const ResourceSpan& r : spans) keys.emplace_back(r.type, r.id);
  std::sort(listed.begin(), listed.end());
  std::sort(keys.begin(), keys.end());
  // Sorting brings equal entries side by side, so comparing neighbours finds every duplicate. The
  // type list is checked separately from the (type, id) pairs, since a type listed twice with
  // different ids would pass the second test.
  if (std::adjacent_find(listed.begin(), listed.end()) != listed.end() ||
      std::adjacent_find(keys.begin(), keys.end()) != keys.end())
    return false;
  if (fileAttributes) *fileAttributes = ReadBigEndian16(map + 22) & ~kMapChangedAttribute;
  *out = std::move(spans);
  return true;
}

// Copies the spans into owned strings and vectors, so the result outlives the input bytes. The
// fork is built locally and moved out at the end; on failure the caller's fork is unchanged.
bool ParseResourceFork(const uint8_t* data, size_t size, ResourceFork* out) {
  std::vector<ResourceSpan> spans;
  ResourceFork fork;
  if (!ListResources(data, size, &fork.fileAttributes, &spans)) return false;
  fork.resources.reserve(spans.size());
  for (const ResourceSpan& span : spans) {
    Resource r;
    r.type = span.type;
    r.id = span.id;
    r.named = span.named;
    if (span.named) r.name.assign(reinterpret_cast<const char*>(span.name), span.nameLength);
    r.attributes = span.attributes;
    r.data.assign(span.data, span.data + span.length);
    fork.resources.push_back(std::move(r));
  }
  *out = std::move(fork);
  return true;
}

// Runs in two passes: the first builds the data and name blocks and notes where each resource
// landed, the second writes the map from those notes. The caller's buffer is replaced only on
// success.
bool SerializeResourceFork(const ResourceFork& fork, Bytes* out) {
  const std::vector<ResType> types = fork.Types();
  if (types.size() > 0x10000) return false;
  Bytes data, names;
  // Both tables are indexed by position in fork.resources, not by output order, so the map pass
  // can look them up after the grouping.
  std::vector<uint32_t> dataAt(fork.resources.size());
  std::vector<uint16_t> nameAt(fork.resources.size(), kNoName);
  // Data and names in type-list order, so that the fork reads back in the same order.
  std::unordered_map<ResType, size_t> typeIndex;
  for (size_t t = 0; t < types.size(); ++t) typeIndex.emplace(types[t], t);
  // Resources are regrouped by type but keep their order within it: types A, B, A are written as
  // A, A, B.
  std::vector<std::vector<size_t>> byType(types.size());
  for (size_t i = 0; i < fork.resources.size(); ++i)
    byType[typeIndex.at(fork.resources[i].type)].push_back(i);
  for (const auto& group : byType) {
    if (group.size() > 0x10000) return false;
    for (size_t i : group) {
      const Resource& r = fork.resources[i];
      // The limit applies to where a resource starts, since only that offset has 24 bits; the last
      // one may run past it. A name over 255 bytes would not fit its single length byte.
      if (data.size() > kLargestResourceData || r.data.size() > 0xFFFFFFFFu - 4 ||
          r.name.size() > 255)
        return false;
      dataAt[i] = uint32_t(data.size());
      AppendBigEndian32(&data, uint32_t(r.data.size()));
      data.insert(data.end(), r.data.begin(), r.data.end());
      if (r.named) {
        // An offset of 0xFFFF would read back as no name. A named resource with an empty name
        // still takes one length byte, which keeps it distinct from an unnamed one.
        if (names.size() >= kNoName) return false;
        nameAt[i] = uint16_t(names.size());
        names.push_back(uint8_t(r.name.size()));
        names.insert(names.end(), r.name.begin(), r.name.end());
      }
    }
  }
  const size_t typeListSize = 2 + types.size() * kTypeEntrySize;
  const size_t referencesSize = fork.resources.size() * kReferenceSize;
  // One type with two resources gives 28 + 10 + 24 = 62 for the start of the names.
  const size_t nameListOffset = kMapHeaderSize + typeListSize + referencesSize;
  // Reference list offsets count from the type list and have 16 bits.
  if (nameListOffset > 0xFFFF || uint64_t(kDataStart) + data.size() > 0x7FFFFFFF) return false;

  Bytes map;
  // 22 bytes are 16 for the header copy, 4 for the handle and 2 for the file reference, so the
  // attributes land at offset 22, where ListResources reads them.
  map.resize(22, 0);  // header copy (written below), next map handle, file reference
  AppendBigEndian16(&map, fork.fileAttributes & ~kMapChangedAttribute);
  AppendBigEndian16(&map, uint16_t(kMapHeaderSize));
  AppendBigEndian16(&map, uint16_t(nameListOffset));
  AppendBigEndian16(&map, uint16_t(types.size() - 1));  // 0xFFFF when there are none
  // The first reference list follows the type entries directly. With two types it starts at 2 + 16
  // = 18, and if the first type has two resources the second list starts at 18 + 24 = 42.
  size_t refsFromTypeList = typeListSize;
  for (size_t t = 0; t < types.size(); ++t) {
    AppendBigEndian32(&map, types[t]);
    // No group is empty, because each type was taken from a resource, so the subtraction cannot
    // wrap.
    AppendBigEndian16(&map, uint16_t(byType[t].size() - 1));
    AppendBigEndian16(&map, uint16_t(refsFromTypeList));
    refsFromTypeList += byType[t].size() * kReferenceSize;
  }
  // Must walk the groups in the same order as the type entries above, or their counts and offsets
  // would point at the wrong references.
  for (const auto& group : byType)
    for (size_t i : group) {
      const Resource& r = fork.resources[i];
      AppendBigEndian16(&map, uint16_t(r.id));
      AppendBigEndian16(&map, nameAt[i]);
      map.push_back(r.attributes & ~kChangedAttribute);
      AppendBigEndian24(&map, dataAt[i]);
      AppendBigEndian32(&map, 0);
    }
  map.insert(map.end(), names.begin(), names.end());

  Bytes fork_bytes(kDataStart, 0);
  // Fits in 32 bits because the sum was limited to 0x7FFFFFFF above.
  const uint32_t mapOffset = uint32_t(kDataStart + data.size());
  WriteBigEndian32(fork_bytes.data(), uint32_t(kDataStart));
  WriteBigEndian32(fork_bytes.data() + 4, mapOffset);
  WriteBigEndian32(fork_bytes.data() + 8, uint32_t(data.size()));
  WriteBigEndian32(fork_bytes.data() + 12, uint32_t(map.size()));
  // Has to wait until all four header words are set, the last of which needs the finished map's
  // size.
  std::memcpy(map.data(), fork_bytes.data(), kHeaderSize);
  fork_bytes.insert(fork_bytes.end(), data.begin(), data.end());
  fork_bytes.insert(fork_bytes.end(), map.begin(), map.end());
  *out = std::move(fork_bytes);
  return true;
}

}  // namespace platform::resources
