#include "HelperThreads.h"

#include "StripDeflate.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace pngcodec {

HelperThreads::HelperThreads(unsigned most, int failStartAfter)
    : most_(most), failStartAfter_(failStartAfter) {}

HelperThreads::~HelperThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

unsigned HelperThreads::started() {
  std::lock_guard<std::mutex> lock(mutex_);
  return unsigned(threads_.size());
}

void HelperThreads::StartUpTo(unsigned wanted) {
  std::lock_guard<std::mutex> lock(mutex_);
  while (!startFailed_ && threads_.size() < std::min(wanted, most_)) {
    if (failStartAfter_ > 0 && --failStartAfter_ == 0) {
      startFailed_ = true;
      break;
    }
    try {
      threads_.emplace_back(&HelperThreads::Serve, this);
    } catch (const std::system_error&) {
      startFailed_ = true;
    }
  }
}

bool HelperThreads::TakeJob(std::unique_lock<std::mutex>& lock) {
  if (next_ >= count_) return false;
  const unsigned index = next_++;
  ++running_;
  const Job job = job_;
  void* const context = context_;
  lock.unlock();
  job(context, index);
  lock.lock();
  if (--running_ == 0 && next_ >= count_) finished_.notify_all();
  return true;
}

void HelperThreads::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || next_ < count_; });
    if (stopping_) return;
    TakeJob(lock);
  }
}

void HelperThreads::Run(unsigned count, Job job, void* context) {
  if (count == 0) return;
  std::unique_lock<std::mutex> use(inUse_, std::try_to_lock);
  if (count == 1 || !use.owns_lock()) {
    for (unsigned i = 0; i < count; ++i) job(context, i);
    return;
  }
  StartUpTo(count - 1);
  std::unique_lock<std::mutex> lock(mutex_);
  job_ = job;
  context_ = context;
  count_ = count;
  next_ = 1;  // job 0 is the caller's
  ++running_;
  lock.unlock();
  work_.notify_all();
  job(context, 0);
  lock.lock();
  if (--running_ == 0 && next_ >= count_) finished_.notify_all();
  while (TakeJob(lock)) {
  }
  finished_.wait(lock, [this] { return running_ == 0; });
  count_ = next_ = 0;
  job_ = nullptr;
  context_ = nullptr;
}

HelperThreads& WriterHelpers() {
  // Never destroyed: a picture coded by another object's destructor at exit still finds them,
  // and the process's end stops the threads where they wait.
  static HelperThreads* const helpers = new HelperThreads(kMaxStrips - 1);
  return *helpers;
}

unsigned UsableCores() {
  static const unsigned cores = [] {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(CPU_COUNT(&set), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
  }();
  return cores;
}

}  // namespace pngcodec
