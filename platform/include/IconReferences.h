// Icon Services: icon references, the registry of icons by creator and type, the system icons,
// drawing and hit-testing icons, and icon files.
//
// An IconRef is a reference-counted icon: AcquireIconRef adds an owner, ReleaseIconRef takes
// one away and the icon goes when none is left. Every call checks that its reference is live, so
// a stale or made-up value gives invalidIconRefErr (or false, or nothing drawn) rather than a
// wild access.
//
// The registry keeps one owner of every icon registered under a creator and type; the system
// icons (creator 'macs') are drawn by the project at build time and are always registered.
// Looking an icon up never fails: what is not found gives the generic document icon.
//
// Drawing and hit-testing place the icon, a square, in the given rectangle: as large as the
// shorter side, and on the longer side where the alignment says (centred when it says nothing).
#pragma once

#include "CoreFoundation.h"
#include "CoreGraphics.h"
#include "FileForks.h"  // the File Manager with its statuses
#include "IconServices.h"
#include "PlatformTypes.h"

#include <string>

struct OpaqueIconRef;
using IconRef = OpaqueIconRef*;

using IconAlignmentType = SInt16;
using IconTransformType = SInt16;
using IconServicesUsageFlags = UInt32;
using IconSelectorValue = UInt32;
using PlotIconRefFlags = UInt32;

enum : IconServicesUsageFlags { kIconServicesNormalUsageFlag = 0 };
enum : IconSelectorValue { kSelectorAllAvailableData = 0xFFFFFFFFu };
enum : SInt16 { kOnSystemDisk = -32768 };

// Alignment: bits 0-1 vertical (none, centre, top, bottom), bits 2-3 horizontal (none, centre,
// left, right).
enum : IconAlignmentType {
  kAlignNone = 0x00,
  kAlignVerticalCenter = 0x01,
  kAlignTop = 0x02,
  kAlignBottom = 0x03,
  kAlignHorizontalCenter = 0x04,
  kAlignAbsoluteCenter = 0x05,
  kAlignCenterTop = 0x06,
  kAlignCenterBottom = 0x07,
  kAlignLeft = 0x08,
  kAlignCenterLeft = 0x09,
  kAlignTopLeft = 0x0A,
  kAlignBottomLeft = 0x0B,
  kAlignRight = 0x0C,
  kAlignCenterRight = 0x0D,
  kAlignTopRight = 0x0E,
  kAlignBottomRight = 0x0F,
};

// Transforms: the low byte a state, bits 8-10 a label (1 to 7), bit 14 selected.
enum : IconTransformType {
  kTransformNone = 0x00,
  kTransformDisabled = 0x01,
  kTransformOffline = 0x02,
  kTransformOpen = 0x03,
  kTransformLabel1 = 0x0100,
  kTransformLabel7 = 0x0700,
  kTransformSelected = 0x4000,
};

enum : PlotIconRefFlags {
  kPlotIconRefNormalFlags = 0,
  kPlotIconRefNoImage = 0x02,
  kPlotIconRefNoMask = 0x04,
};

enum : OSType {
  kSystemIconsCreator = FourCC("macs"),
  kGenericDocumentIcon = FourCC("docu"),
  kGenericFolderIcon = FourCC("fldr"),
  kGenericApplicationIcon = FourCC("APPL"),
  kTextFileIcon = FourCC("TEXT"),
  kImageFileIcon = FourCC("PNGf"),
  kPhotoFileIcon = FourCC("JPEG"),
  kIconFileIcon = FourCC("icns"),
  kArchiveFileIcon = FourCC("ZIP "),
};

enum : OSErr {
  invalidIconRefErr = -2580,
  noSuchIconErr = -2581,
};

extern "C" {

// The registered icon of creator and type, else the system icon of the type, else the generic
// document icon; one owner for the caller. vRefNum is not looked at.
OSErr GetIconRef(SInt16 vRefNum, OSType creator, OSType iconType, IconRef* theIconRef);
// As GetIconRef for creator and type (0 for none), then the system icon of the file name
// extension, then that of the MIME type (either may be null), then the generic document.
OSErr GetIconRefFromTypeInfo(OSType creator, OSType iconType, CFStringRef extension,
                             CFStringRef mimeType, IconServicesUsageFlags usageFlags,
                             IconRef* iconRef);
// A file's icon: its custom icon when its Finder flags say it has one, the folder icon for a
// folder, else by its Finder type and its extension. fnfErr for a missing file. *theLabel is
// set to 0 (labels are not kept).
OSErr GetIconRefFromFile(const FSSpec* theFile, IconRef* theIconRef, SInt16* theLabel);
// Registers a copy of the family as the icon of creator and type, replacing an earlier one;
// the reference has one owner for the caller and one for the registry.
OSErr RegisterIconRefFromIconFamily(OSType creator, OSType iconType, IconFamilyHandle iconFamily,
                                    IconRef* theIconRef);
// Takes the registry's owner of the icon of creator and type; noSuchIconErr when none.
OSErr UnregisterIconRef(OSType creator, OSType iconType);

OSErr AcquireIconRef(IconRef theIconRef);
OSErr ReleaseIconRef(IconRef theIconRef);
OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners);

