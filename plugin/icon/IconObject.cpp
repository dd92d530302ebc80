/*
 * Keeps one IconRef in each IconQOX record and passes it to Icon Services to be drawn, hit-tested,
 * split, combined or converted. Methods reach the record through IconInstance and give up quietly
 * when there is none. Constructors run Clear first and Hold only after the platform call succeeds,
 * so a failed one leaves an empty, invalid object. The Release flag decides whether the reference
 * is given back when the icon is replaced or the object destroyed. Methods that report a status
 * set LastError to -1 first, so an early return still reads as a failure.
 */
#include "plugin/icon/IconObject.h"

#include "IconReferences.h"
#include "plugin/bridge/ClassRecords.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/iconfamily/IconFamilyObject.h"
#include "plugin/text/StringConversion.h"

namespace {

IconRef IconOf(const IconClassData* data) { return static_cast<IconRef>(data->handle); }

// First step of every constructor: give back an owned icon and forget it.
void Clear(IconClassData* data) {
  if (data->handle != nullptr) {
    // An icon the object does not own is only forgotten; releasing it would use up a reference
    // that belongs to another holder.
    if (data->Release) ReleaseIconRef(IconOf(data));
    data->handle = nullptr;
  }
  data->Valid = false;
  data->Release = false;
}

// Takes over a reference the caller already has, without retaining it again. The record must be
// new or cleared, because the old handle is overwritten without being released.
void Hold(IconClassData* data, IconRef icon) {
  data->handle = icon;
  data->Valid = true;
  data->Release = true;
}

// Coordinates go to the platform as signed 16-bit values: the low 16 bits of the 32-bit value
// (or sum), as the platform's own callers pass them.
int16_t Low16(int32_t value) { return int16_t(uint16_t(uint32_t(value))); }
// The sum is made unsigned, so it wraps instead of overflowing: 32767 + 1 comes out as -32768.
int16_t Low16Sum(int32_t a, int32_t b) { return int16_t(uint16_t(uint32_t(a) + uint32_t(b))); }

// A Rect is ordered top, left, bottom, right: x 10, y 20, width 32, height 48 give {20, 10, 68,
// 42}.
Rect RectOf(int32_t x, int32_t y, int32_t width, int32_t height) {
  return Rect{Low16(y), Low16(x), Low16Sum(y, height), Low16Sum(x, width)};
}

// An 8-bit component of the host colour spread over 16 bits: 0xFF becomes 0xFFFF.
uint16_t Component(RBColor colour, int shift) { return uint16_t(((colour >> shift) & 0xFF) * 257); }

// A new IconQOX owning one reference to part, acquired for it; nil when none can be made.
REALobject PartObject(IconClassData* data, bool foreground) {
  data->LastError = -1;
  if (data->handle == nullptr) return nullptr;
  IconRef background = nullptr, foregroundPart = nullptr;
  data->LastError = IsIconRefComposite(IconOf(data), &background, &foregroundPart);
  if (data->LastError != noErr) return nullptr;
  REALobject made = REALNewInstance("IconQOX");
  IconClassData* part = IconInstance(made);
  if (part == nullptr) return nullptr;
  IconRef kept = foreground ? foregroundPart : background;
  // Hold adds no reference, yet the new object will release one when destroyed, so that one has to
  // be acquired here.
  AcquireIconRef(kept);
  Hold(part, kept);
  return made;
}

}  // namespace

// The cast holds only while the class registered as PluginClass::Icon has instance data laid out
// as IconClassData.
IconClassData* IconInstance(REALobject object) {
  return static_cast<IconClassData*>(ClassInstanceData(object, PluginClass::Icon));
}

void IconDestructor(REALobject object) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return;
  if (data->handle != nullptr && data->Release) ReleaseIconRef(IconOf(data));
  // With the handle and the flag cleared, a second call finds nothing to release.
  data->handle = nullptr;
  data->Release = false;
}

