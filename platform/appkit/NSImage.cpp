// Images over the bitmaps of an icon family, drawn through the nearest one.
#include <new>

#include "AppKit.h"
#include "ImageRepresentations.h"

NSImageRep::NSImageRep(CGImageRef retained, BOOL hasAlpha)
    : image_(retained),
      pixelsWide_(CGImageGetWidth(retained)),
      pixelsHigh_(CGImageGetHeight(retained)),
      hasAlpha_(hasAlpha) {}

NSImageRep::~NSImageRep() { CGImageRelease(image_); }

NSImageRep* NSImageRep::newWithCGImage(CGImageRef image, BOOL hasAlpha) {
  if (image == nullptr || CGImageRetain(image) == nullptr) return nullptr;
  NSImageRep* made = new (std::nothrow) NSImageRep(image, hasAlpha);
  if (made == nullptr) CGImageRelease(image);
  return made;
}

std::string NSImageRep::description() const {
  return "NSBitmapImageRep " + std::to_string(pixelsWide_) + "x" + std::to_string(pixelsHigh_) +
         (hasAlpha_ ? " alpha" : "");
}

NSImage::NSImage(NSArray* retained, NSSize size) : representations_(retained), size_(size) {}

NSImage::~NSImage() { representations_->release(); }

NSImage* NSImage::imageWithIconFamily(IconFamilyHandle family) {
  std::vector<appkit::Representation> bitmaps = appkit::RepresentationsFromIconFamily(family);
  std::vector<NSObject*> reps;
  for (const appkit::Representation& bitmap : bitmaps) {
    if (NSImageRep* rep = NSImageRep::newWithCGImage(bitmap.image, bitmap.hasAlpha)) {
      reps.push_back(rep);
    }
  }
  appkit::ReleaseRepresentations(&bitmaps);
  NSArray* list = NSArray::arrayWithObjects(reps);
  for (NSObject* rep : reps) rep->release();  // the list holds them now
  if (list == nullptr) return nullptr;
  NSSize size = {0, 0};
  if (list->count() > 0) {
    auto* biggest = static_cast<NSImageRep*>(list->objectAtIndex(0));
    size = NSMakeSize(CGFloat(biggest->pixelsWide()), CGFloat(biggest->pixelsHigh()));
  }
  list->retain();
  NSImage* made = new (std::nothrow) NSImage(list, size);
  if (made == nullptr) {
    list->release();
    return nullptr;
  }
  return static_cast<NSImage*>(made->autorelease());
}

BOOL NSImage::isValid() const { return representations_->count() > 0; }

void NSImage::drawInRect(NSRect rect, NSRect fromRect, NSCompositingOperation operation,
                         CGFloat fraction) {
  NSGraphicsContext* current = NSGraphicsContext::currentContext();
  if (current == nullptr || operation == NSCompositeClear) return;
  std::vector<appkit::Representation> bitmaps;
  for (NSUInteger i = 0; i < representations_->count(); ++i) {
    auto* rep = static_cast<NSImageRep*>(representations_->objectAtIndex(i));
    bitmaps.push_back({rep->CGImage(), size_t(rep->pixelsWide()), size_t(rep->pixelsHigh()),
                       rep->hasAlpha()});
  }
  const size_t chosen =
      appkit::NearestRepresentation(bitmaps, rect.size.width, rect.size.height);
  if (chosen == bitmaps.size()) return;
  appkit::DrawRepresentation(static_cast<CGContextRef>(current->graphicsPort()), rect,
                             bitmaps[chosen], size_, fromRect, operation == NSCompositeCopy,
                             fraction);
}

std::string NSImage::description() const {
  return "NSImage " + std::to_string(int(size_.width)) + "x" + std::to_string(int(size_.height)) +
         " " + representations_->description();
}
