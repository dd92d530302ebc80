#include "plugin/iconfamily/MemberEncoding.h"

#include <cstdint>
#include <cstring>

#include "CoreGraphics.h"
#include "IconServices.h"
#include "MemoryManager.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/MemberDecoding.h"
#include "plugin/picture/PictureEditor.h"
#include "plugin/picture/QuickDrawLoader.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/bridge/PluginGlobals.h"

namespace {

bool IsOneBitType(OSType type) {
  return type == kLarge1BitMask || type == kHuge1BitMask || type == kSmall1BitMask;
}

// The picture's sides fit a QuickDraw rectangle.
bool SidesFit(const REALpictureDescription& description) {
  return description.width >= 1 && description.height >= 1 &&
         description.width <= kMaxMemberSide && description.height <= kMaxMemberSide;
}

// The buffer the member is assembled in: n cleared bytes, or for the 1-bit types 2n bytes
// holding the existing member when there is a whole one, so that the half not written keeps
// its bytes. Null when memory runs out.
Handle MemberBuffer(const IconFamilyClassData* data, OSType type, Size n) {
  if (!IsOneBitType(type)) return NewHandleClear(n);
  Handle buffer = NewHandleClear(2 * n);
  if (buffer == nullptr) return nullptr;
  if (GetIconFamilyData(data->handle, type, buffer) == noErr && GetHandleSize(buffer) >= 2 * n)
    return buffer;
  // An existing member shorter than both halves is taken as absent.
  DisposeHandle(buffer);
  return NewHandleClear(2 * n);
}

// Copies the world's first rowBytes of each of its rows into dest; false when its pixels
// cannot be reached.
bool CopyWorldRows(GWorldPtr world, char* dest, int32_t pixels, int32_t rowBytes) {
  PixMapHandle pixmap = qd::GetGWorldPixMap(world);
  if (pixmap == nullptr || !qd::LockPixels(pixmap)) return false;
  const char* source = qd::GetPixBaseAddr(pixmap);
  const long worldRowBytes = qd::GetPixRowBytes(pixmap);
  // A world row shorter than a member row would have the copy read past the world.
  const bool reachable = source != nullptr && worldRowBytes >= rowBytes;
  if (reachable) {
    for (int32_t y = 0; y < pixels; ++y, source += worldRowBytes, dest += rowBytes)
      std::memcpy(dest, source, size_t(rowBytes));
  }
  qd::UnlockPixels(pixmap);
  return reachable;
}

// A 24-bit world holding the bitmap context's pixels, or null. The caller restores the port.
GWorldPtr WorldFromBitmapContext(const REALpictureDescription& description) {
  CGContextRef context = static_cast<CGContextRef>(description.storage);
  const int32_t width = description.width;
  const int32_t height = description.height;
  if (!SidesFit(description) || context == nullptr) return nullptr;
  const Rect bounds{0, 0, int16_t(height), int16_t(width)};
  GWorldPtr world = nullptr;
  if (qd::NewGWorld(&world, 24, &bounds, nullptr, nullptr, 0) != noErr || world == nullptr)
    return nullptr;
  qd::SetGWorld(world, nullptr);
  CGImageRef image = CGBitmapContextCreateImage(context);
  if (image == nullptr) {
    qd::DisposeGWorld(world);
    return nullptr;
  }
  CGContextRef drawing = nullptr;
  if (QDBeginCGContext(world, &drawing) == noErr) {
    CGContextDrawImage(drawing, CGRectMake(0, 0, CGFloat(width), CGFloat(height)), image);
    QDEndCGContext(world, &drawing);
  } else {
    qd::DisposeGWorld(world);
    world = nullptr;
  }
  CGImageRelease(image);
  return world;
}

// The member from a picture whose description is locked.
int32_t EncodeDescribedPicture(IconFamilyClassData* data,
                               const REALpictureDescription& description, OSType type,
                               int32_t pixels, int32_t rowBytes, int32_t depth, CTabHandle table,
                               bool mask) {
  switch (description.type) {
    case kPictureDescriptionQuickDraw:
      return SetIconBildInternal(data, static_cast<CGrafPtr>(description.storage), description,
                                 type, pixels, rowBytes, depth, table, mask);
    case kPictureDescriptionBitmapContext: {
      CGrafPtr savedPort = nullptr;
      GDHandle savedDevice = nullptr;
      qd::GetGWorld(&savedPort, &savedDevice);
      GWorldPtr world = WorldFromBitmapContext(description);
      qd::SetGWorld(savedPort, savedDevice);
      if (world == nullptr) return -1;
      const int32_t result = SetIconBildInternal(data, world, description, type, pixels,
                                                 rowBytes, depth, table, mask);
      qd::DisposeGWorld(world);
      return result;
    }
    default:
      return -1;
  }
}

}  // namespace

