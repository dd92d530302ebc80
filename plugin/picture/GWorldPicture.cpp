#include "plugin/picture/GWorldPicture.h"

#include "plugin/picture/PictureEditor.h"
#include "plugin/picture/QuickDrawLoader.h"
#include "plugin/bridge/HostBridge.h"

namespace {

// Host pictures are at most this wide and high.
constexpr int32_t kMaxPictureSide = 32767;

// Writes one row of the world into the writer, by the world's depth.
void WriteRow(PictureWriter& writer, const unsigned char* source, int32_t width, short depth) {
  switch (depth) {
    case 32:
      writer.WriteRowFromARGB(source, width, true);
      break;
    case 24:
      writer.WriteRowFromRGB(source, width);
      break;
    default:  // 8: grey levels, whatever the world's colour table says
      writer.WriteGreyRow(source, 1, width, false);
      break;
  }
}

// The pixels of a locked world as a new picture, or null.
REALpicture ConvertPixels(const unsigned char* base, long rowBytes, int32_t width,
                          int32_t height, short depth) {
  if (width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
  REALpicture picture = REALNewPicture(width, height, 32);
  if (picture == nullptr) return nullptr;
  PictureWriter writer;
  const bool opened = writer.GetPictureEditor(picture, false, true);
  REALUnlockObject(picture);  // the writer holds its own reference
  if (!opened) return nullptr;
  const unsigned char* row = base;
  for (int32_t y = 0; y < height; ++y, row += rowBytes) {
    WriteRow(writer, row, width, depth);
    writer.NextRow();
  }
  return writer.RenderPictureWriter();
}

}  // namespace

REALpicture REALBuildPictureFromGWorld(GWorldPtr world) {
  if (world == nullptr) return nullptr;
  REALpicture result = nullptr;
  Rect bounds;
  qd::GetPortBounds(world, &bounds);
  const int32_t width = int32_t(bounds.right) - bounds.left;
  const int32_t height = int32_t(bounds.bottom) - bounds.top;
  PixMapHandle pixels = width >= 1 && height >= 1 ? qd::GetGWorldPixMap(world) : nullptr;
  const short depth = pixels != nullptr ? qd::GetPixDepth(pixels) : 0;
  if ((depth == 32 || depth == 24 || depth == 8) && qd::LockPixels(pixels)) {
    const auto* base = reinterpret_cast<const unsigned char*>(qd::GetPixBaseAddr(pixels));
    const long rowBytes = qd::GetPixRowBytes(pixels);
    const long pixelBytes = depth / 8;
    // A row shorter than its pixels would send the reading past the world's end.
    if (base != nullptr && rowBytes >= width * pixelBytes)
      result = ConvertPixels(base, rowBytes, width, height, depth);
    qd::UnlockPixels(pixels);
  }
  qd::DisposeGWorld(world);
  return result;
}
