#pragma once
// TempArray<T>: a pool of plain arrays keyed by their exact length. Arrays
// are handed out by value (moved out of the pool, so a reused one costs no
// allocation) and handed back by moving them in. Contents are neither
// cleared on the way out nor on the way back: callers overwrite what they use.
//
// Idle arrays are kept as a stack, so handing them out and back never
// allocates once warm.
//
// Threads: main thread only (no lock), like the voice code that uses it.

#include <cstddef>
#include <map>
#include <vector>

template <class T>
class TempArray {
 public:
  // An idle array of exactly `length` elements, or a new one.
  static std::vector<T> Obtain(std::size_t length) {
    std::vector<std::vector<T>>& idle = pool()[length];
    if (idle.empty()) return std::vector<T>(length);
    std::vector<T> array = std::move(idle.back());
    idle.pop_back();
    return array;
  }
  // Puts the array back into the queue for its length. An array of a length
  // never obtained is simply freed (there is no queue to take it).
  static void Release(std::vector<T>&& array) {
    auto found = pool().find(array.size());
    if (found == pool().end()) return;
    found->second.push_back(std::move(array));
  }
  // Idle arrays of `length` (for tests and the benchmark).
  static std::size_t IdleCount(std::size_t length) {
    auto found = pool().find(length);
    return found == pool().end() ? 0 : found->second.size();
  }

 private:
  static std::map<std::size_t, std::vector<std::vector<T>>>& pool() {
    static std::map<std::size_t, std::vector<std::vector<T>>> queues;
    return queues;
  }
};
