// Host exceptions raised by the plug-in, and NSExceptions turned into host exceptions.
#pragma once

class NSException;

// Raises an exception of the named class (a "RuntimeException" when the host cannot make one)
// with "Message" set to the ASCII message (no string for null) and "ErrorNumber" 0. Returns to
// the caller, which finishes normally; the host raises the exception once control returns to
// it. Missing entry points skip their step; nothing is reported.
void RaiseException(const char* className, const char* message);

// Logs the exception in one system log line and, when the companion component extends
// NSException, raises the host exception object the companion makes for it.
void RaiseNSExceptionQOX(NSException* exception);
