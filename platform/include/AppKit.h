// AppKit in the C++ form of Foundation.h: the workspace's file icons, images drawn through
// their nearest bitmap, and the current graphics context over a Core Graphics bitmap context.
//
// The rules of Foundation.h hold: convenience makers give autoreleased objects, objects go with
// their last release. Points are pixels (one scale everywhere). The current graphics context is
// one per process, like the plug-in's single script thread.
#pragma once

#include <cstddef>

#include "CoreGraphics.h"
#include "Foundation.h"
#include "IconServices.h"

using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;
using NSUInteger = unsigned long;
using NSInteger = long;
using BOOL = bool;
constexpr BOOL YES = true;
constexpr BOOL NO = false;

inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return CGRectMake(x, y, width, height);
}
inline NSSize NSMakeSize(CGFloat width, CGFloat height) { return NSSize{width, height}; }
constexpr NSRect NSZeroRect = {{0, 0}, {0, 0}};

enum NSCompositingOperation : NSUInteger {
  NSCompositeClear = 0,
  NSCompositeCopy = 1,
  NSCompositeSourceOver = 2,
};

// A fixed list of objects, each retained.
class NSArray : public NSObject {
 public:
  // Autoreleased; null entries are left out.
  static NSArray* arrayWithObjects(const std::vector<NSObject*>& objects);
  NSUInteger count() const { return objects_.size(); }
  // Raises "NSRangeException" for an index past the end, as the runtime does.
  NSObject* objectAtIndex(NSUInteger index) const;
  const char* className() const override { return "NSArray"; }
  std::string description() const override;

 protected:
  explicit NSArray(const std::vector<NSObject*>& objects);
  ~NSArray() override;

 private:
  std::vector<NSObject*> objects_;
};

// One bitmap of an image: a Core Graphics image, or a size of an icon family whose member is
// decoded when the bitmap is first asked for.
class NSImageRep : public NSObject {
 public:
  BOOL hasAlpha() const { return hasAlpha_; }
  NSInteger pixelsWide() const { return NSInteger(pixelsWide_); }
  NSInteger pixelsHigh() const { return NSInteger(pixelsHigh_); }
  // Borrowed; null when the member does not decode.
  CGImageRef CGImage() const;
  const char* className() const override { return "NSBitmapImageRep"; }
  std::string description() const override;

  // One reference owned by the caller; the image is retained. Null for a null image.
  static NSImageRep* newWithCGImage(CGImageRef image, BOOL hasAlpha);

 protected:
  NSImageRep(CGImageRef retained, BOOL hasAlpha);
  // A size of the family that source (retained) keeps; members as the family names them.
  NSImageRep(NSObject* source, IconFamilyHandle family, size_t pixels, BOOL hasAlpha,
             OSType alphaMember, OSType colourMember, OSType maskMember);
  ~NSImageRep() override;

 private:
  friend class NSImage;
  mutable CGImageRef image_;
  NSObject* source_ = nullptr;
  IconFamilyHandle family_ = nullptr;
  size_t pixelsWide_, pixelsHigh_;
  bool hasAlpha_;
  OSType members_[3] = {0, 0, 0};  // alpha, colour, mask
};

class NSImage : public NSObject {
 public:
  // Autoreleased: an image of the family's bitmaps (one for each size the family has as a
  // 32-bit member), sized as its largest. Never null while memory lasts; an image without
  // bitmaps is not valid.
  static NSImage* imageWithIconFamily(IconFamilyHandle family);
  // The same, taking the handle over (it is disposed of with the image) instead of copying it;
  // null, with the handle disposed of, when memory runs out.
  static NSImage* imageWithIconFamilyNoCopy(IconFamilyHandle family);

  BOOL isValid() const;
  NSSize size() const { return size_; }
  void setSize(NSSize size) { size_ = size; }
  NSArray* representations() const { return representations_; }  // borrowed

  // Draws the smallest bitmap at least as big as rect (else the biggest) into the current
  // graphics context, the from rectangle of the image (NSZeroRect: all of it) scaled onto rect.
  // Nothing is drawn without a current context or a bitmap.
  void drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation operation, CGFloat fraction);

  const char* className() const override { return "NSImage"; }
  std::string description() const override;

 protected:
  explicit NSImage(NSArray* retained, NSSize size);
  ~NSImage() override;

 private:
  NSArray* representations_;
  NSSize size_;
};

class NSGraphicsContext : public NSObject {
 public:
  // Borrowed; null when there is none.
  static NSGraphicsContext* currentContext();
  // Retains the new context and releases the one it replaces; null clears it.
  static void setCurrentContext(NSGraphicsContext* context);
  // Autoreleased; null when port is not a live Core Graphics bitmap context. The context is
  // retained for as long as the graphics context lives.
  static NSGraphicsContext* graphicsContextWithGraphicsPort(void* port, BOOL flipped);

  void* graphicsPort() const { return context_; }
  BOOL isFlipped() const { return flipped_; }
  void saveGraphicsState();
  // A restore without a save is refused and counted (platform::UnbalancedGraphicsStateCount).
  void restoreGraphicsState();
  void flushGraphics() {}  // bitmap contexts hold their pixels already

  const char* className() const override { return "NSGraphicsContext"; }
  std::string description() const override;

 protected:
  NSGraphicsContext(CGContextRef retained, BOOL flipped);
  ~NSGraphicsContext() override;

 private:
  CGContextRef context_;
  bool flipped_;
  long savedStates_ = 0;
};

class NSWorkspace : public NSObject {
 public:
  static NSWorkspace* sharedWorkspace();  // one per process, never released
  // Autoreleased: the icon that GetIconRefFromFile finds for the POSIX path (the file's custom
  // icon, a folder's, or that of the file's type); nil for a path that does not exist.
  NSImage* iconForFile(NSString* fullPath);
  const char* className() const override { return "NSWorkspace"; }

 private:
  NSWorkspace();
};

namespace platform {
// Makes the Nth following iconForFile: (1 = the next one) raise an NSException
// ("NSInternalInconsistencyException"); 0 disarms.
void FailIconForFileAfter(int n);
// Graphics states saved and not yet restored on live contexts, and restores refused for want of
// a save, for tests that hold callers to balanced use.
long SavedGraphicsStateCount();
long UnbalancedGraphicsStateCount();
}  // namespace platform
