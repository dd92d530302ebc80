#include "plugin/iconfamily/ImageImport.h"

#include <cstddef>

#include "IconServices.h"
#include "MemoryManager.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/MemberCatalogue.h"
#include "plugin/picture/PictureEditor.h"

namespace {

// Fills the member with A, R, G, B pixels: the picture's colours as they are, alpha the
// complement of the mask's red (black opaque, white transparent).
void EncodeAlphaPixels(PictureReader& picture, PictureReader& mask, int32_t size,
                       unsigned char* out) {
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < size; ++x, out += 4) {
      unsigned char r = 0, g = 0, b = 0;
      picture.ReadPixel(r, g, b);
      unsigned char m = 0, unusedGreen = 0, unusedBlue = 0;
      mask.ReadPixel(m, unusedGreen, unusedBlue);
      out[0] = static_cast<unsigned char>(255 - m);
      out[1] = r;
      out[2] = g;
      out[3] = b;
    }
    picture.NextRow();
    mask.NextRow();
  }
}

}  // namespace

RBBoolean SetIconImage(REALobject object, REALpicture pic, REALpicture mask) {
  IconFamilyClassData* data = FamilyInstance(object);
  if (data == nullptr) return false;
  data->LastError = -1;
  if (data->handle == nullptr) return false;

  PictureReader pictureReader;
  PictureReader maskReader;
  if (!pictureReader.GetPictureEditor(pic, true, false)) return false;
  if (!maskReader.GetPictureEditor(mask, true, false)) return false;
  const int32_t size = pictureReader.width;
  if (pictureReader.height != size || maskReader.width != size || maskReader.height != size) {
    return false;
  }
  // Nothing is scaled: the size alone names the member, and only seven sizes have one.
  const IconMember* member = FindAlphaMember(size);
  if (member == nullptr) return false;

  Handle bytes = NewHandleClear(member->dataLength);
  if (bytes == nullptr) return false;
  HLock(bytes);
  EncodeAlphaPixels(pictureReader, maskReader, size, reinterpret_cast<unsigned char*>(*bytes));
  HUnlock(bytes);
  const OSErr status = SetIconFamilyData(data->handle, member->type, bytes);
  DisposeHandle(bytes);
  data->LastError = status;
  return status == noErr;
}
