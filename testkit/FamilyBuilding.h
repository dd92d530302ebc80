// Small hand-made icon families and pictures for tests and benchmarks that drive IconFamilyQOX
// through the host stand-in: a family object made as a script makes one, members put into its handle through
// Icon Services, the stored elements read back for comparison, and host pictures filled pixel by
// pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "PlatformTypes.h"
#include "host/Host.h"
#include "host/pictures/Picture.h"

namespace testsupport {

// A host call these helpers make that fails is reported here: tests turn it into a test
// failure, benchmarks print it (the default).
using FailureReporter = void (*)(const std::string& what);
void SetFailureReporter(FailureReporter report);

using MemberBytes = std::vector<uint8_t>;

std::string TypeName(OSType type);

// pixels x pixels of 4 bytes each: first (alpha, or 0 for the older 32-bit members), r, g, b.
MemberBytes UniformPixels32(int32_t pixels, uint8_t first, uint8_t r, uint8_t g, uint8_t b);
// length bytes of one value (8-bit members and masks, 1-bit halves).
MemberBytes Filled(size_t length, uint8_t value);

// "NewIconFamilyQOX" as a script calls it; nil when the call failed.
host::Value NewFamily(host::Host& host);
// The object's Handle property, read through the host.
Handle FamilyHandle(host::Host& host, const host::Value& family);
// The family's LastError property, read through the host.
int32_t LastError(host::Host& host, const host::Value& family);
// Adds or replaces a member of the family; the status of SetIconFamilyData.
OSErr PutMember(Handle family, OSType type, const MemberBytes& bytes);
// The member as Icon Services answers it; empty when it has none.
MemberBytes FetchMember(Handle family, OSType type);
// Every element of the family as stored, by type, from a walk of its 'icns' bytes.
std::map<OSType, MemberBytes> StoredElements(Handle family);
// Every member of the family by type, as Icon Services answers it (uncompressed), whatever
// coding it is stored in.
std::map<OSType, MemberBytes> AnsweredMembers(Handle family);

// A picture a script holds (one host reference, in the Value), in the active host's store.
host::Value NewPicture(int32_t width, int32_t height);
// The same, every pixel given by paint(x, y).
host::Value PaintedPicture(int32_t width, int32_t height,
                           const std::function<host::Rgba(int32_t, int32_t)>& paint);
// The picture behind a value (null for nil or another kind of object).
host::Picture* PictureOf(const host::Value& value);

}  // namespace testsupport
