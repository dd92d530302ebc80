// Arbitrary bytes as an icon family: every member type is asked for, every member answered is
// written again into a family of its own (in the codings the writer chooses) and must read back
// the same, and a member is written into every family that reads as sound. Beyond the sanitizers, it aborts when a status is not
// one Icon Services gives, a 32-bit member is answered at another length, or a written member
// does not read back.
#include "IconServices.h"
#include "MemoryManager.h"

#include <cstdlib>
#include <cstring>

namespace {

struct Member {
  OSType type;
  Size decodedLength;  // 0: answered as stored
};

const Member kMembers[] = {
    {kThumbnail32BitData, 65536}, {kThumbnail8BitMask, 0}, {kHuge1BitMask, 0},
    {kHuge4BitData, 0}, {kHuge8BitData, 0}, {kHuge32BitData, 9216}, {kHuge8BitMask, 0},
    {kLarge1BitMask, 0}, {kLarge4BitData, 0}, {kLarge8BitData, 0}, {kLarge32BitData, 4096},
    {kLarge8BitMask, 0}, {kSmall1BitMask, 0}, {kSmall4BitData, 0}, {kSmall8BitData, 0},
    {kSmall32BitData, 1024}, {kSmall8BitMask, 0}, {kMini1BitMask, 0}, {kMini4BitData, 0},
    {kMini8BitData, 0}, {kIcon16PixelARGBData, 1024}, {kIcon32PixelARGBData, 4096},
    {kIcon48PixelARGBData, 9216}, {kIcon128PixelARGBData, 65536},
    {kIcon256PixelARGBData, 262144}, {kIcon512PixelARGBData, 1048576},
    {kIcon1024PixelARGBData, 4194304}, {kIcon32PixelDoubleARGBData, 4096},
    {kIcon64PixelDoubleARGBData, 16384}, {kIcon256PixelDoubleARGBData, 262144},
    {kIcon512PixelDoubleARGBData, 1048576}, {kIcon16PixelCompressedData, 1024},
    {kIcon32PixelCompressedData, 4096}, {kIcon64PixelCompressedData, 16384},
    {kIcon18PixelARGBData, 1296}, {kIcon36PixelARGBData, 5184}, {kIcon24PixelARGBData, 2304},
    {kIcon48PixelDoubleARGBData, 9216}, {kSelectedIconFamilyType, 0},
    {FourCC("TOC "), 0}, {FourCC("icnV"), 0}, {FourCC("info"), 0}, {FourCC("name"), 0},
};

// The member stored alone through SetIconFamilyData answers the same bytes again.
void WriteAndReadAgain(OSType type, Handle member) {
  if (type == FourCC("TOC ")) return;  // not a member that can be set
  Handle family = NewHandle(0);
  Handle back = NewHandle(0);
  if (family == nullptr || back == nullptr) std::abort();
  const OSErr written = SetIconFamilyData(family, type, member);
  if (written == noErr) {
    if (GetIconFamilyData(family, type, back) != noErr ||
        GetHandleSize(back) != GetHandleSize(member) ||
        std::memcmp(*back, *member, size_t(GetHandleSize(member))) != 0) {
      std::abort();
    }
  } else if (written != memFullErr) {
    std::abort();
  }
  DisposeHandle(back);
  DisposeHandle(family);
}

Handle HandleWith(const void* bytes, size_t size) {
  Handle h = NewHandle(Size(size));
  if (h == nullptr) std::abort();
  if (size > 0) std::memcpy(*h, bytes, size);
  return h;
}

uint32_t BigEndian32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Handle family = HandleWith(data, size);
  Handle out = NewHandle(0);
  // A type no family holds tells whether the structure is sound: then only a bad payload is
  // refused, else every member alike.
  const bool sound = GetIconFamilyData(family, FourCC("none"), out) != paramErr;
  volatile uint8_t touched = 0;
  for (const Member& member : kMembers) {
    const OSErr status = GetIconFamilyData(family, member.type, out);
    if (!sound && status != paramErr) std::abort();
    switch (status) {
      case noErr:
        if (member.decodedLength != 0 && GetHandleSize(out) != member.decodedLength) std::abort();
        // Every answered byte must be there to read.
        for (Size i = 0; i < GetHandleSize(out); i += 97) touched = uint8_t(touched + (*out)[i]);
        WriteAndReadAgain(member.type, out);
        break;
      case paramErr:
      case noIconDataAvailableErr:
      case memFullErr:
        break;
      default:
        std::abort();
    }
    if (size > 0 && std::memcmp(*family, data, size) != 0) std::abort();  // reading changes nothing
  }

  // Writing into a sound family: the member reads back and the total length stays true.
  static const char kPayload[] = "fuzz member";
  Handle member = HandleWith(kPayload, sizeof kPayload);
  const OSErr written = SetIconFamilyData(family, FourCC("fzz1"), member);
  if (sound && written != noErr && written != memFullErr) std::abort();
  if (!sound && written != paramErr) std::abort();
  if (written == noErr) {
    if (GetHandleSize(family) < 8 || Size(BigEndian32(*family + 4)) != GetHandleSize(family))
      std::abort();
    if (GetIconFamilyData(family, FourCC("fzz1"), out) != noErr ||
        GetHandleSize(out) != Size(sizeof kPayload) ||
        std::memcmp(*out, kPayload, sizeof kPayload) != 0) {
      std::abort();
    }
  }
  DisposeHandle(member);
  DisposeHandle(out);
  DisposeHandle(family);
  return 0;
}
