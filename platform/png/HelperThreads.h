// Threads that large pictures' filtering and compression share out their work to, started when
// first needed and kept: handing a round of jobs to kept threads takes about 0.1 ms here, where
// starting and joining 7 threads took 0.25 to 0.55 ms, twice for each large picture (its bands,
// then its strips).
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pngcodec {

class HelperThreads {
 public:
  using Job = void (*)(void* context, unsigned index);

  // At most most threads; a thread whose start fails is not tried again. failStartAfter (for
  // tests): the Nth start (1 = the first) fails as if the system had no thread to give.
  explicit HelperThreads(unsigned most, int failStartAfter = 0);
  ~HelperThreads();
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

  // Runs job(context, 0) to job(context, count - 1), each once, and returns when all have run.
  // The calling thread runs job 0 and then whatever no helper has taken, so every job runs even
  // without helpers: none could start, or another thread is running jobs on them (this one then
  // runs all its own). A job must not throw, nor call Run.
  void Run(unsigned count, Job job, void* context);

  // The threads started so far (for tests).
  unsigned started();

 private:
  void StartUpTo(unsigned wanted);
  void Serve();
  // Takes the next job of the round under lock; false when none is left.
  bool TakeJob(std::unique_lock<std::mutex>& lock);

  const unsigned most_;
  int failStartAfter_;
  bool startFailed_ = false;
  std::mutex inUse_;  // held by the one caller whose round the threads serve
  std::mutex mutex_;
  std::condition_variable work_, finished_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  Job job_ = nullptr;
  void* context_ = nullptr;
  unsigned count_ = 0, next_ = 0, running_ = 0;
};

// The process's helpers for the PNG writer: one fewer than the most strips, the calling thread
// being the last.
HelperThreads& WriterHelpers();

// The cores this process may run on, taken once: a pinned run, or a machine that gives it fewer
// than it has, is not handed more threads than it can run. At least 1.
unsigned UsableCores();

}  // namespace pngcodec
