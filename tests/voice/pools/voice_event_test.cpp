/*
 * Exercises VoiceEvent through Add, Remove, Raise and empty: call order and removal by token, a
 * handler that adds another while it is being called, then joining and leaving from several
 * threads. The handlers write to locals captured by reference, and the checks read those.
 */
#include "voice/VoiceEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(VoiceEventTest, HandlersRunInOrderAndLeaveByToken) {
  VoiceEvent<int> event;
  std::vector<int> calls;
  event.Raise(1);  // none attached: nothing happens
  auto first = event.Add([&](int v) { calls.push_back(v * 10); });
  event.Add([&](int v) { calls.push_back(v * 100); });
  event.Raise(2);
  event.Remove(first);
  event.Remove(first);  // twice: no effect
  event.Raise(3);
  EXPECT_EQ((std::vector<int>{20, 200, 300}), calls);
}

TEST(VoiceEventTest, AHandlerAddedDuringARaiseRunsFromTheNextOneOn) {
  VoiceEvent<> event;
  int late = 0;
  event.Add([&] { event.Add([&] { ++late; }); });
  event.Raise();
  EXPECT_EQ(0, late);
  event.Raise();
  // The second raise attaches another inner handler as well, but just the one from the first raise
  // has run, hence 1 and not 2.
  EXPECT_EQ(1, late);
}

TEST(VoiceEventTest, HandlersJoinAndLeaveFromOtherThreadsWhileItIsRaised) {
  VoiceEvent<int> event;
  std::atomic<int> kept{0};
  event.Add([&](int v) { kept += v; });  // stays for the whole test
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) event.Remove(event.Add([](int) {}));
    });
  }
  std::thread raiser([&] {
    while (!stop) event.Raise(1);
  });
  for (auto& thread : threads) thread.join();
  stop = true;
  raiser.join();
  // The raiser has been joined, so no other thread can move the counter between this read and the
  // last raise.
  const int before = kept;
  event.Raise(1);
  EXPECT_EQ(before + 1, kept.load());  // the lasting handler was never lost
  EXPECT_FALSE(event.empty());
}

}  // namespace
