/*
 * Implements an array that holds one reference to each of its objects and releases them when it is
 * destroyed.
 */
#include <new>

#include "AppKit.h"

NSArray::NSArray(const std::vector<NSObject*>& objects) {
  for (NSObject* object : objects) {
    // Null objects and those whose retain fails are left out, so later ones move down an index.
    if (object != nullptr && object->retain() != nullptr) objects_.push_back(object);
  }
}

NSArray::~NSArray() {
  for (NSObject* object : objects_) object->release();
}

NSArray* NSArray::arrayWithObjects(const std::vector<NSObject*>& objects) {
  NSArray* made = new (std::nothrow) NSArray(objects);
  return made ? static_cast<NSArray*>(made->autorelease()) : nullptr;
}

NSObject* NSArray::objectAtIndex(NSUInteger index) const {
  if (index >= objects_.size()) {
    // This must not return, since the access below is unchecked.
    NSException::raise(NSSTR("NSRangeException"), NSSTR("index beyond the bounds of the array"));
  }
  return objects_[index];
}

std::string NSArray::description() const {
  std::string text = "(";
  for (size_t i = 0; i < objects_.size(); ++i) {
    text += (i ? ", " : "") + objects_[i]->description();
  }
  return text + ")";
}
