#include "plugin/iconfamily/ImageImport.h"

#include <cstddef>
#include <vector>

#include "IconServices.h"
#include "MemoryManager.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/iconfamily/MemberCatalogue.h"
#include "plugin/picture/PictureEditor.h"

namespace {

// Fills the member with A, R, G, B pixels: the picture's colours as they are, alpha the
// complement of the mask's red (black opaque, white transparent). Read a row at a time, each
// picture's layout looked at once a row.
void EncodeAlphaPixels(PictureReader& picture, PictureReader& mask, int32_t size,
                       unsigned char* out) {
  std::vector<unsigned char> colours(size_t(size) * 3), levels(size_t(size) * 3);
  for (int32_t y = 0; y < size; ++y) {
    picture.ReadRowToRGB(colours.data(), size);
    mask.ReadRowToRGB(levels.data(), size);
    const unsigned char* rgb = colours.data();
    const unsigned char* m = levels.data();
    for (int32_t x = 0; x < size; ++x, out += 4, rgb += 3, m += 3) {
      out[0] = static_cast<unsigned char>(255 - m[0]);
      out[1] = rgb[0];
      out[2] = rgb[1];
      out[3] = rgb[2];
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
