/*
 * Chooses the stored form of an uncompressed member by its type and codes it in a form that
 * ReadMemberPayload recognises. An empty result with noErr tells the caller to store the bytes as
 * given, so the paths that give up on coding leave coded empty.
 */
#include "MemberWriting.h"

#include "IconServices.h"
#include "ImagePayloads.h"
#include "MemberLayouts.h"
#include "RunLengthPlanes.h"

#include <cstring>
#include <exception>

namespace iconservices {
namespace {

enum class Coding { kAsGiven, kColourPlanes, kArgbPlanes, kPng };

struct CodingRule {
  OSType type;
  Coding coding;
};

constexpr CodingRule kCodings[] = {
    {kSmall32BitData, Coding::kColourPlanes},       {kLarge32BitData, Coding::kColourPlanes},
    {kHuge32BitData, Coding::kColourPlanes},        {kThumbnail32BitData, Coding::kColourPlanes},
    {kIcon16PixelARGBData, Coding::kArgbPlanes},    {kIcon32PixelARGBData, Coding::kArgbPlanes},
    {kIcon128PixelARGBData, Coding::kPng},          {kIcon256PixelARGBData, Coding::kPng},
    {kIcon512PixelARGBData, Coding::kPng},          {kIcon1024PixelARGBData, Coding::kPng},
};

Coding CodingOf(OSType type) {
  for (const CodingRule& rule : kCodings) {
    if (rule.type == type) return rule.coding;
  }
  return Coding::kAsGiven;
}

bool PadBytesAreZero(const uint8_t* pixels, size_t pixelCount) {
  for (size_t i = 0; i < pixelCount; ++i) {
    if (pixels[i * 4] != 0) return false;
  }
  return true;
}

}  // namespace

OSErr CodeMemberPayload(OSType type, const uint8_t* bytes, size_t length,
                        std::vector<uint8_t>* coded) {
  coded->clear();
  const Coding coding = CodingOf(type);
  const MemberInfo* info = FindMemberInfo(type);
  // The coders read four bytes for each pixel, so a member of unexpected length must not reach
  // them.
  if (coding == Coding::kAsGiven || info == nullptr || length != info->length) return noErr;
  const size_t pixelCount = size_t(info->pixels) * size_t(info->pixels);
  try {
    switch (coding) {
      case Coding::kColourPlanes: {
        if (!PadBytesAreZero(bytes, pixelCount)) return noErr;
        coded->assign(info->codingPrefix, 0);
        // Plane 0, the pad, is left out. For 256 pixels the planes take at most 3 * 258 = 774
        // bytes, well below the 1024 of raw pixels, so the reader does not mistake them for raw
        // ones by their length.
        for (int plane = 1; plane <= 3; ++plane) PackRunLengthPlane(bytes, pixelCount, plane, coded);
        // Planes that happen to begin like an image would be read as one.
        if (DetectPayloadCoding(coded->data(), coded->size()) != PayloadCoding::kOther) {
          coded->clear();
        }
        return noErr;
      }
      case Coding::kArgbPlanes:
        // DetectPayloadCoding looks for this tag, and ReadPixels32 skips exactly these 4 bytes
        // before expanding the planes.
        coded->assign({'A', 'R', 'G', 'B'});
        for (int plane = 0; plane <= 3; ++plane) PackRunLengthPlane(bytes, pixelCount, plane, coded);
        return noErr;
      case Coding::kPng: {
        const OSErr status = EncodePngImage(bytes, info->pixels, coded);
        if (status != noErr) coded->clear();
        // Only a memory shortage is reported; an image the encoder refuses for another reason is
        // stored as given.
        return status == memFullErr ? memFullErr : noErr;
      }
      case Coding::kAsGiven:
        break;
    }
    return noErr;
  } catch (const std::exception&) {
    coded->clear();
    return memFullErr;
  }
}

}  // namespace iconservices
