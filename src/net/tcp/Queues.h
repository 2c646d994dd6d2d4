#pragma once
// The meeting points of the transport's threads and the main thread: a locked
// FIFO (SafeQueue), a lock-free single-producer single-consumer FIFO
// (SpscQueue) and a manual-reset event.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace Marlo::TCP {

// A FIFO whose every operation takes one lock.
template <class T>
class SafeQueue {
 public:
  int Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue.size());
  }

  void Enqueue(T item) {
    std::lock_guard lock(mutex_);
    queue.push_back(std::move(item));
  }

  bool TryDequeue(T& item) {
    std::lock_guard lock(mutex_);
    if (queue.empty()) return false;
    item = std::move(queue.front());
    queue.pop_front();
    return true;
  }

  // Moves every element, oldest first, into `items` (replacing its content)
  // and empties the queue; true when at least one element was taken.
  bool TryDequeueAll(std::vector<T>& items) {
    items.clear();
    std::lock_guard lock(mutex_);
    items.reserve(queue.size());
    std::move(queue.begin(), queue.end(), std::back_inserter(items));
    queue.clear();
    return !items.empty();
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    queue.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> queue;
};

// Unbounded lock-free FIFO for exactly one producer thread and one consumer
// thread. Elements live in blocks of kBlockSize slots; the producer publishes
// each slot with a release store of the block's fill count, and the consumer
// frees a block once it has read it completely and seen its successor, after
// which the producer never touches it again. Each side writes only its own
// cache lines: the consumer reloads the fill count only when it has caught up
// with what it saw last, and the length is the difference of two counters
// that each side bumps alone.
template <class T>
class SpscQueue {
 public:
  static constexpr std::size_t kBlockSize = 256;

  SpscQueue() : head_(new Block), tail_(head_) {}
  ~SpscQueue() {
    Block* block = head_;
    while (block != nullptr) {
      Block* next = block->next.load(std::memory_order_acquire);
      delete block;
      block = next;
    }
  }
  SpscQueue(const SpscQueue&) = delete;
  SpscQueue& operator=(const SpscQueue&) = delete;

  // Producer only.
  void Enqueue(T item) {
    if (tailPos_ == kBlockSize) {
      auto* fresh = new Block;
      tail_->next.store(fresh, std::memory_order_release);
      tail_ = fresh;
      tailPos_ = 0;
    }
    tail_->slots[tailPos_] = std::move(item);
    ++tailPos_;
    tail_->filled.store(tailPos_, std::memory_order_release);
    enqueued_.store(enqueued_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  }

  // Consumer only; false when nothing is queued.
  bool TryDequeue(T& item) {
    if (headPos_ == kBlockSize) {
      Block* next = head_->next.load(std::memory_order_acquire);
      if (next == nullptr) return false;
      delete head_;
      head_ = next;
      headPos_ = 0;
      seenFilled_ = 0;
    }
    if (headPos_ == seenFilled_) {
      seenFilled_ = head_->filled.load(std::memory_order_acquire);
      if (headPos_ == seenFilled_) return false;
    }
    item = std::move(head_->slots[headPos_]);
    head_->slots[headPos_] = T{};  // release what the slot held now, not when the block goes
    ++headPos_;
    dequeued_.store(dequeued_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return true;
  }

  // Any thread; a snapshot.
  int Count() const {
    const long out = dequeued_.load(std::memory_order_relaxed);
    const long in = enqueued_.load(std::memory_order_relaxed);
    return in > out ? static_cast<int>(in - out) : 0;
  }

 private:
  struct Block {
    T slots[kBlockSize];
    alignas(64) std::atomic<std::size_t> filled{0};
    std::atomic<Block*> next{nullptr};
  };

  // Consumer side.
  alignas(64) Block* head_;
  std::size_t headPos_ = 0;
  std::size_t seenFilled_ = 0;
  std::atomic<long> dequeued_{0};
  // Producer side.
  alignas(64) Block* tail_;
  std::size_t tailPos_ = 0;
  std::atomic<long> enqueued_{0};
};

// An event that stays set until reset; Wait returns at once while it is set.
class ManualResetEvent {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      if (set_) return;  // nobody waits on a set event: spare the wake-up
      set_ = true;
    }
    cv_.notify_all();
  }
  void Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return set_; });
  }
  template <class Duration>
  bool WaitFor(Duration timeout) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

}  // namespace Marlo::TCP
