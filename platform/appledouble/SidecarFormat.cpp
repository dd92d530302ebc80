// Sidecar bytes to entries and back.
#include <algorithm>
#include <cstring>

#include "../fileio/BigEndian.h"
#include "Sidecar.h"

namespace platform::appledouble {
namespace {

using platform::fileio::ReadBigEndian16;
using platform::fileio::ReadBigEndian32;
using platform::fileio::WriteBigEndian16;
using platform::fileio::WriteBigEndian32;

// Exactly 16 characters, eight of text and eight spaces, so that it fills Sidecar::filler; the
// terminating zero is not copied.
constexpr char kPlatformFiller[] = "Mac OS X        ";
// The first byte after the header and a table of two entries: 26 + 2 * 12 = 50 = 0x32. NewSidecar
// relies on there being just two.
constexpr uint32_t kPlatformFinderInfoOffset = 0x32;
constexpr uint32_t kPlatformFinderInfoLength = 0xEB0;
constexpr uint32_t kAttributeBlockOffset = 0x54;  // after the Finder information and 2 pad bytes
constexpr uint32_t kAttributeHeaderSize = 36;
// Counted from the start of the file, like the block's own offsets: 0x54 + 36 = 0x78.
constexpr uint32_t kAttributeEntriesOffset = 0x78;



}  // namespace

Entry* Sidecar::Find(uint32_t id) {
  for (Entry& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

const Entry* Sidecar::Find(uint32_t id) const {
  for (const Entry& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

// The reference points into the entries vector, so adding another entry may invalidate it, as it
// may any pointer from Find. A new entry gets offset 0, which SerializeSidecar takes to mean that
// it has no old place.
Entry& Sidecar::Get(uint32_t id) {
  if (Entry* e = Find(id)) return *e;
  entries.push_back(Entry{id, 0, {}});
  return entries.back();
}

Sidecar NewSidecar() {
  Sidecar s;
  std::memcpy(s.filler, kPlatformFiller, sizeof s.filler);
  Entry info{kFinderInfoEntry, kPlatformFinderInfoOffset, Bytes(kPlatformFinderInfoLength, 0)};
  // An extended-attribute block with no attributes; its sizes count from the file's start.
  uint8_t* attr = info.bytes.data() + (kAttributeBlockOffset - kPlatformFinderInfoOffset);
  std::memcpy(attr, "ATTR", 4);
  // The end of this entry as a file offset, 0x32 + 0xEB0 = 0xEE2, which is also where the resource
  // fork entry below starts. Moving or resizing the entry makes this number stale.
  WriteBigEndian32(attr + 8, kPlatformFinderInfoOffset + kPlatformFinderInfoLength);
  WriteBigEndian32(attr + 12, kAttributeEntriesOffset);
  static_assert(kAttributeBlockOffset + kAttributeHeaderSize == kAttributeEntriesOffset, "");
  s.entries.push_back(std::move(info));
  s.entries.push_back(
      Entry{kResourceForkEntry, kPlatformFinderInfoOffset + kPlatformFinderInfoLength, {}});
  return s;
}

// On failure *out is left untouched, since the spans are collected in a local vector and moved out
// only after the last check.
bool ListSidecarEntries(const uint8_t* data, size_t size, std::vector<EntrySpan>* out) {
  if (!data || size < kHeaderSize) return false;
  if (ReadBigEndian32(data) != kSidecarMagic || ReadBigEndian32(data + 4) != kSidecarVersion) return false;
  const size_t count = ReadBigEndian16(data + 24);
  // The count has 16 bits, so the sum is at most 26 + 65535 * 12 = 786446 and cannot overflow. It
  // must be checked before the loop, which reads the table without further tests.
  const size_t tableEnd = kHeaderSize + count * kEntrySize;
  if (tableEnd > size) return false;

  std::vector<EntrySpan> spans;
  spans.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kHeaderSize + i * kEntrySize;
    const EntrySpan span{ReadBigEndian32(e), ReadBigEndian32(e + 4), ReadBigEndian32(e + 8)};
    // 64-bit sums: an offset and a length near 4 GiB must not wrap.
    if (span.offset < tableEnd || uint64_t(span.offset) + span.length > size) return false;
    spans.push_back(span);
  }
  // Sorting a copy of the ids brings equal ones side by side, so one pass over neighbours finds a
  // duplicate.
  std::vector<uint32_t> ids;
  for (const EntrySpan& span : spans) ids.push_back(span.id);
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return false;
  std::sort(spans.begin(), spans.end(),
            [](const EntrySpan& a, const EntrySpan& b) { return a.offset < b.offset; });
  // With the spans in offset order, comparing neighbours is enough to rule out any overlap.
  // Touching is allowed: an entry at 50 of length 3760 ends at 3810, where the next may start.
  for (size_t i = 1; i < spans.size(); ++i)
    if (uint64_t(spans[i - 1].offset) + spans[i - 1].length > spans[i].offset) return false;
  *out = std::move(spans);
  return true;
}

bool ParseSidecar(const uint8_t* data, size_t size, Sidecar* out) {
  std::vector<EntrySpan> spans;
  if (!ListSidecarEntries(data, size, &spans)) return false;
  Sidecar result;
  // The list call has already made sure of at least 26 bytes, so the 16 at offset 8 are there to
  // copy.
  std::memcpy(result.filler, data + 8, sizeof result.filler);
  for (const EntrySpan& span : spans)
    result.entries.push_back(
        Entry{span.id, span.offset, Bytes(data + span.offset, data + span.offset + span.length)});
  *out = std::move(result);
  return true;
}

// First fixes the order, then gives each entry an offset, then writes the table and the bytes in
// that order. For an unchanged NewSidecar the table ends at 50, the Finder information stays at 50
// and the fork stays at 3810.
Bytes SerializeSidecar(const Sidecar& sidecar) {
  std::vector<const Entry*> order;
  const Entry* fork = nullptr;
  for (const Entry& e : sidecar.entries) {
    if (e.id == kResourceForkEntry)
      fork = &e;
    else
      order.push_back(&e);
  }
  // New entries (offset 0) go after the ones that were read.
  std::stable_sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
    // Offset 0 compares as the largest value, and the stable sort keeps several new entries in the
    // order they were added.
    return (a->offset == 0 ? UINT32_MAX : a->offset) < (b->offset == 0 ? UINT32_MAX : b->offset);
  });
  if (fork) order.push_back(fork);

  const size_t tableEnd = kHeaderSize + order.size() * kEntrySize;
  std::vector<size_t> offsets;
  size_t at = tableEnd;
  for (const Entry* e : order) {
    // An old offset is kept when it is not below the first free byte; otherwise the entry moves up
    // to that byte. A third entry makes the table end at 62, so one read from offset 50 moves to
    // 62. Gaps left by kept offsets stay zero from the buffer's initial fill.
    if (e->offset >= at) at = e->offset;
    offsets.push_back(at);
    at += e->bytes.size();
  }
  Bytes out(at, 0);
  WriteBigEndian32(out.data(), kSidecarMagic);
  WriteBigEndian32(out.data() + 4, kSidecarVersion);
  std::memcpy(out.data() + 8, sidecar.filler, sizeof sidecar.filler);
  WriteBigEndian16(out.data() + 24, uint16_t(order.size()));
  for (size_t i = 0; i < order.size(); ++i) {
    uint8_t* e = out.data() + kHeaderSize + i * kEntrySize;
    WriteBigEndian32(e, order[i]->id);
    WriteBigEndian32(e + 4, uint32_t(offsets[i]));
    WriteBigEndian32(e + 8, uint32_t(order[i]->bytes.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!order[i]->bytes.empty())
      std::memcpy(out.data() + offsets[i], order[i]->bytes.data(), order[i]->bytes.size());
  }
  return out;
}

// A path ending in a slash also gives an empty result, as it has no last name to prefix. A bare
// "b" becomes "._b", and "/b" becomes "/._b".
std::string SidecarPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (path.empty() || path == "/" || slash == path.size() - 1) return {};
  if (slash == std::string::npos) return "._" + path;
  return path.substr(0, slash + 1) + "._" + path.substr(slash + 1);
}

}  // namespace platform::appledouble
