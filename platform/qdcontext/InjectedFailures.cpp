/*
 * Three calls each have an atomic countdown, 0 when disarmed: a test sets it to n, the next n - 1
 * calls pass, the nth is told to fail, and the counter then rests at 0.
 */
#include "InjectedFailures.h"

#include <atomic>

namespace platform::qd {
namespace {

std::atomic<int> newGWorldAfter{0};
std::atomic<QDErr> newGWorldStatus{memFullErr};
std::atomic<int> lockPixelsAfter{0};
std::atomic<int> beginContextAfter{0};

// Counts an armed counter down; true on the call that reaches zero.
bool CountDown(std::atomic<int>& after) {
  int n = after.load();
  // A failed exchange reloads n, so of two threads racing on a counter of 1 just one gets true.
  while (n > 0 && !after.compare_exchange_weak(n, n - 1)) {
  }
  return n == 1;
}

}  // namespace

bool NewGWorldFailsNow(QDErr* status) {
  if (!CountDown(newGWorldAfter)) return false;
  *status = newGWorldStatus.load();
  return true;
}

bool LockPixelsFailsNow() { return CountDown(lockPixelsAfter); }
bool QDBeginCGContextFailsNow() { return CountDown(beginContextAfter); }

}  // namespace platform::qd

namespace platform {
void FailNewGWorldAfter(int n, QDErr status) {
  // Stored before the counter is armed, so that the failing call finds its own status.
  qd::newGWorldStatus = status;
  qd::newGWorldAfter = n;
}
void FailLockPixelsAfter(int n) { qd::lockPixelsAfter = n; }
void FailQDBeginCGContextAfter(int n) { qd::beginContextAfter = n; }
}  // namespace platform
