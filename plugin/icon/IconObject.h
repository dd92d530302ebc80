// The IconQOX object: one reference to a system icon.
#pragma once

#include <cstddef>

#include "abi/HostInterface.h"

// Instance data of every IconQOX object; the host reads and writes each field as a property.
struct IconClassData {
  void* handle;        // 0: the IconRef; null for none
  RBBoolean Valid;     // 4: the object holds an icon it may use
  int32_t LastError;   // 8: status of the last operation that reports one
  RBBoolean Release;   // 12: the object owns one reference to the icon
};
static_assert(offsetof(IconClassData, Valid) == 4, "Valid property offset");
static_assert(offsetof(IconClassData, LastError) == 8, "LastError property offset");
static_assert(offsetof(IconClassData, Release) == 12, "Release property offset");
static_assert(sizeof(IconClassData) == 16, "instance data size in the class record");

// The record inside an IconQOX object; null for a null object.
IconClassData* IconInstance(REALobject object);

// Fills a record kept by the caller as "Constructor(f as folderitem)" fills an object's: the
// file's icon, owned by the record, or nothing.
void MakeIconFileInternal(IconClassData* data, REALfolderItem file);

// Class destructor.
void IconDestructor(REALobject object);

// "DrawIcon(g, x, y, width, height[, align[, transform]])"
void DrawIcon6(REALobject object, REALgraphics g, int32_t x, int32_t y, int32_t width,
               int32_t height);
void DrawIcon7(REALobject object, REALgraphics g, int32_t x, int32_t y, int32_t width,
               int32_t height, int32_t align);
void DrawIcon8(REALobject object, REALgraphics g, int32_t x, int32_t y, int32_t width,
               int32_t height, int32_t align, int32_t transform);
// "DrawIconCGContext(CGContextHandle, x, y, width, height, align, transform, flags, labelColor)"
void DrawIcon8CG(REALobject object, int32_t context, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t align, int32_t transform, int32_t flags,
                 RBColor labelColor);
// "Constructor(f as folderitem)"
void MakeIconFile(REALobject object, REALfolderItem file);
// "IconFamily as IconFamilyQOX"
REALobject rbIconRefToIconFamily(REALobject object);
// "IsIconRefMaskEmpty as boolean"
RBBoolean rbIsIconRefMaskEmpty(REALobject object);
// "GetForeground as IconQOX", "GetBackground as IconQOX"
REALobject rbGetForeground(REALobject object);
REALobject rbGetBackground(REALobject object);
// "RetainCount as integer"
int32_t RetainCount(REALobject object);
// "Constructor(type, creator, extension, mime)" and "Constructor(type, creator)"
void MakeIconObject4(REALobject object, REALstring type, REALstring creator,
                     REALstring extension, REALstring mime);
void MakeIconObject3(REALobject object, REALstring type, REALstring creator);
// "PointInIcon(pointx, pointy, x, y, width, height, align) as boolean"
RBBoolean PointIcon(REALobject object, int32_t pointx, int32_t pointy, int32_t x, int32_t y,
                    int32_t width, int32_t height, int32_t align);
// "RectInIcon(rectx, recty, rectwidth, rectheight, x, y, width, height, align) as boolean"
RBBoolean RectIcon(REALobject object, int32_t rectx, int32_t recty, int32_t rectwidth,
                   int32_t rectheight, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t align);
// Global "CompositeIconsQOX(ForeGround as IconQOX, BackGround as IconQOX) as IconQOX"
REALobject CompositeIcons(REALobject foreground, REALobject background);
