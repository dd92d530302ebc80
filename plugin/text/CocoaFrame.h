// The frame around every piece of plug-in work that uses AppKit: an autorelease pool for the
// work, and no NSException escaping into the host.
#pragma once

class NSObject;

// The companion component's object, kept once it answers; null until then.
extern NSObject* instances;

// Asks the companion component (when NSException answers for it) for its object and to
// prepare; each is asked again on later calls until it has answered.
void CocoaInit();

// Runs work(context) inside a pool and a handler of the runtime's exceptions. An NSException
// is logged and raised in the script (RaiseNSExceptionQOX) and gives false; any other exception
// passes on after the pool is released. True when the work ran to its end.
bool RunInCocoaFrame(void (*work)(void* context), void* context);

// The same for a callable; the failure result stands when an NSException was caught.
template <class Result, class Work>
Result InCocoaFrame(Result failure, Work work) {
  struct Call {
    Work* work;
    Result result;
  } call{&work, failure};
  bool ran = RunInCocoaFrame([](void* context) {
    Call* c = static_cast<Call*>(context);
    c->result = (*c->work)();
  }, &call);
  return ran ? call.result : failure;
}

// Tests start each case with the companion's answers forgotten.
void ResetCocoaStateForTests();
