/*
 * Runs a piece of work inside an autorelease pool and turns an NSException into a script
 * exception. RunInCocoaFrame first lets CocoaInit contact the companion component, whose object
 * and readiness are remembered in two process-wide variables.
 */
#include "plugin/text/CocoaFrame.h"

#include "Foundation.h"
#include "plugin/text/Exceptions.h"

NSObject* instances = nullptr;

namespace {
bool ExceptionsInitialized = false;
}  // namespace

void CocoaInit() {
  if (instances == nullptr && NSException::respondsToSelector("GetInstancesDictionaryQOX")) {
    instances = static_cast<NSObject*>(NSException::sendClassMessage("GetInstancesDictionaryQOX"));
  }
  if (!ExceptionsInitialized && NSException::respondsToSelector("PrepareNSExceptionQOX")) {
    // No result of this message is looked at, so a flag records that it was sent.
    NSException::sendClassMessage("PrepareNSExceptionQOX");
    ExceptionsInitialized = true;
  }
}

bool RunInCocoaFrame(void (*work)(void* context), void* context) {
  CocoaInit();
  NSAutoreleasePool* pool = nullptr;
  bool ran = false;
  try {
    pool = NSAutoreleasePool::alloc()->init();
    work(context);
    ran = true;
  } catch (const ObjCThrown& thrown) {
    NSException* exception = thrown.exception();
    // Something other than an NSException was thrown, so it travels on once the pool is gone.
    if (exception == nullptr) {
      if (pool != nullptr) pool->release();
      throw;
    }
    // Raising comes before the pool's release, because the NSException may be autoreleased in that
    // pool.
    try {
      RaiseNSExceptionQOX(exception);
    } catch (...) {
      pool->release();
      throw;
    }
  } catch (...) {
    if (pool != nullptr) pool->release();
    throw;
  }
  pool->release();
  return ran;
}

void ResetCocoaStateForTests() {
  instances = nullptr;
  ExceptionsInitialized = false;
}
