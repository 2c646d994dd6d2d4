#pragma once
// BigArray<T>: an array with a separate element count. The storage only
// grows (to twice the asked size, so repeated small growth does not
// reallocate); the count may be smaller than the capacity.
//
// The block copies take offsets and lengths in bytes, not elements (callers
// multiply element positions by sizeof(T)); a copy that would reach outside
// either storage is refused with ArgumentOutOfRangeException.
//
// Threads: not guarded; one owner at a time.

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "voice/PoolErrors.h"

template <class T>
class BigArray {
  static_assert(std::is_trivially_copyable_v<T>, "BigArray copies raw bytes");

 public:
  BigArray() = default;
  BigArray(int capacity, int count) : items_(static_cast<std::size_t>(capacity < 0 ? 0 : capacity)), count_(count) {}

  T& operator[](int index) { return items_[Check(index)]; }
  const T& operator[](int index) const { return items_[Check(index)]; }
  int Length() const { return count_; }
  int Capacity() const { return static_cast<int>(items_.size()); }
  T* Items() { return items_.data(); }
  const T* Items() const { return items_.data(); }

  void Resize(int newSize) {
    count_ = newSize;
    if (newSize > Capacity()) items_.resize(static_cast<std::size_t>(newSize) * 2);
  }

  void CopyTo(int startIndex, BigArray<T>& destination, int destIndex, int byteCount) const {
    Copy(RawBytes(), ByteSize(), startIndex, destination.RawBytes(), destination.ByteSize(), destIndex, byteCount);
  }
  void CopyTo(int startIndex, std::vector<T>& destination, int destIndex, int byteCount) const {
    Copy(RawBytes(), ByteSize(), startIndex, reinterpret_cast<unsigned char*>(destination.data()),
         destination.size() * sizeof(T), destIndex, byteCount);
  }
  void CopyFrom(const std::vector<T>& source, int sourceIndex, int destIndex, int byteCount) {
    Copy(reinterpret_cast<const unsigned char*>(source.data()), source.size() * sizeof(T), sourceIndex, RawBytes(),
         ByteSize(), destIndex, byteCount);
  }

 private:
  std::size_t Check(int index) const {
    if (index < 0 || index >= count_) {
      throw IndexOutOfRangeException("index " + std::to_string(index) + " outside 0.." + std::to_string(count_));
    }
    return static_cast<std::size_t>(index);
  }
  unsigned char* RawBytes() { return reinterpret_cast<unsigned char*>(items_.data()); }
  const unsigned char* RawBytes() const { return reinterpret_cast<const unsigned char*>(items_.data()); }
  std::size_t ByteSize() const { return items_.size() * sizeof(T); }

  static void Copy(const unsigned char* from, std::size_t fromSize, int fromOffset, unsigned char* to,
                   std::size_t toSize, int toOffset, int byteCount) {
    if (fromOffset < 0) throw ArgumentOutOfRangeException("srcOffset");
    if (toOffset < 0) throw ArgumentOutOfRangeException("dstOffset");
    if (byteCount < 0) throw ArgumentOutOfRangeException("count");
    auto n = static_cast<std::size_t>(byteCount);
    if (static_cast<std::size_t>(fromOffset) + n > fromSize || static_cast<std::size_t>(toOffset) + n > toSize) {
      throw ArgumentOutOfRangeException("count");
    }
    if (n > 0) std::memmove(to + toOffset, from + fromOffset, n);
  }

  std::vector<T> items_;
  int count_ = 0;
};
