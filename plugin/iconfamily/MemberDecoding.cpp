/*
 * Reads a member's bytes out of the family, copies the wanted half into an off-screen world of the
 * member's own depth and builds a host picture from it. Worlds of 1, 4 or 8 bits are first drawn
 * into a 24-bit world, which resolves their indices through the colour table; 32-bit worlds become
 * the picture directly. Geometry is checked before anything is sized by it. The current port and
 * device are saved and put back around the work, and LastError carries the status of the latest
 * step.
 */
#include "plugin/iconfamily/MemberDecoding.h"

#include <cstdint>
#include <cstring>

#include "IconServices.h"
#include "MemoryManager.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/MemberCatalogue.h"
#include "plugin/picture/GWorldPicture.h"
#include "plugin/picture/QuickDrawLoader.h"

namespace {

// Copies the member's rows into the world; false (the world untouched) when its pixels cannot
// be reached.
bool FillWorld(GWorldPtr world, const char* source, int32_t pixels, int32_t rowBytes) {
  // The pixels have to be locked before their base address is taken, since an unlocked buffer may
  // move.
  PixMapHandle pixmap = qd::GetGWorldPixMap(world);
  if (pixmap == nullptr || !qd::LockPixels(pixmap)) return false;
  char* base = qd::GetPixBaseAddr(pixmap);
  const long worldRowBytes = qd::GetPixRowBytes(pixmap);
  const bool reachable = base != nullptr && worldRowBytes > 0;
  if (reachable) {
    // QuickDraw may pad its rows, so a 6-byte member row can meet a longer world row. Only equal
    // strides allow one block copy; otherwise each row starts at its own stride.
    if (worldRowBytes == rowBytes) {
      std::memcpy(base, source, size_t(rowBytes) * size_t(pixels));
    } else {
      // The shorter stride bounds the copy, so it neither reads past a member row nor writes past
      // a world row.
      const size_t rowCopy = size_t(worldRowBytes < rowBytes ? worldRowBytes : rowBytes);
      for (int32_t y = 0; y < pixels; ++y) {
        std::memcpy(base + worldRowBytes * y, source + int64_t(rowBytes) * y, rowCopy);
      }
    }
  }
  qd::UnlockPixels(pixmap);
  return reachable;
}

// The filled world of 1, 4 or 8 bits drawn into a 24-bit world, that world as a picture. The
// indexed world is disposed here.
REALpicture PictureFromIndexedWorld(IconFamilyClassData* data, GWorldPtr indexed,
                                    const Rect& bounds) {
  GWorldPtr direct = nullptr;
  const QDErr status = qd::NewGWorld(&direct, 24, &bounds, nullptr, nullptr, 0);
  data->LastError = status;
  REALpicture picture = nullptr;
  if (status == noErr && direct != nullptr) {
    const BitMap* from = qd::GetPortBitMapForCopyBits(indexed);
    const BitMap* to = qd::GetPortBitMapForCopyBits(direct);
    if (from != nullptr && to != nullptr) {
      // Black on white: each index takes exactly its table colour.
      qd::ForeColor(blackColor);
      qd::BackColor(whiteColor);
      qd::CopyBits(from, to, &bounds, &bounds, srcCopy, nullptr);
      // From here the 24-bit world belongs to the picture call; it is disposed in this function
      // only on the branch that builds no picture.
      picture = REALBuildPictureFromGWorld(direct);
    } else {
      data->LastError = -1;
      qd::DisposeGWorld(direct);
    }
  } else if (status == noErr) {
    // A null world reported with noErr still counts as a failure, so the zero status is replaced.
    data->LastError = -1;
  }
  qd::DisposeGWorld(indexed);
  return picture;
}

// The member's rows (already checked to be there) as a picture.
REALpicture DecodeRows(IconFamilyClassData* data, const char* source, int32_t pixels,
                       int32_t rowBytes, int32_t depth, CTabHandle table) {
  // The narrowing to 16 bits loses nothing because IconBild has already limited the side to
  // kMaxMemberSide.
  const Rect bounds{0, 0, int16_t(pixels), int16_t(pixels)};
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  qd::GetGWorld(&savedPort, &savedDevice);
  GWorldPtr world = nullptr;
  QDErr status = qd::NewGWorld(&world, int16_t(depth), &bounds, table, nullptr, 0);
  if (status == noErr && world == nullptr) status = -1;
  if (status == noErr && !FillWorld(world, source, pixels, rowBytes)) {
    qd::DisposeGWorld(world);
    world = nullptr;
  }
  qd::SetGWorld(savedPort, savedDevice);
  // Stored before the indexed path runs, because PictureFromIndexedWorld overwrites it with the
  // outcome of its own world.
  data->LastError = status;
  if (status != noErr || world == nullptr) return nullptr;
  if (depth <= 23) return PictureFromIndexedWorld(data, world, bounds);
  return REALBuildPictureFromGWorld(world);
}

}  // namespace

