// A pool object stands for one entry of the thread's pool stack (platform/corefoundation): its
// last release pops the entry, and an outer pool that goes first releases it.
#include "Foundation.h"
#include "FoundationObjects.h"

NSAutoreleasePool* NSAutoreleasePool::alloc() { return new NSAutoreleasePool; }

NSAutoreleasePool* NSAutoreleasePool::init() {
  if (token_ != 0) {
    platform::foundation::ReportMisuse("init sent twice to an NSAutoreleasePool");
    return this;
  }
  token_ = platform::PushAutoreleasePool(this, &platform::foundation::ReleaseObject);
  return this;
}

NSAutoreleasePool::~NSAutoreleasePool() {
  if (token_ != 0) platform::PopAutoreleasePool(token_);
}
