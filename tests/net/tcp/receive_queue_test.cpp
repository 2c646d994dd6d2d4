// The receive queue between a receive thread and the main thread, driven
// by two real threads (this binary also runs under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "net/tcp/Queues.h"
#include "net/tcp/Transport.h"

namespace Marlo::TCP {
namespace {

void PutNumber(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t NumberAt(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A run of `frames` frames whose bodies are the numbers from `first` on.
FrameRun MakeRun(std::uint32_t first, std::uint32_t frames, Bytes&& storage) {
  FrameRun run;
  run.buffer = std::move(storage);
  run.buffer.clear();
  for (std::uint32_t i = 0; i < frames; ++i) {
    PutNumber(run.buffer, 4);  // length field
    PutNumber(run.buffer, first + i);
  }
  run.end = run.buffer.size();
  run.frames = frames;
  return run;
}

// Single events and runs of 1 to 7 frames, many times the block size of the
// queue, with a high-water mark so small that the producer keeps waiting
// for the consumer: every number arrives once, in order, and the producer
// never runs past the mark by more than one item.
TEST(ReceiveQueueStressTest, TwoThreadsAcrossBlockBoundariesWithBackPressure) {
  constexpr std::uint32_t kNumbers = 40 * SpscQueue<int>::kBlockSize * 7;
  constexpr std::int64_t kHighWater = 512;
  ReceiveQueue queue(kHighWater);
  std::atomic<std::int64_t> mostQueued{0};
  std::atomic<bool> roomRefused{false};  // checked here, not asserted on the producer's thread
  std::thread producer([&] {
    std::uint32_t next = 0;
    for (std::uint32_t item = 0; next < kNumbers; ++item) {
      if (item % 3 == 0) {
        Bytes data;
        PutNumber(data, next++);
        queue.Enqueue(Message{0, EventType::Data, std::move(data)});
      } else {
        const std::uint32_t frames = std::min<std::uint32_t>(1 + item % 7, kNumbers - next);
        Bytes spare;
        queue.TakeSpareChunk(spare);
        queue.EnqueueRun(MakeRun(next, frames, std::move(spare)));
        next += frames;
      }
      const std::int64_t queued = queue.QueuedBytes();
      if (queued > mostQueued.load()) mostQueued.store(queued);
      if (!queue.WaitForRoom()) {
        roomRefused.store(true);
        break;
      }
    }
    queue.Enqueue(Message{0, EventType::Disconnected, {}});
  });

  std::uint32_t expected = 0;
  bool inOrder = true;
  bool timedOut = false;
  Message message;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    if (!queue.TryDequeue(message)) {
      if (std::chrono::steady_clock::now() > deadline) {
        timedOut = true;
        queue.Abort();  // ends the producer's wait, so the join below returns
        break;
      }
      std::this_thread::yield();
      continue;
    }
    if (message.eventType == EventType::Disconnected) break;
    inOrder = inOrder && message.data.size() == 4 && NumberAt(message.data, 0) == expected;
    ++expected;
  }
  producer.join();
  ASSERT_FALSE(timedOut) << "the consumer saw no end within the deadline (" << expected << " numbers arrived)";
  EXPECT_FALSE(roomRefused.load()) << "the producer's wait for room failed";
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(expected, kNumbers);
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(queue.QueuedBytes(), 0);
  EXPECT_LE(mostQueued.load(), kHighWater + 7 * 8) << "the producer ran on past the high-water mark";
}

TEST(ReceiveQueueStressTest, AbortEndsAWaitForRoom) {
  ReceiveQueue queue(16);
  queue.Enqueue(Message{0, EventType::Data, Bytes(100, 1)});
  std::atomic<bool> result{true};
  std::thread waiter([&] { result.store(queue.WaitForRoom()); });
  queue.Abort();
  waiter.join();
  EXPECT_FALSE(result.load());
  EXPECT_FALSE(queue.WaitForRoom()) << "an aborted queue stays aborted";
}

}  // namespace
}  // namespace Marlo::TCP
