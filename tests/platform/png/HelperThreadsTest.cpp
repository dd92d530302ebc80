// The PNG writer's helper threads: every job of a round runs once, whoever runs it, with
// helpers, without any (none could start), and when another thread holds them.
#include "platform/png/HelperThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

using pngcodec::HelperThreads;

struct Round {
  std::vector<std::atomic<int>> runs;
  std::vector<std::thread::id> ranOn;
  explicit Round(unsigned count) : runs(count), ranOn(count) {}
};

void Count(void* context, unsigned index) {
  Round* round = static_cast<Round*>(context);
  round->runs[index]++;
  round->ranOn[index] = std::this_thread::get_id();
}

void ExpectEachRanOnce(const Round& round) {
  for (size_t i = 0; i < round.runs.size(); ++i) EXPECT_EQ(round.runs[i].load(), 1) << "job " << i;
}

TEST(HelperThreads, EveryJobRunsOnceAndTheCallerRunsTheFirst) {
  HelperThreads helpers(3);
  for (unsigned count : {1u, 2u, 4u, 9u}) {
    for (int repeat = 0; repeat < 20; ++repeat) {
      Round round(count);
      helpers.Run(count, Count, &round);
      ExpectEachRanOnce(round);
      EXPECT_EQ(round.ranOn[0], std::this_thread::get_id()) << count << " jobs";
    }
  }
  EXPECT_EQ(helpers.started(), 3u);  // kept between rounds, never more than asked for
}

TEST(HelperThreads, WithoutHelpersTheCallerRunsEveryJob) {
  for (int failing : {1, 2}) {
    HelperThreads helpers(4, failing);
    Round round(6);
    helpers.Run(6, Count, &round);
    ExpectEachRanOnce(round);
    EXPECT_EQ(helpers.started(), unsigned(failing - 1));
    if (failing == 1) {
      for (const std::thread::id& id : round.ranOn) EXPECT_EQ(id, std::this_thread::get_id());
    }
    // A failed start is not retried on the next round.
    Round again(6);
    helpers.Run(6, Count, &again);
    ExpectEachRanOnce(again);
    EXPECT_EQ(helpers.started(), unsigned(failing - 1));
  }
}

// While one thread's round holds the helpers, another thread's round runs on that thread alone.
TEST(HelperThreads, ARoundWhileTheHelpersAreBusyRunsOnItsOwnThread) {
  HelperThreads helpers(2);
  std::atomic<bool> release{false}, holding{false};
  struct Hold {
    std::atomic<bool>* release;
    std::atomic<bool>* holding;
  } hold{&release, &holding};
  std::thread owner([&] {
    helpers.Run(2, [](void* context, unsigned index) {
      Hold* h = static_cast<Hold*>(context);
      if (index != 0) return;
      h->holding->store(true);
      while (!h->release->load()) std::this_thread::yield();
    }, &hold);
  });
  while (!holding.load()) std::this_thread::yield();
  Round round(5);
  helpers.Run(5, Count, &round);
  ExpectEachRanOnce(round);
  for (const std::thread::id& id : round.ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  release = true;
  owner.join();
}

}  // namespace