int32_t SetIconBildInternal(IconFamilyClassData* data, CGrafPtr sourcePort,
                            const REALpictureDescription& description, OSType type,
                            int32_t pixels, int32_t rowBytes, int32_t depth, CTabHandle table,
                            bool mask) {
  if (data == nullptr || !MemberGeometryIsSound(pixels, rowBytes, depth)) return -1;
  if (mask && !IsOneBitType(type)) return -1;  // only the 1-bit members have a second half
  if (!SidesFit(description)) return -1;
  const Rect destinationRect{0, 0, int16_t(pixels), int16_t(pixels)};
  GWorldPtr world = nullptr;
  const QDErr made = qd::NewGWorld(&world, int16_t(depth), &destinationRect, table, nullptr, 0);
  if (made != noErr) return made;
  if (world == nullptr) return -1;

  const BitMap* from = qd::GetPortBitMapForCopyBits(sourcePort);
  const BitMap* to = qd::GetPortBitMapForCopyBits(world);
  if (from == nullptr || to == nullptr) {
    qd::DisposeGWorld(world);
    return -1;
  }
  const short mode = data->Dither ? ditherCopy : srcCopy;
  const Rect sourceRect{0, 0, int16_t(description.height), int16_t(description.width)};
  qd::ForeColor(blackColor);
  qd::BackColor(whiteColor);
  qd::CopyBits(from, to, &sourceRect, &destinationRect, mode, nullptr);

  const Size n = Size(rowBytes) * pixels;
  int32_t status = memFullErr;  // nothing is stored unless the buffer is made
  if (Handle buffer = MemberBuffer(data, type, n)) {
    HLock(buffer);
    char* dest = *buffer + (mask ? n : 0);
    if (!CopyWorldRows(world, dest, pixels, rowBytes)) {
      status = -1;  // the world's pixels cannot be reached: nothing is stored
    } else {
      status = SetIconFamilyData(data->handle, type, buffer);
    }
    HUnlock(buffer);
    DisposeHandle(buffer);
  }
  qd::DisposeGWorld(world);
  return status;
}

void SetIconBild(IconFamilyClassData* data, REALpicture picture, OSType type, int32_t pixels,
                 int32_t rowBytes, int32_t depth, CTabHandle table, bool mask) {
  if (data != nullptr) data->LastError = -1;
  CGrafPtr savedPort = nullptr;
  GDHandle savedDevice = nullptr;
  qd::GetGWorld(&savedPort, &savedDevice);
  {
    int32_t result = -1;
    // The reader is not read from: that it opens tells that the picture can be encoded. It
    // stays open, its own lock held, while the description is locked once more below, and
    // lets go at the end of this block.
    PictureReader reader;
    if (data != nullptr && data->handle != nullptr && data->Valid &&
        reader.GetPictureEditor(picture, true, false)) {
      REALpictureDescription description = {};
      if (REALLockPictureDescription(picture, &description)) {
        result = EncodeDescribedPicture(data, description, type, pixels, rowBytes, depth,
                                        table, mask);
        REALUnlockPictureDescription(picture);
      } else if (rbversion_rbversion < 2012.0) {
        REALUnlockPictureDescription(picture);  // older hosts keep a refused lock
      }
    }
    if (table != nullptr) qd::DisposeCTable(table);
    if (data != nullptr) data->LastError = int32_t(int16_t(result));
  }
  qd::SetGWorld(savedPort, savedDevice);
}