bool MemberGeometryIsSound(int32_t pixels, int32_t rowBytes, int32_t depth) {
  if (depth != 1 && depth != 4 && depth != 8 && depth != 32) return false;
  if (pixels < 1 || pixels > kMaxMemberSide) return false;
  // Rounds up to whole bytes: 20 pixels at 1 bit need (20 + 7) / 8 = 3.
  const int64_t neededRowBytes = (int64_t(pixels) * depth + 7) / 8;
  // Multiplying in 64 bits keeps the test itself from overflowing. The factor 2 is applied at
  // every depth, so the offset of a second half plus its length also fits 32 bits.
  return rowBytes >= neededRowBytes && int64_t(rowBytes) * pixels * 2 <= INT32_MAX;
}

REALpicture IconBild(IconFamilyClassData* data, OSType type, int32_t pixels, int32_t rowBytes,
                     int32_t depth, CTabHandle table, bool mask) {
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  qd::GetGWorld(&savedPort, &savedDevice);
  REALpicture picture = nullptr;
  if (data != nullptr) data->LastError = -1;
  Handle member = nullptr;
  if (data != nullptr && data->handle != nullptr && data->Valid &&
      MemberGeometryIsSound(pixels, rowBytes, depth)) {
    // Starts empty and is filled by GetIconFamilyData; its size afterwards tells how many bytes
    // the member really has.
    member = NewHandle(0);
  }
  if (member != nullptr) {
    const OSErr status = GetIconFamilyData(data->handle, type, member);
    data->LastError = status;
    const Size size = GetHandleSize(member);
    const int64_t half = int64_t(rowBytes) * pixels;
    // For Huge1BitMask half and start are both 288, so 576 bytes must be present; Huge1BitData
    // needs just the first 288.
    const int64_t start = mask ? half : 0;
    if (status == noErr && size > 0 && size < start + half) {
      // The rows are not all there: the member is malformed, and reading on would run past it.
      data->LastError = paramErr;
    } else if (status == noErr && size > 0) {
      // DecodeRows allocates worlds while it holds a raw pointer into this handle, so the block
      // must not move until it returns.
      HLock(member);
      picture = DecodeRows(data, *member + start, pixels, rowBytes, depth, table);
      HUnlock(member);
    }
    DisposeHandle(member);
  }
  // Reached on every path, including a null family or refused geometry, so callers must not use or
  // dispose the table after the call.
  if (table != nullptr) qd::DisposeCTable(table);
  qd::SetGWorld(savedPort, savedDevice);
  return picture;
}

CTabHandle CatalogueColorTable(const IconMember& member) {
  return member.colorTableId == kNoColorTable ? nullptr : qd::GetCTable(member.colorTableId);
}

REALpicture DecodeCatalogueMember(IconFamilyClassData* data, const IconMember& member) {
  return IconBild(data, member.type, member.pixels, member.rowBytes, member.depth,
                  CatalogueColorTable(member), member.part == kSecondHalf);
}
