#include "IconServices.h"

#include "FamilyFormat.h"
#include "MemberReading.h"
#include "MemberWriting.h"
#include "MemoryManager.h"

#include <cstring>
#include <limits>
#include <exception>
#include <vector>

using namespace iconservices;

namespace {

// The size of a live handle, or false for a null or disposed one.
bool LiveHandleSize(Handle h, size_t* size) {
  if (h == nullptr) return false;
  const Size n = GetHandleSize(h);
  if (MemError() != noErr || n < 0 || (n > 0 && *h == nullptr)) return false;
  *size = size_t(n);
  return true;
}

const uint8_t* BytesOf(Handle h) { return reinterpret_cast<const uint8_t*>(*h); }

// Writes a handle's new contents; on failure the handle keeps what it had.
OSErr ReplaceHandleContents(Handle h, const uint8_t* bytes, size_t length) {
  if (length > size_t(std::numeric_limits<Size>::max())) return memFullErr;
  SetHandleSize(h, Size(length));
  if (MemError() != noErr) return memFullErr;
  if (length > 0) std::memcpy(*h, bytes, length);
  return noErr;
}

// Gives the handle the decoded bytes: noErr, memLockedErr for a locked handle (the bytes stay
// with decoded) or memFullErr.
OSErr AdoptDecoded(Handle h, DecodedBytes* decoded) {
  char* bytes = reinterpret_cast<char*>(decoded->data());
  const OSErr status = platform::AdoptHandleData(h, bytes, Size(decoded->size()));
  if (status == noErr) decoded->Release();
  return status;
}

// One element of the family being written.
struct Piece {
  OSType type;
  const uint8_t* payload;
  size_t length;  // of the payload
  bool table;     // a table of contents, written from the pieces after it
};

// The family with the member stored, or paramErr for a family that cannot be walked. A table of
// contents is written anew: the type and length of every element after it.
OSErr BuildFamily(const uint8_t* bytes, size_t size, OSType type, const uint8_t* member,
                  size_t memberLength, std::vector<uint8_t>* out) {
  std::vector<Piece> pieces;
  bool stored = false;
  FamilyWalker walker(bytes, size);
  for (FamilyElement e; walker.Next(&e);) {
    if (e.type == type && !stored) {
      pieces.push_back(Piece{type, member, memberLength, false});
      stored = true;
    } else {
      pieces.push_back(Piece{e.type, bytes + e.offset + kElementHeaderSize,
                             e.length - kElementHeaderSize,
                             e.type == kIconFamilyTableOfContentsType});
    }
  }
  if (walker.status() != noErr) return walker.status();
  if (!stored) pieces.push_back(Piece{type, member, memberLength, false});

  uint64_t total = kElementHeaderSize;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].table) pieces[i].length = 8 * (pieces.size() - i - 1);
    total += kElementHeaderSize + uint64_t(pieces[i].length);
  }
  if (total > uint64_t(std::numeric_limits<Size>::max())) return memFullErr;

  out->resize(size_t(total));
  uint8_t* at = out->data();
  WriteBigEndian32(at, kIconFamilyType);
  WriteBigEndian32(at + 4, uint32_t(total));
  at += kElementHeaderSize;
  for (size_t i = 0; i < pieces.size(); ++i) {
    WriteBigEndian32(at, pieces[i].type);
    WriteBigEndian32(at + 4, uint32_t(kElementHeaderSize + pieces[i].length));
    at += kElementHeaderSize;
    if (pieces[i].table) {
      for (size_t j = i + 1; j < pieces.size(); ++j, at += 8) {
        WriteBigEndian32(at, pieces[j].type);
        WriteBigEndian32(at + 4, uint32_t(kElementHeaderSize + pieces[j].length));
      }
    } else if (pieces[i].length > 0) {
      std::memcpy(at, pieces[i].payload, pieces[i].length);
      at += pieces[i].length;
    }
  }
  return noErr;
}

}  // namespace

extern "C" {

OSErr GetIconFamilyData(IconFamilyHandle family, OSType type, Handle memberData) {
  size_t familySize = 0, ignored = 0;
  if (!LiveHandleSize(family, &familySize) || !LiveHandleSize(memberData, &ignored) ||
      family == memberData) {
    return paramErr;
  }
  MemberBytes member;
  const OSErr status =
      ReadFamilyMember(familySize > 0 ? BytesOf(family) : nullptr, familySize, type, &member);
  if (status != noErr) return status;
  if (member.decoded.data() != nullptr && member.bytes == member.decoded.data() &&
      member.length <= size_t(std::numeric_limits<Size>::max())) {
    // Decoded bytes become the handle's storage as they are; a locked handle gets a copy.
    const OSErr adopted = AdoptDecoded(memberData, &member.decoded);
    if (adopted != memLockedErr) return adopted;
  }
  return ReplaceHandleContents(memberData, member.bytes, member.length);
}

OSErr SetIconFamilyData(IconFamilyHandle family, OSType type, Handle memberData) {
  size_t familySize = 0, memberSize = 0;
  if (!LiveHandleSize(family, &familySize) || !LiveHandleSize(memberData, &memberSize) ||
      type == kIconFamilyTableOfContentsType) {
    return paramErr;
  }
  try {
    const uint8_t* member = memberSize > 0 ? BytesOf(memberData) : nullptr;
    std::vector<uint8_t> coded;
    OSErr status = CodeMemberPayload(type, member, memberSize, &coded);
    if (status != noErr) return status;
    if (!coded.empty()) {
      member = coded.data();
      memberSize = coded.size();
    }
    std::vector<uint8_t> rebuilt;
    status = BuildFamily(familySize > 0 ? BytesOf(family) : nullptr, familySize, type, member,
                         memberSize, &rebuilt);
    if (status != noErr) return status;
    return ReplaceHandleContents(family, rebuilt.data(), rebuilt.size());
  } catch (const std::exception&) {  // no exception leaves a platform call
    return memFullErr;
  }
}

}  // extern "C"
