// The picture entry points of the host: making pictures, locking their descriptions, clearing
// their cached rendering, their graphics objects and masks.
#include <climits>
#include <vector>

#include "host/EntryPoints.h"
#include "host/HostContext.h"
#include "host/pictures/Graphics.h"
#include "host/pictures/Picture.h"

namespace host {
namespace {

// Hosts before 2012.0 keep the description locked even when they refuse the wanted type, which
// is why the plug-in unlocks it all the same on those hosts.
bool LockSurvivesRefusal() { return CurrentConfig().VersionOrZero() < 2012.0; }

// Locks nest: a picture already locked (a reader open on it) is locked once more.
void Lock(Picture* picture) {
  // Counted before the new lock is taken: afterwards descriptionLocked() would no longer tell a
  // nested lock from a first one.
  if (picture->descriptionLocked()) Count("pictureNestedLocks");
  picture->LockDescription();
  Count("pictureLocks");
}

// Does the work of LockTyped and LockAny. A result of 1 means the record is filled and one lock is
// held, which the caller gives back through Unlock. A result of 0 leaves *out as it was, but on
// the older hosts a lock may have been taken even so.
RBBoolean LockDescription(const char* entry, REALpicture handle, REALpictureDescription* out,
                          int32_t wantedType, bool typed) {
  // The answer is kept instead of returning at once: an older host locks even on a refused entry,
  // and for that the picture has to be looked up first.
  const bool entered = Enter(entry);
  Picture* picture = FindObjectAs<Picture>(handle, entry);
  if (picture == nullptr) return 0;
  // A missing record is refused before the version rule below is reached, so this 0 comes without
  // a lock on every host.
  if (out == nullptr) {
    ReportViolation(entry, "passes no description record");
    return 0;
  }
  const PixelStore& store = picture->store();
  // A refused entry and an unwanted type end alike. With version 2011.4 the picture is locked and
  // 0 returned; from 2012.0 on, 0 is returned without a lock. A version of 0 counts as an older
  // host.
  if (!entered || (typed && store.descriptionType() != wantedType)) {
    if (LockSurvivesRefusal()) Lock(picture);
    return 0;
  }
  *out = REALpictureDescription{store.descriptionType(), store.storage(), picture->width(),
                                picture->height(), {0, 0, 0, 0}};
  Lock(picture);
  return 1;
}

extern "C" REALpicture NewPicture(int32_t width, int32_t height, int32_t depth) {
  if (!Enter("newPicture")) return nullptr;
  // No violation is reported for another depth; the caller just gets null.
  if (depth != 32) return nullptr;
  Picture* picture = Picture::CreateIn(NewPictureStoreKind(), width, height, false,
                                       CurrentAlphaInfo(false));
  return picture ? picture->handleAs<REALpicture>() : nullptr;
}

// Rows of rowBytes bytes, each pixel the bytes x, R, G, B: an opaque picture of a copy.
extern "C" REALpicture PictureFromBuffer(int32_t width, int32_t height, const void* pixels,
                                         int32_t rowBytes) {
  if (!Enter("REALBuildPictureFromBuffer")) return nullptr;
  // The order of the tests matters: width must be known to be at most INT32_MAX / 4 = 536870911
  // before width * 4 is worked out, or the product could overflow. Rows may be longer than their
  // pixels: 3 pixels need 12 bytes, and with rowBytes 16 the last 4 of each row are skipped.
  if (pixels == nullptr || width < 1 || height < 1 || width > INT32_MAX / 4 ||
      rowBytes < width * 4) {
    ReportViolation("REALBuildPictureFromBuffer", "is given no buffer of that size");
    return nullptr;
  }
  Picture* picture = Picture::CreateIn(NewPictureStoreKind(), width, height, false,
                                       CurrentAlphaInfo(false));
  if (picture == nullptr) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(pixels);
  std::vector<Rgba> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < height; ++y) {
    // Multiplied as size_t, since the offset can pass the int32_t range: row 40000 of 80000-byte
    // rows starts at byte 3200000000.
    const uint8_t* p = bytes + size_t(y) * size_t(rowBytes);
    // The first byte of each pixel is ignored and alpha is set to 255, so the bytes 9, 16, 32, 48
    // become Rgba{16, 32, 48, 255}.
    for (int32_t x = 0; x < width; ++x, p += 4) row[size_t(x)] = Rgba{p[1], p[2], p[3], 255};
    picture->WriteRow(0, y, width, row.data());
  }
  return picture->handleAs<REALpicture>();
}

extern "C" RBBoolean LockTyped(REALpicture picture, REALpictureDescription* out,
                               int32_t wantedType) {
  return LockDescription("REALLockPictureDescription", picture, out, wantedType, true);
}

// The 0 is only a filler: with typed false LockDescription does not compare it, and the caller
// reads the type from the record.
extern "C" RBBoolean LockAny(REALpicture picture, REALpictureDescription* out) {
  return LockDescription("lockPictureDescription", picture, out, 0, false);
}

extern "C" void Unlock(REALpicture handle) {
  if (!Enter("unlockPictureDescription")) return;
  Picture* picture = FindObjectAs<Picture>(handle, "unlockPictureDescription");
  if (picture == nullptr) return;
  // One call undoes one lock, so a picture locked twice needs two. A false answer is reported and
  // not counted, which keeps pictureUnlocks to the unlocks that took effect.
  if (!picture->UnlockDescription()) {
    ReportViolation("unlockPictureDescription",
                    "unlocks a picture description that is not locked");
    return;
  }
  Count("pictureUnlocks");
}

extern "C" void ClearCache(REALpicture handle) {
  if (!Enter("REALPictureClearCache")) return;
  Picture* picture = FindObjectAs<Picture>(handle, "REALPictureClearCache");
  if (picture == nullptr) return;
  picture->ClearCache();
  Count("pictureCacheClears");
}

extern "C" REALgraphics PictureGraphics(REALpicture handle) {
  if (!Enter("pluginPictureGraphicsGetter")) return nullptr;
  Picture* picture = FindObjectAs<Picture>(handle, "pluginPictureGraphicsGetter");
  Graphics* graphics = Graphics::Create(picture);
  return graphics ? graphics->handleAs<REALgraphics>() : nullptr;
}

extern "C" REALpicture PictureMask(REALpicture handle, RBBoolean create) {
  if (!Enter("REALGetPictureMask")) return nullptr;
  Picture* picture = FindObjectAs<Picture>(handle, "REALGetPictureMask");
  if (picture == nullptr) return nullptr;
  Picture* mask = picture->Mask(create != 0);
  if (mask == nullptr) return nullptr;
  // Taken only once the mask is known to exist. The pictures made by NewPicture and
  // PictureFromBuffer are handed out without this step.
  mask->PluginRetain();  // the caller's reference
  return mask->handleAs<REALpicture>();
}

// Initialising this constant registers the table as the program's static objects are set up, so
// nothing has to call into here. Each name is also the one its function gives to Enter; change
// both together.
const bool registered = ProvideEntryPoints({
    Entry<hostapi::newPicture>("newPicture", &NewPicture),
    Entry<hostapi::REALBuildPictureFromBuffer>("REALBuildPictureFromBuffer", &PictureFromBuffer),
    Entry<hostapi::REALLockPictureDescription>("REALLockPictureDescription", &LockTyped),
    Entry<hostapi::lockPictureDescription>("lockPictureDescription", &LockAny),
    Entry<hostapi::unlockPictureDescription>("unlockPictureDescription", &Unlock),
    Entry<hostapi::REALPictureClearCache>("REALPictureClearCache", &ClearCache),
    Entry<hostapi::pluginPictureGraphicsGetter>("pluginPictureGraphicsGetter",
                                                &PictureGraphics),
    Entry<hostapi::REALGetPictureMask>("REALGetPictureMask", &PictureMask),
});

}  // namespace
}  // namespace host
