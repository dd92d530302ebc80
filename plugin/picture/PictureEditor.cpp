#include "plugin/picture/PictureEditor.h"

#include "CoreGraphics.h"
#include "plugin/picture/PictureCopy.h"
#include "plugin/bridge/HostBridge.h"

PictureEditor::~PictureEditor() { Release(); }

PictureReader::~PictureReader() = default;

PictureWriter::~PictureWriter() = default;

void PictureEditor::Release() {
  if (descriptionLocked) {
    if (picture != nullptr) REALUnlockPictureDescription(picture);
    descriptionLocked = false;
  }
  if (clearCacheOnRelease && picture != nullptr) REALPictureClearCache(picture);
  if (picture != nullptr) {
    REALUnlockObject(picture);
    picture = nullptr;
  }
  // A closed editor's pixel operations touch nothing: the storage may be gone.
  pixelFormat = 0;
  cursor = baseAddress = nullptr;
  rowTable = nullptr;
  width = height = rowBytes = row = 0;
}

bool PictureEditor::GetPictureEditor(REALpicture pic, signed char forReading,
                                     signed char forWriting) {
  // Reopening on the picture held: the release may drop the last reference (a writer gives its
  // own back after opening), so one is kept across it.
  const bool reopening = pic != nullptr && pic == picture;
  if (reopening) REALLockObject(pic);
  Release();
  // The drawn copy of an unreachable picture is opened directly, never copied again.
  const bool opened = Open(pic, forReading != 0, forWriting != 0, true);
  if (reopening) REALUnlockObject(pic);
  return opened;
}

bool PictureEditor::Open(REALpicture pic, bool forReading, bool forWriting, bool copyAllowed) {
  if (pic == nullptr) return false;
  clearCacheOnRelease = forWriting;
  if (!IsDesktop && !IsConsole) TellApplicationKind();

  RBBoolean hasAlpha = 0;
  if (!REALGetPropValueUInt8(pic, "HasAlphaChannel", &hasAlpha)) hasAlpha = 0;

  if (IsConsole) return OpenConsole(pic);
  if (!LockPictureDescriptionAs(pic, &description, kPictureDescriptionBitmapContext)) {
    // A writer never works on a copy (its pixels would not reach the picture), and a picture
    // with alpha has no copy that keeps it.
    if (!hasAlpha && forReading && !forWriting && copyAllowed) return OpenCopy(pic, forReading);
    return OpenConsole(pic);
  }
  IsDesktop = true;
  return OpenBitmapContext(pic, hasAlpha != 0);
}

bool PictureEditor::Refuse(REALpicture pic) {
  REALUnlockPictureDescription(pic);
  return false;
}

bool PictureEditor::OpenBitmapContext(REALpicture pic, bool hasAlpha) {
  if (description.type != kPictureDescriptionBitmapContext || description.storage == nullptr) {
    return Refuse(pic);
  }
  auto context = static_cast<CGContextRef>(description.storage);
  auto* data = static_cast<unsigned char*>(CGBitmapContextGetData(context));
  const size_t bitsPerPixel = CGBitmapContextGetBitsPerPixel(context);
  const size_t contextWidth = CGBitmapContextGetWidth(context);
  const size_t contextHeight = CGBitmapContextGetHeight(context);
  const size_t bytesPerRow = CGBitmapContextGetBytesPerRow(context);
  const int32_t alphaInfo = int32_t(CGBitmapContextGetAlphaInfo(context) & 7);

  int32_t format = 0;
  if (hasAlpha) {
    // Only the premultiplied layouts are taken for pictures with alpha.
    if (alphaInfo == kCGImageAlphaPremultipliedFirst || alphaInfo == kCGImageAlphaPremultipliedLast) {
      format = alphaInfo;
    }
  } else if (alphaInfo >= 1 && alphaInfo <= 6) {
    format = alphaInfo;
  }
  if (format == 0 || bitsPerPixel != 32) return Refuse(pic);
  // Rows must hold their pixels, and every row offset must fit the cursor arithmetic.
  if (data == nullptr || contextWidth < 1 || contextHeight < 1 ||
      contextWidth > size_t(INT32_MAX) / 4 || bytesPerRow < contextWidth * 4 ||
      bytesPerRow > size_t(INT32_MAX) || contextHeight > size_t(INT32_MAX) / bytesPerRow) {
    return Refuse(pic);
  }

  descriptionLocked = true;
  REALLockObject(pic);
  picture = pic;
  rowBytes = int32_t(bytesPerRow);
  pixelFormat = format;
  baseAddress = cursor = data;
  width = int32_t(contextWidth);
  height = int32_t(contextHeight);
  row = 0;
  return true;
}

bool PictureEditor::OpenConsole(REALpicture pic) {
  if (IsDesktop) return false;
  if (!LockPictureDescriptionAs(pic, &description, kPictureDescriptionConsole)) return false;
  IsConsole = true;
  ConsoleRecord record;
  if (!ReadConsoleRecord(description, &record)) return Refuse(pic);

  REALLockObject(pic);
  picture = pic;
  descriptionLocked = true;
  pixelFormat = 8;
  row = 0;
  width = record.width;
  height = record.height;
  rowBytes = record.width * 4;
  rowTable = record.rows;
  baseAddress = cursor = reinterpret_cast<unsigned char*>(record.rows[0]);
  return true;
}

bool PictureEditor::OpenCopy(REALpicture pic, bool forReading) {
  int32_t w = 0, h = 0;
  if (!REALGetPropValueInt32(pic, "Width", &w)) w = 0;
  if (!REALGetPropValueInt32(pic, "Height", &h)) h = 0;
  if (w < 1 || h < 1) return OpenConsole(pic);
  REALpicture copy = REALNewPicture(w, h, 32);
  if (copy == nullptr) return OpenConsole(pic);

  if (REALgraphics graphics = REALGetPictureGraphics(copy)) {
    auto draw = reinterpret_cast<hostapi::GraphicsDrawPictureMethod>(
        REALLoadObjectMethod(graphics, hostapi::kDrawPictureDeclaration));
    if (draw != nullptr) {
      draw(graphics, pic, 0, 0, w, h, 0, 0, w, h);
    } else {
      AskForLegacyDrawPicture();
      OwnCopy(copy, pic, w, h, w, h);
    }
    REALUnlockObject(graphics);
  }
  const bool opened = Open(copy, forReading, false, false);
  REALUnlockObject(copy);
  return opened;
}

REALpicture PictureEditor::RenderPictureWriter() {
  REALpicture result = nullptr;
  if (picture != nullptr) {
    REALLockObject(picture);
    REALPictureClearCache(picture);
    result = picture;
  }
  Release();
  return result;
}
