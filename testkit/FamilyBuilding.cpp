/*
 * Makes icon families and pictures through the host, and moves member bytes in and out of family
 * handles with short-lived handles of its own. StoredElements walks the raw family bytes, and
 * AnsweredMembers takes the types from that walk but asks Icon Services for the contents. Failed
 * host calls go through Check to one process-wide reporter, and the helper then carries on with
 * whatever value it has.
 */
#include "testkit/FamilyBuilding.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "IconServices.h"
#include "MemoryManager.h"

namespace testsupport {

namespace {

void PrintFailure(const std::string& what) { std::fprintf(stderr, "testkit: %s\n", what.c_str()); }

FailureReporter gReport = PrintFailure;

void Check(bool ok, const std::string& what) {
  if (!ok) gReport(what);
}

// Each byte is widened before shifting, since a first byte of 0x80 or more would overflow a signed
// int. Bytes 00 00 01 08 give 264.
uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

// Null brings back the printing reporter, so gReport can be called without a test.
void SetFailureReporter(FailureReporter report) { gReport = report ? report : PrintFailure; }

// The high byte comes first: 0x69636E73 gives "icns".
std::string TypeName(OSType type) {
  return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

MemberBytes UniformPixels32(int32_t pixels, uint8_t first, uint8_t r, uint8_t g, uint8_t b) {
  MemberBytes bytes;
  bytes.reserve(size_t(pixels) * size_t(pixels) * 4);
  for (int32_t i = 0; i < pixels * pixels; ++i) {
    bytes.insert(bytes.end(), {first, r, g, b});
  }
  return bytes;
}

MemberBytes Filled(size_t length, uint8_t value) { return MemberBytes(length, value); }

host::Value NewFamily(host::Host& host) {
  host::CallResult made = host.CallGlobal("NewIconFamilyQOX");
  Check(made.ok, made.error);
  return made.value;
}

Handle FamilyHandle(host::Host& host, const host::Value& family) {
  host::CallResult handle = host.Get(family, "Handle");
  Check(handle.ok, handle.error);
  return reinterpret_cast<Handle>(static_cast<uintptr_t>(handle.value.word()));
}

int32_t LastError(host::Host& host, const host::Value& family) {
  host::CallResult got = host.Get(family, "LastError");
  Check(got.ok, got.error);
  return got.value.integer();
}

OSErr PutMember(Handle family, OSType type, const MemberBytes& bytes) {
  Handle member = NewHandle(Size(bytes.size()));
  if (member == nullptr) return memFullErr;
  // An empty member skips the copy and is passed on as a handle of size 0.
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), *member);
  const OSErr status = SetIconFamilyData(family, type, member);
  DisposeHandle(member);
  return status;
}

MemberBytes FetchMember(Handle family, OSType type) {
  // Starts empty because GetIconFamilyData resizes the handle to fit the member; the bytes must be
  // copied out before it is disposed.
  Handle member = NewHandle(0);
  if (member == nullptr) return {};
  MemberBytes bytes;
  if (GetIconFamilyData(family, type, member) == noErr) {
    bytes.assign(*member, *member + GetHandleSize(member));
  }
  DisposeHandle(member);
  return bytes;
}

// The family starts with an 8-byte header whose second word is the total length. Each element has
// a type, a length that counts its own 8-byte header, and the payload. An element of length 264 at
// byte 8 has 256 payload bytes, and the next one starts at 272.
std::map<OSType, MemberBytes> StoredElements(Handle family) {
  std::map<OSType, MemberBytes> elements;
  const size_t size = size_t(GetHandleSize(family));
  if (size < 8) return elements;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*family);
  // The smaller of the handle's size and the declared length bounds the walk, so an overstated
  // length cannot lead past the handle.
  const size_t total = std::min<size_t>(size, BigEndian32(bytes + 4));
  for (size_t at = 8; at + 8 <= total;) {
    const uint32_t length = BigEndian32(bytes + at + 4);
    // A length below 8 could stop the walk from advancing, and one above total - at would read
    // past the end. Elements found before it are kept.
    if (length < 8 || length > total - at) {
      gReport("malformed element at byte " + std::to_string(at));
      break;
    }
    // If a type occurs twice, the later element replaces the earlier one.
    elements[BigEndian32(bytes + at)].assign(bytes + at + 8, bytes + at + length);
    at += length;
  }
  return elements;
}

std::map<OSType, MemberBytes> AnsweredMembers(Handle family) {
  std::map<OSType, MemberBytes> members = StoredElements(family);
  // A type that is stored but that Icon Services does not answer keeps its key, with empty bytes.
  for (auto& [type, bytes] : members) bytes = FetchMember(family, type);
  return members;
}

host::Value NewPicture(int32_t width, int32_t height) {
  host::Picture* picture = host::Picture::Create(width, height, false);
  host::Value value;
  if (picture != nullptr) {
    Check(host::Value::AdoptObject(picture->handle(), "test picture", &value),
          "the host would not adopt a new picture");
  }
  return value;
}

host::Value PaintedPicture(int32_t width, int32_t height,
                           const std::function<host::Rgba(int32_t, int32_t)>& paint) {
  host::Value value = NewPicture(width, height);
  host::Picture* picture = PictureOf(value);
  if (picture == nullptr) return value;
  // One row buffer serves the whole picture: paint runs left to right, top to bottom, and each row
  // is written before the next overwrites it.
  std::vector<host::Rgba> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) row[size_t(x)] = paint(x, y);
    picture->WriteRow(0, y, width, row.data());
  }
  return value;
}

host::Picture* PictureOf(const host::Value& value) { return value.as<host::Picture>(); }

}  // namespace testsupport