// Nothing is drawn into host graphics on this platform.
void DrawIcon6(REALobject object, REALgraphics, int32_t, int32_t, int32_t, int32_t) {
  if (IconClassData* data = IconInstance(object)) data->LastError = -1;
}
void DrawIcon7(REALobject object, REALgraphics, int32_t, int32_t, int32_t, int32_t, int32_t) {
  if (IconClassData* data = IconInstance(object)) data->LastError = -1;
}
void DrawIcon8(REALobject object, REALgraphics, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t) {
  if (IconClassData* data = IconInstance(object)) data->LastError = -1;
}

// Draws into a CGContext whose address the script passes as an integer. A labelColor of 0xFF8000
// reaches the plot call as red 0xFFFF, green 0x8080 and blue 0.
void DrawIcon8CG(REALobject object, int32_t context, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t align, int32_t transform, int32_t flags,
                 RBColor labelColor) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return;
  data->LastError = -1;
  // Valid is a script property as well, so setting it to false stops drawing even while a handle
  // is present.
  if (context == 0 || !data->Valid) return;
  // The host's colour word: red in bits 16-23, green 8-15, blue 0-7.
  const RGBColor label = {Component(labelColor, 16), Component(labelColor, 8),
                          Component(labelColor, 0)};
  // The rectangle is in floating point, so these coordinates are not cut to 16 bits as they are
  // for the hit tests.
  const CGRect rect = CGRectMake(CGFloat(x), CGFloat(y), CGFloat(width), CGFloat(height));
  // The parameter is signed; passing through uint32_t keeps an address with its top bit set from
  // being sign-extended if pointers are wider.
  CGContextRef cg = reinterpret_cast<CGContextRef>(static_cast<uintptr_t>(uint32_t(context)));
  data->LastError = PlotIconRefInContext(cg, &rect, Low16(align), Low16(transform), &label,
                                         PlotIconRefFlags(flags), IconOf(data));
}

// The old icon is dropped before the file is looked at, so a folderitem without an FSSpec also
// empties the record. Failure shows in Valid and the null handle; LastError is not written.
void MakeIconFileInternal(IconClassData* data, REALfolderItem file) {
  if (data == nullptr) return;
  Clear(data);
  FSSpec spec;
  if (!REALFSSpecFromFolderItem(&spec, file)) return;
  IconRef icon = nullptr;
  // The label is fetched along with the icon and then dropped.
  SInt16 label = 0;
  if (GetIconRefFromFile(&spec, &icon, &label) == noErr) Hold(data, icon);
}

void MakeIconFile(REALobject object, REALfolderItem file) {
  // An object without a record needs no test here, since the internal function returns on null.
  MakeIconFileInternal(IconInstance(object), file);
}

REALobject rbIconRefToIconFamily(REALobject object) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return nullptr;
  REALobject made = REALNewInstance("IconFamilyQOX");
  if (made == nullptr) return nullptr;
  data->LastError = -1;
  IconFamilyClassData* family = FamilyInstance(made);
  // From here on the new object exists, so each failing path has to unlock it before returning
  // nil.
  if (data->handle == nullptr || family == nullptr) {
    REALUnlockObject(made);
    return nullptr;
  }
  IconFamilyHandle handle = nullptr;
  data->LastError = IconRefToIconFamily(IconOf(data), kSelectorAllAvailableData, &handle);
  // The handle decides between success and nil, which is why it starts as null; the status only
  // goes to LastError.
  if (handle == nullptr) {
    REALUnlockObject(made);
    return nullptr;
  }
  family->handle = handle;
  // The conversion made a new handle, so the family owns it and does not depend on this icon
  // staying alive.
  family->Release = true;
  family->Valid = true;
  return made;
}

RBBoolean rbIsIconRefMaskEmpty(REALobject object) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return false;
  data->LastError = -1;
  if (data->handle == nullptr) return false;
  // The platform call answers with a Boolean and no status, so LastError keeps its -1. False is
  // also the answer for an object without an icon.
  return IsIconRefMaskEmpty(IconOf(data)) ? true : false;
}

REALobject rbGetForeground(REALobject object) {
  IconClassData* data = IconInstance(object);
  return data != nullptr ? PartObject(data, true) : nullptr;
}

REALobject rbGetBackground(REALobject object) {
  IconClassData* data = IconInstance(object);
  return data != nullptr ? PartObject(data, false) : nullptr;
}

