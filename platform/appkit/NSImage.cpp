// Images over the bitmaps of an icon family, drawn through the nearest one. The family is kept
// with the image and a member is decoded only when its size is drawn.
#include <new>

#include "AppKit.h"
#include "ImageRepresentations.h"
#include "MemoryManager.h"

namespace {

// The family bytes an image's bitmaps decode from, disposed of with the last of them.
class IconFamilyStore : public NSObject {
 public:
  // Owns the family from the call on: if no store can be made, the handle is disposed of at once
  // and the caller must not touch it.
  static IconFamilyStore* adopt(IconFamilyHandle family) {
    auto* made = new (std::nothrow) IconFamilyStore(family);
    if (made == nullptr) DisposeHandle(family);
    return made;
  }
  IconFamilyHandle family() const { return family_; }
  const char* className() const override { return "NSData"; }

 protected:
  explicit IconFamilyStore(IconFamilyHandle family) : family_(family) {}
  ~IconFamilyStore() override { DisposeHandle(family_); }

 private:
  IconFamilyHandle family_;
};

}  // namespace

NSImageRep::NSImageRep(CGImageRef retained, BOOL hasAlpha)
    : image_(retained),
      pixelsWide_(CGImageGetWidth(retained)),
      pixelsHigh_(CGImageGetHeight(retained)),
      hasAlpha_(hasAlpha) {}

// Takes over one reference to source, which the caller must have retained beforehand. The family
// is only borrowed and stays valid because source keeps it alive.
NSImageRep::NSImageRep(NSObject* source, IconFamilyHandle family, size_t pixels, BOOL hasAlpha,
                       OSType alphaMember, OSType colourMember, OSType maskMember)
    : image_(nullptr),
      source_(source),
      family_(family),
      pixelsWide_(pixels),
      pixelsHigh_(pixels),
      hasAlpha_(hasAlpha),
      members_{alphaMember, colourMember, maskMember} {}

NSImageRep::~NSImageRep() {
  if (image_ != nullptr) CGImageRelease(image_);
  if (source_ != nullptr) source_->release();
}

NSImageRep* NSImageRep::newWithCGImage(CGImageRef image, BOOL hasAlpha) {
  if (image == nullptr || CGImageRetain(image) == nullptr) return nullptr;
  NSImageRep* made = new (std::nothrow) NSImageRep(image, hasAlpha);
  // Gives back the reference meant for the object that could not be made.
  if (made == nullptr) CGImageRelease(image);
  return made;
}

// Decodes on first use and keeps the result, so later calls return the same image. A failed decode
// leaves image_ null and is tried again next time. The caller gets a borrowed reference, which
// lasts as long as this object.
CGImageRef NSImageRep::CGImage() const {
  if (image_ == nullptr && family_ != nullptr) {
    appkit::Representation bitmap;
    bitmap.pixelsWide = pixelsWide_;
    bitmap.pixelsHigh = pixelsHigh_;
    bitmap.alphaMember = members_[0];
    bitmap.colourMember = members_[1];
    bitmap.maskMember = members_[2];
    if (appkit::MakeRepresentationImage(family_, &bitmap)) image_ = bitmap.image;
  }
  return image_;
}

std::string NSImageRep::description() const {
  return "NSBitmapImageRep " + std::to_string(pixelsWide_) + "x" + std::to_string(pixelsHigh_) +
         (hasAlpha_ ? " alpha" : "");
}

NSImage::NSImage(NSArray* retained, NSSize size) : representations_(retained), size_(size) {}

NSImage::~NSImage() { representations_->release(); }

NSImage* NSImage::imageWithIconFamily(IconFamilyHandle family) {
  IconFamilyHandle copy = family;
  // HandToHand replaces the handle in copy with a duplicate, leaving the caller's own alone. A
  // null family or a failed copy becomes an empty handle, which yields an image without
  // representations for which isValid is false.
  if (family == nullptr || HandToHand(&copy) != noErr) copy = NewHandle(0);
  if (copy == nullptr) return nullptr;
  return imageWithIconFamilyNoCopy(copy);
}

// The family belongs to this call whatever the outcome; on failure it is disposed of along with
// the store.
NSImage* NSImage::imageWithIconFamilyNoCopy(IconFamilyHandle family) {
  IconFamilyStore* store = IconFamilyStore::adopt(family);
  if (store == nullptr) return nullptr;
  std::vector<NSObject*> reps;
  for (const appkit::Representation& size : appkit::ListRepresentations(family)) {
    // Each representation's destructor releases the store once, so each needs its own reference,
    // taken before construction.
    store->retain();
    NSImageRep* rep = new (std::nothrow)
        NSImageRep(store, family, size.pixelsWide, size.hasAlpha, size.alphaMember,
                   size.colourMember, size.maskMember);
    if (rep == nullptr) {
      store->release();
      continue;
    }
    reps.push_back(rep);
  }
  // With no representations this is the last reference, and the family goes with it, so the handle
  // must not be used below.
  store->release();  // the representations hold it now
  NSArray* list = NSArray::arrayWithObjects(reps);
  // The array has its own references; these are the ones from creation.
  for (NSObject* rep : reps) rep->release();
  if (list == nullptr) return nullptr;
  NSSize size = {0, 0};
  if (list->count() > 0) {
    // The listing runs from largest to smallest, so the first entry sets the image's size: a
    // family with 128 and 32 pixels measures 128 x 128, an empty one 0 x 0.
    auto* biggest = static_cast<NSImageRep*>(list->objectAtIndex(0));
    size = NSMakeSize(CGFloat(biggest->pixelsWide()), CGFloat(biggest->pixelsHigh()));
  }
  // The array is autoreleased, so the image needs a reference of its own, which its destructor
  // releases.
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
  // Chosen by size first, so that only the bitmap drawn is decoded.
  std::vector<appkit::Representation> sizes;
  for (NSUInteger i = 0; i < representations_->count(); ++i) {
    auto* rep = static_cast<NSImageRep*>(representations_->objectAtIndex(i));
    appkit::Representation size;
    size.pixelsWide = size_t(rep->pixelsWide());
    size.pixelsHigh = size_t(rep->pixelsHigh());
    // Entries keep the order of representations_, so the chosen index is good for both lists.
    sizes.push_back(size);
  }
  const size_t chosen = appkit::NearestRepresentation(sizes, rect.size.width, rect.size.height);
  if (chosen == sizes.size()) return;
  auto* rep = static_cast<NSImageRep*>(representations_->objectAtIndex(chosen));
  appkit::Representation bitmap = sizes[chosen];
  // Borrowed from the representation, so it must not be released here; DrawRepresentation retains
  // it while drawing.
  bitmap.image = rep->CGImage();
  if (bitmap.image == nullptr) return;
  appkit::DrawRepresentation(static_cast<CGContextRef>(current->graphicsPort()), rect, bitmap,
                             size_, fromRect, operation == NSCompositeCopy, fraction);
}

std::string NSImage::description() const {
  return "NSImage " + std::to_string(int(size_.width)) + "x" + std::to_string(int(size_.height)) +
         " " + representations_->description();
}