// A new family handle holding a copy of the icon's members (a composite's members are the
// foreground drawn over the background). Every selector gives all the data there is.
OSErr IconRefToIconFamily(IconRef theIconRef, IconSelectorValue whichIcons,
                          IconFamilyHandle* iconFamily);

// A new icon drawn as foreground over background; it owns one reference to each part.
OSErr CompositeIconRef(IconRef backgroundIconRef, IconRef foregroundIconRef,
                       IconRef* compositeIconRef);
// The parts of a composite (not acquired for the caller); both null for another icon.
OSErr IsIconRefComposite(IconRef compositeIconRef, IconRef* backgroundIconRef,
                         IconRef* foregroundIconRef);

// True when no pixel of the icon is opaque at all (also for a reference that is not live).
Boolean IsIconRefMaskEmpty(IconRef iconRef);
// True when the point, or any point of the test rectangle, falls on a pixel of the icon placed
// in iconRect whose mask is at least half opaque.
Boolean PtInIconRef(const Point* testPt, const Rect* iconRect, IconAlignmentType align,
                    IconServicesUsageFlags whichIcons, IconRef theIconRef);
Boolean RectInIconRef(const Rect* testRect, const Rect* iconRect, IconAlignmentType align,
                      IconServicesUsageFlags iconServicesUsageFlags, IconRef theIconRef);

// Draws the icon into the context in rect (the context's own coordinates), composited over
// what is there. A label transform tints the icon half way to labelColor (when given); selected
// darkens it by half; disabled and offline halve its opacity. paramErr for a null context or
// rectangle, invalidIconRefErr for a dead reference.
OSStatus PlotIconRefInContext(CGContextRef inContext, const CGRect* inRect,
                              IconAlignmentType inAlign, IconTransformType inTransform,
                              const RGBColor* inLabelColor, PlotIconRefFlags inFlags,
                              IconRef inIconRef);

// Reads an icon file into a new family handle: paramErr for a file that holds no sound icon
// family (also when its header claims more than the file holds), fnfErr for a missing file,
// ioErr for a folder or a read that fails, memFullErr.
OSErr ReadIconFromFSRef(const FSRef* ref, IconFamilyHandle* iconFamily);
// Writes the family as an icon file: to a temporary file beside it, then renamed over it, so a
// failed write leaves what was there. An empty handle writes an empty family. paramErr for a
// handle that holds no sound family, ioErr when the file cannot be written.
OSErr WriteIconFile(IconFamilyHandle iconFamily, const FSSpec* iconFile);

}  // extern "C"

namespace platform {
// Icons alive other than the system icons; tests compare before and after.
long LiveIconRefCount();
// Owners of icons beyond the one the registry keeps of each registered icon.
long HeldIconRefOwners();
// Makes the Nth following creation of an icon (1 = the next one) fail with memFullErr; 0
// disarms.
void FailIconRefCreationAfter(int n);
// Makes the Nth following write of an icon file (1 = the next one) fail with ioErr after half
// the bytes; 0 disarms.
void FailIconFileWriteAfter(int n);

// What the last calls were given, for tests of callers that pass arguments through.
struct IconRefCallRecord {
  long compositeCalls = 0;  // CompositeIconRef calls of any outcome
  OSType lastCreator = 0, lastType = 0;  // of GetIconRef and GetIconRefFromTypeInfo
  std::string lastExtension, lastMimeType;  // of GetIconRefFromTypeInfo; empty for null
  bool lastExtensionGiven = false, lastMimeTypeGiven = false;
  Point lastPoint{0, 0};
  Rect lastTestRect{0, 0, 0, 0}, lastIconRect{0, 0, 0, 0};  // of PtInIconRef / RectInIconRef
  IconAlignmentType lastHitAlign = 0;
  IconRef lastHitIcon = nullptr;
  CGRect lastPlotRect{};
  IconAlignmentType lastPlotAlign = 0;
  IconTransformType lastPlotTransform = 0;
  RGBColor lastPlotLabel{0, 0, 0};
  bool lastPlotLabelGiven = false;
  PlotIconRefFlags lastPlotFlags = 0;
};
IconRefCallRecord& IconRefCalls();
}  // namespace platform