// Counts the owners of the icon across the system, not just this object. Zero can also mean no
// icon or a failed call, which LastError tells apart from a real count.
int32_t RetainCount(REALobject object) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return 0;
  data->LastError = -1;
  if (data->handle == nullptr) return 0;
  UInt16 owners = 0;
  data->LastError = GetIconRefOwners(IconOf(data), &owners);
  return data->LastError == noErr ? int32_t(owners) : 0;
}

void MakeIconObject4(REALobject object, REALstring type, REALstring creator,
                     REALstring extension, REALstring mime) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return;
  Clear(data);
  // A null string becomes code 0, or null text below, so the lookup goes by whichever of the four
  // parts were given.
  const OSType typeCode = type != nullptr ? REALstringToOSType(type) : 0;
  const OSType creatorCode = creator != nullptr ? REALstringToOSType(creator) : 0;
  CFStringRef extensionText = extension != nullptr ? RBString2CFString(extension) : nullptr;
  CFStringRef mimeText = mime != nullptr ? RBString2CFString(mime) : nullptr;
  IconRef icon = nullptr;
  if (GetIconRefFromTypeInfo(creatorCode, typeCode, extensionText, mimeText,
                             kIconServicesNormalUsageFlag, &icon) == noErr) {
    Hold(data, icon);
  }
  // Both strings are released whether or not an icon was found. The tests are needed because
  // CFRelease must not be given null.
  if (extensionText != nullptr) CFRelease(extensionText);
  if (mimeText != nullptr) CFRelease(mimeText);
}

void MakeIconObject3(REALobject object, REALstring type, REALstring creator) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return;
  Clear(data);
  const OSType creatorCode = REALstringToOSType(creator);
  const OSType typeCode = REALstringToOSType(type);
  IconRef icon = nullptr;
  // The platform takes creator before type, the reverse of the script's order; swapping them would
  // look up a different icon.
  if (GetIconRef(kOnSystemDisk, creatorCode, typeCode, &icon) == noErr) Hold(data, icon);
}

RBBoolean PointIcon(REALobject object, int32_t pointx, int32_t pointy, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t align) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return false;
  // A Point is ordered vertical, then horizontal: pointx 5 and pointy 9 give {9, 5}.
  const Point point = {Low16(pointy), Low16(pointx)};
  const Rect iconRect = RectOf(x, y, width, height);
  // The answer fits the drawn icon only if the rectangle and align are the ones it was plotted
  // with.
  return PtInIconRef(&point, &iconRect, Low16(align), kIconServicesNormalUsageFlag, IconOf(data))
             ? true
             : false;
}

// Both rectangles must use the same coordinate system; each is cut to 16 bits by RectOf. LastError
// is left as it was.
RBBoolean RectIcon(REALobject object, int32_t rectx, int32_t recty, int32_t rectwidth,
                   int32_t rectheight, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t align) {
  IconClassData* data = IconInstance(object);
  if (data == nullptr) return false;
  const Rect testRect = RectOf(rectx, recty, rectwidth, rectheight);
  const Rect iconRect = RectOf(x, y, width, height);
  return RectInIconRef(&testRect, &iconRect, Low16(align), kIconServicesNormalUsageFlag,
                       IconOf(data))
             ? true
             : false;
}

REALobject CompositeIcons(REALobject foreground, REALobject background) {
  IconClassData* fore = IconInstance(foreground);
  IconClassData* back = IconInstance(background);
  if (fore == nullptr || back == nullptr) return nullptr;
  IconRef composite = nullptr;
  // The background goes first here, opposite to this function's own parameters. Failure is
  // reported as nil alone, without changing LastError in either input.
  if (CompositeIconRef(IconOf(back), IconOf(fore), &composite) != noErr || composite == nullptr) {
    return nullptr;
  }
  REALobject made = REALNewInstance("IconQOX");
  IconClassData* data = IconInstance(made);
  if (data == nullptr) {
    if (made != nullptr) REALUnlockObject(made);
    // Without a record to hold it, the composite's reference must be given back here.
    ReleaseIconRef(composite);
    return nullptr;
  }
  // The object takes over the reference CompositeIconRef returned, so none is added or released.
  Hold(data, composite);
  return made;
}
