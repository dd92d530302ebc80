/*
 * Turns the stored bytes of an icon family member into the layout listed for its type.
 * ReadFamilyMember finds the element and passes its payload to ReadMemberPayload, which detects
 * the coding and picks a reader by layout. A successful answer is either a view of the stored
 * bytes or a buffer owned by the MemberBytes, so the source must stay alive while a view is in
 * use. Where decoding fails but the length is exactly that of the uncompressed member, the bytes
 * are taken as raw data, except after a memory shortage, which is reported.
 */
#include "MemberReading.h"

#include "FamilyFormat.h"
#include "IconServices.h"
#include "ImagePayloads.h"
#include "MemberLayouts.h"
#include "RunLengthPlanes.h"

#include <algorithm>
#include <exception>

namespace iconservices {
namespace {

// Some writers leave one byte after the last plane.
constexpr size_t kTrailingBytesAllowed = 1;

void AnswerStored(const uint8_t* payload, size_t length, MemberBytes* member) {
  member->bytes = payload;
  member->length = length;
}

// Call this only once the buffer has its final size: another Allocate or Clear on decoded would
// leave bytes pointing at freed memory.
OSErr AnswerDecoded(MemberBytes* member) {
  member->bytes = member->decoded.data();
  member->length = member->decoded.size();
  return noErr;
}

OSErr DecodeImage(PayloadCoding coding, const uint8_t* payload, size_t length, int pixels,
                  uint8_t* argb) {
  return coding == PayloadCoding::kPng ? DecodePngImage(payload, length, pixels, argb)
                                       : DecodeJpeg2000Image(payload, length, pixels, argb);
}

bool ExpandPlanes(const uint8_t* source, size_t length, size_t pixelCount, int planes,
                  int firstByte, uint8_t* pixels) {
  size_t used = 0;
  return ExpandRunLengthPlanes(source, length, pixelCount, planes, firstByte, pixels, &used) &&
         length - used <= kTrailingBytesAllowed;
}

// 'is32' .. 'it32' and 'ic04' .. 'icp6': always answered at their full length.
OSErr ReadPixels32(const MemberInfo& info, PayloadCoding coding, const uint8_t* payload,
                   size_t length, MemberBytes* member) {
  // At the full length plain bytes are the pixels themselves.
  if (coding == PayloadCoding::kOther && length == info.length) {
    AnswerStored(payload, length, member);
    return noErr;
  }
  const size_t pixelCount = size_t(info.pixels) * size_t(info.pixels);
  // A PNG decoded whole writes every byte; the other decoders may leave some untouched.
  if (!member->decoded.Allocate(info.length, coding != PayloadCoding::kPng)) return memFullErr;
  uint8_t* out = member->decoded.data();
  OSErr status = paramErr;
  switch (coding) {
    case PayloadCoding::kPng:
    case PayloadCoding::kJpeg2000:
      status = DecodeImage(coding, payload, length, info.pixels, out);
      break;
    case PayloadCoding::kArgbPlanes:
      // This coding is only detected in payloads of at least 4 bytes, so length - 4 cannot wrap
      // when the tag is skipped.
      if (ExpandPlanes(payload + 4, length - 4, pixelCount, 4, 0, out)) status = noErr;
      break;
    // The prefix test comes before the subtraction, which would wrap for a payload shorter than
    // the prefix. A kARGB32 member has no untagged plane coding, so it keeps paramErr here.
    case PayloadCoding::kOther:
      // Shorter colour-only members are run-length planes.
      if (info.layout == MemberLayout::kXRGB32 &&
          length >= info.codingPrefix &&
          ExpandPlanes(payload + info.codingPrefix, length - info.codingPrefix, pixelCount, 3, 1,
                       out)) {
        status = noErr;
      }
      break;
  }
  if (status == memFullErr) return status;
  if (status != noErr) {
    // Raw pixels may happen to begin like a coded payload.
    if (length != info.length) return status;
    // Frees what the failed decoder may have partly filled; the answer is a view and needs no
    // buffer.
    member->decoded.Clear();
    AnswerStored(payload, length, member);
    return noErr;
  }
  // An image or 'ARGB' planes put alpha in byte 0, which this layout answers as 0: FF 10 20 30
  // becomes 00 10 20 30.
  if (info.layout == MemberLayout::kXRGB32) {
    for (size_t i = 0; i < pixelCount; ++i) out[i * 4] = 0;
  }
  return AnswerDecoded(member);
}

OSErr ReadMask8(const MemberInfo& info, PayloadCoding coding, const uint8_t* payload,
                size_t length, MemberBytes* member) {
  if (coding == PayloadCoding::kPng || coding == PayloadCoding::kJpeg2000) {
    const size_t pixelCount = size_t(info.pixels) * size_t(info.pixels);
    // A failed allocation here throws, and ReadMemberPayload turns that into memFullErr.
    std::vector<uint8_t> argb(pixelCount * 4);
    const OSErr status = DecodeImage(coding, payload, length, info.pixels, argb.data());
    if (status == noErr) {
      if (!member->decoded.Allocate(pixelCount, false)) return memFullErr;
      uint8_t* levels = member->decoded.data();
      // Alpha is byte 0 of each pixel, so a 32 x 32 image gives 1024 levels out of 4096 decoded
      // bytes.
      for (size_t i = 0; i < pixelCount; ++i) levels[i] = argb[i * 4];
      return AnswerDecoded(member);
    }
    if (status == memFullErr || length != info.length) return status;
  }
  AnswerStored(payload, length, member);
  return noErr;
}

// A nested family: whole 'icns' bytes, or bare elements that get their header here.
OSErr ReadNestedFamily(const uint8_t* payload, size_t length, MemberBytes* member) {
  if (length >= kElementHeaderSize && ReadBigEndian32(payload) == kIconFamilyType) {
    AnswerStored(payload, length, member);
    return noErr;
  }
  // The header's length field has 32 bits and counts the header too, so the sum must fit.
  // Subtracting from the constant keeps the test itself from wrapping.
  if (length > 0xFFFFFFFFu - kElementHeaderSize) return paramErr;
  if (!member->decoded.Allocate(kElementHeaderSize + length, false)) return memFullErr;
  uint8_t* nested = member->decoded.data();
  WriteBigEndian32(nested, kIconFamilyType);
  WriteBigEndian32(nested + 4, uint32_t(kElementHeaderSize + length));
  if (length > 0) std::copy(payload, payload + length, nested + kElementHeaderSize);
  return AnswerDecoded(member);
}

}  // namespace

// On failure the bytes and length of member are left as they were, though decoded may already hold
// a buffer.
OSErr ReadMemberPayload(OSType type, const uint8_t* payload, size_t length, MemberBytes* member) {
  try {
    if (type == kSelectedIconFamilyType) return ReadNestedFamily(payload, length, member);
    const MemberInfo* info = FindMemberInfo(type);
    if (info == nullptr) {
      AnswerStored(payload, length, member);
      return noErr;
    }
    const PayloadCoding coding = DetectPayloadCoding(payload, length);
    switch (info->layout) {
      case MemberLayout::kRows:
        // Indexed colour cannot be had from a whole image; anything else is kept as it is.
        if (length != info->length &&
            (coding == PayloadCoding::kPng || coding == PayloadCoding::kJpeg2000)) {
          return paramErr;
        }
        AnswerStored(payload, length, member);
        return noErr;
      case MemberLayout::kMask8:
        return ReadMask8(*info, coding, payload, length, member);
      case MemberLayout::kXRGB32:
      case MemberLayout::kARGB32:
        return ReadPixels32(*info, coding, payload, length, member);
    }
    return paramErr;
  } catch (const std::exception&) {  // out of memory, whatever the library calls it
    return memFullErr;
  }
}

OSErr ReadFamilyMember(const uint8_t* family, size_t size, OSType type, MemberBytes* member) {
  FamilyElement element;
  const OSErr status = FindFamilyElement(family, size, type, &element);
  if (status != noErr) return status;
  // The element's length counts its own header, so the header is stepped over at the front and
  // taken off the length. A view answered here points into family.
  return ReadMemberPayload(type, family + element.offset + kElementHeaderSize,
                           element.length - kElementHeaderSize, member);
}

}  // namespace iconservices
