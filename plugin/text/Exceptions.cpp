/*
 * Raises host exceptions, either built here from a class name and message or made by the companion
 * component from an NSException. In both functions the plug-in gives up its own reference once the
 * exception has been raised.
 */
#include "plugin/text/Exceptions.h"

#include <cstring>
#include <new>

#include "Foundation.h"
#include "plugin/bridge/HostBridge.h"
#include "plugin/text/TextEncodings.h"
#include "plugin/text/UnicodeString.h"

void RaiseException(const char* className, const char* message) {
  REALstring text = nullptr;
  REALobject exception = nullptr;
  try {
    if (message != nullptr) {
      // This call may itself run out of memory and come back into RaiseException; a flag in
      // REALBuildUnicodeString stops the nesting there.
      text = REALBuildUnicodeString(message, int64_t(std::strlen(message)), kTextEncodingASCII);
    }
    if (className != nullptr) exception = REALNewInstance(className);
    // Reached for a null class name as well as for a class the host cannot make.
    if (exception == nullptr) exception = REALNewInstance("RuntimeException");
    if (exception != nullptr) {
      REALSetPropValueString(exception, "Message", text);
      REALSetPropValueInt32(exception, "ErrorNumber", 0);
      REALRaiseException(exception);
    }
  } catch (const std::bad_alloc&) {  // raising never fails visibly: what was made is released
  }
  // Stands apart from the block above so that whatever was made before an allocation failure is
  // still released.
  try {
    if (exception != nullptr) REALUnlockObject(exception);
    if (text != nullptr) REALUnlockString(text);
  } catch (const std::bad_alloc&) {
  }
}

void RaiseNSExceptionQOX(NSException* exception) {
  if (exception == nullptr) return;
  NSLog("A %@: %@, Info: %@\n", exception->name(), exception->reason(), exception->userInfo());
  if (!NSException::respondsToSelector("NewNSExceptionQOX:")) return;
  REALobject made =
      static_cast<REALobject>(NSException::sendClassMessage("NewNSExceptionQOX:", exception));
  // Without a host object the log line is all that remains of the exception.
  if (made == nullptr) return;
  REALRaiseException(made);
  REALUnlockObject(made);
}
