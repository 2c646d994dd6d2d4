#pragma once
// FastList<T>: a growable list recycled through a pool per element type, so
// the voice path does not allocate per frame.
//
// Obtain() hands out a FastList<T>::Ptr: a unique pointer that returns the
// list to the pool when it is released (Release(std::move(ptr)), reset() or
// simply dropped). So a list cannot be handed back twice, and one that is
// never handed back explicitly is still recycled.
//
// Storage grows in steps of 128 slots and never shrinks except by
// TrimExcess. Items() is the storage itself; callers may read and write it.
// For element types that are not plain values (not trivially copyable),
// Clear resets every slot of the storage, so a recycled list holds no old
// objects; plain values stay in the storage.
//
// Threads: the pool of each element type is guarded by one lock (Obtain,
// Release, ClearPool). Each list has its own lock, held by Enqueue, Dequeue
// and Pop; every other operation is unguarded. The enumerator and comparer
// pools are for the main thread only.

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "voice/PoolErrors.h"
#include "voice/TempArray.h"

template <class T>
class FastList {
 public:
  // Both the size of a new list and the step by which the storage grows.
  static constexpr int DEFAULT_CAPACITY = 128;

  // The deleter of Ptr: letting go of the pointer recycles the list instead of freeing it.
  struct Returner {
    void operator()(FastList* list) const { FastList::ReturnToPool(list); }
  };
  using Ptr = std::unique_ptr<FastList, Returner>;

  class Enumerator;
  class FunctorComparer;

  // --- pool ---------------------------------------------------------------
  static Ptr Obtain() {
    // The list released last is handed out first. It is empty, because it was cleared on its way
    // in, but it keeps the capacity it had grown to.
    std::lock_guard lock(PoolMutex());
    std::vector<FastList*>& pool = Pool();
    if (pool.empty()) return Ptr(new FastList());
    FastList* list = pool.back();
    pool.pop_back();
    return Ptr(list);
  }
  static Ptr Obtain(int capacity) {
    Ptr list = Obtain();
    list->EnsureCapacity(capacity);
    return list;
  }
  // Takes the pointer by value, so the caller has to move it in and is left with null. A null
  // pointer is accepted, since unique_ptr then skips its deleter.
  static void Release(Ptr list) { list.reset(); }
  // Frees only the lists lying idle in the pool. Lists in use are not affected and enter the pool
  // when they are released later.
  static void ClearPool() {
    std::lock_guard lock(PoolMutex());
    for (FastList* list : Pool()) delete list;
    Pool().clear();
    Pool().shrink_to_fit();
  }
  static std::size_t PoolCount() {
    std::lock_guard lock(PoolMutex());
    return Pool().size();
  }

  FastList(const FastList&) = delete;
  FastList& operator=(const FastList&) = delete;

  // --- storage ------------------------------------------------------------
  void EnsureCapacity(int size) {
    if (Capacity() < size)
      items_.resize(static_cast<std::size_t>((size / DEFAULT_CAPACITY) * DEFAULT_CAPACITY + DEFAULT_CAPACITY));
  }
  int Count() const { return count_; }
  int Capacity() const { return static_cast<int>(items_.size()); }
  T* Items() { return items_.data(); }
  const T* Items() const { return items_.data(); }
  // Sets the count without touching the storage; a count outside
  // 0..Capacity() would let reads leave the storage and is refused.
  void ForceCount(int count) {
    if (count < 0 || count > Capacity()) throw ArgumentOutOfRangeException("count");
    count_ = count;
  }
  void Clear() {
    if (!isElementTypeValueType) std::fill(items_.begin(), items_.end(), T{});
    count_ = 0;
  }
  void TrimExcess() { items_.resize(static_cast<std::size_t>(count_)); }
  bool IsElementTypeValueType() const { return isElementTypeValueType; }

  // --- elements -----------------------------------------------------------
  T& operator[](int index) { return items_[Check(index)]; }
  const T& operator[](int index) const { return items_[Check(index)]; }

  void Add(const T& item) {
    EnsureCapacity(count_ + 1);
    items_[count_++] = item;
  }
  void Add(T&& item) {
    EnsureCapacity(count_ + 1);
    items_[count_++] = std::move(item);
  }
  // This and the longer forms grow at most once for the whole group.
  void Add(const T& a, const T& b) {
    EnsureCapacity(count_ + 2);
    items_[count_++] = a;
    items_[count_++] = b;
  }
  void Add(const T& a, const T& b, const T& c) {
    EnsureCapacity(count_ + 3);
    items_[count_++] = a;
    items_[count_++] = b;
    items_[count_++] = c;
  }
  void Add(const T& a, const T& b, const T& c, const T& d) {
    EnsureCapacity(count_ + 4);
    items_[count_++] = a;
    items_[count_++] = b;
    items_[count_++] = c;
    items_[count_++] = d;
  }
  void AddRange(const FastList& other) {
    if (&other == this) {
      std::vector<T> copy = ToArray();  // growing would move the source
      AddRange(copy.data(), count_);
    } else {
      AddRange(other.Items(), other.Count());
    }
  }
  void AddRange(const std::vector<T>& array) { AddRange(array.data(), static_cast<int>(array.size())); }
  void AddRange(const T* items, int length) {
    // Also covers an empty vector, whose data() may be null.
    if (length <= 0) return;
    EnsureCapacity(count_ + length);
    std::copy_n(items, length, items_.begin() + count_);
    count_ += length;
  }

  // Add under the list's own lock.
  void Enqueue(const T& item) {
    std::lock_guard lock(mutex_);
    Add(item);
  }
  void Enqueue(T&& item) {
    std::lock_guard lock(mutex_);
    Add(std::move(item));
  }
  // Takes the first element and shifts the rest down by one, so the cost grows with the count:
  // from a, b, c it returns a and leaves b, c.
  T Dequeue() {
    std::lock_guard lock(mutex_);
    if (count_ == 0) throw IndexOutOfRangeException("Dequeue on an empty list");
    T first = std::move(items_[0]);
    std::move(items_.begin() + 1, items_.begin() + count_, items_.begin());
    --count_;
    ResetSlot(count_);
    return first;
  }
  // The last element; the slot keeps its value.
  T Pop() {
    std::lock_guard lock(mutex_);
    if (count_ == 0) throw IndexOutOfRangeException("Pop on an empty list");
    --count_;
    return items_[count_];
  }

  void Insert(int index, const T& item) {
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > count_) throw ArgumentOutOfRangeException("index");
    EnsureCapacity(count_ + 1);
    // The old and new places overlap, so the move runs from the last element down; running upwards
    // would overwrite elements before they were moved.
    std::move_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[index] = item;
    ++count_;
  }
  void InsertRange(int index, const std::vector<T>* items) {
    if (items == nullptr) throw ArgumentNullException("items");
    InsertBlock(index, items->data(), static_cast<int>(items->size()));
  }
  void InsertRange(int index, const FastList* items) {
    if (items == nullptr) throw ArgumentNullException("items");
    if (items == this) {
      std::vector<T> copy = ToArray();  // growing would move the source
      InsertBlock(index, copy.data(), count_);
    } else {
      InsertBlock(index, items->Items(), items->Count());
    }
  }

  // Closes the gap by shifting, so the order of the remaining elements is kept.
  void RemoveAt(int index) {
    if (index < 0 || index >= count_) throw ArgumentOutOfRangeException("index");
    std::move(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    --count_;
    ResetSlot(count_);
  }
  void RemoveRange(int index, int length) {
    if (index < 0) throw ArgumentOutOfRangeException("index");
    // Compared by subtraction, so a large index and length cannot overflow when added. An index
    // beyond the count makes the right side negative and is refused even with length 0.
    if (length < 0 || length > count_ - index) throw ArgumentOutOfRangeException("length");
    if (count_ == 0 || length == 0) return;
    std::move(items_.begin() + index + length, items_.begin() + count_, items_.begin() + index);
    for (int i = count_ - length; i < count_; ++i) ResetSlot(i);
    count_ -= length;
  }
  // Removes only the first equal element and tells whether there was one.
  bool Remove(const T& item) {
    int index = IndexOf(item);
    if (index < 0) return false;
    RemoveAt(index);
    return true;
  }
  // Compacts in a single pass, keeping the order; kept is the next slot to fill. Dropping the even
  // numbers from 1, 2, 3, 4 moves 3 to slot 1, resets slots 2 and 3, and returns 2.
  int RemoveAll(const std::function<bool(const T&)>& predicate) {
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
      if (!predicate(items_[i])) {
        if (kept != i) items_[kept] = std::move(items_[i]);
        ++kept;
      }
    }
    int removed = count_ - kept;
    for (int i = kept; i < count_; ++i) ResetSlot(i);
    count_ = kept;
    return removed;
  }
  int IndexOf(const T& item) const {
    // The search ends at the count, so an old value in a spare slot is not found.
    auto end = items_.begin() + count_;
    auto found = std::find(items_.begin(), end, item);
    return found == end ? -1 : static_cast<int>(found - items_.begin());
  }
  bool Contains(const T& item) const { return IndexOf(item) >= 0; }

  // Orders by operator<; equal elements keep their relative order.
  void Sort() { std::stable_sort(items_.begin(), items_.begin() + count_); }
  // `comparison(a, b)` < 0 orders a first. An empty function is refused.
  void Sort(const std::function<int(const T&, const T&)>& comparison) {
    if (!comparison) throw ArgumentNullException("comparison");
    FunctorComparer* comparer = FunctorComparer::Obtain(comparison);
    // Gives the comparer back when the scope ends, also when the comparison throws.
    struct GiveBack {
      FunctorComparer* comparer;
      ~GiveBack() { comparer->Release(); }
    } giveBack{comparer};
    std::stable_sort(items_.begin(), items_.begin() + count_,
                     [comparer](const T& a, const T& b) { return comparer->Compare(a, b) < 0; });
  }
  void Reverse() { std::reverse(items_.begin(), items_.begin() + count_); }

  void CopyTo(std::vector<T>& array) const { CopyTo(array, 0); }
  void CopyTo(std::vector<T>& array, int arrayIndex) const { CopyTo(0, &array, arrayIndex, count_); }
  void CopyTo(int sourceIndex, std::vector<T>* dest, int destIndex, int length) const {
    if (sourceIndex < 0 || length < 0 || count_ < sourceIndex + length) throw IndexOutOfRangeException("sourceIndex");
    if (dest == nullptr) throw ArgumentNullException("dest");
    // The destination is never grown: it must already have room for length elements from destIndex
    // on.
    if (destIndex < 0 || static_cast<int>(dest->size()) < destIndex + length) {
      throw IndexOutOfRangeException("destIndex");
    }
    std::copy_n(items_.begin() + sourceIndex, length, dest->begin() + destIndex);
  }
  std::vector<T> ToArray() const { return std::vector<T>(items_.begin(), items_.begin() + count_); }
  // An array of length Count from TempArray<T> (hand it back there).
  std::vector<T> ToTempArray() const {
    std::vector<T> array = TempArray<T>::Obtain(static_cast<std::size_t>(count_));
    std::copy_n(items_.begin(), count_, array.begin());
    return array;
  }
  std::vector<T> ToList() const { return ToArray(); }

  // The elements are copied into another pooled list, so the two lists can then change
  // independently.
  Ptr Clone() const {
    Ptr copy = Obtain(count_);
    copy->AddRange(*this);
    return copy;
  }
  Ptr Where(const std::function<bool(const T&)>& predicate) const {
    Ptr out = Obtain();
    for (int i = 0; i < count_; ++i) {
      if (predicate(items_[i])) out->Add(items_[i]);
    }
    return out;
  }
  // The result comes from the pool of U, a different one from this list's unless the types match.
  // Its capacity is secured first, so the loop does not have to grow it.
  template <class U>
  typename FastList<U>::Ptr Select(const std::function<U(const T&)>& selector) const {
    auto out = FastList<U>::Obtain(count_);
    for (int i = 0; i < count_; ++i) out->Add(selector(items_[i]));
    return out;
  }
  // Converts each element by static_cast, so going from double to int cuts 2.7 to 2.
  template <class U>
  typename FastList<U>::Ptr Convert() const {
    auto out = FastList<U>::Obtain(count_);
    for (int i = 0; i < count_; ++i) out->Add(static_cast<U>(items_[i]));
    return out;
  }
  Ptr Concat(const FastList& other) const {
    Ptr out = Obtain(count_ + other.count_);
    out->AddRange(*this);
    out->AddRange(other);
    return out;
  }

  // Returns a reference into the storage, as Last does, while the OrDefault forms return copies,
  // so that they can give T{} when nothing fits.
  const T& First() const {
    if (count_ == 0) throw IndexOutOfRangeException("First on an empty list");
    return items_[0];
  }
  const T& Last() const {
    if (count_ == 0) throw IndexOutOfRangeException("Last on an empty list");
    return items_[count_ - 1];
  }
  T FirstOrDefault() const { return count_ == 0 ? T{} : items_[0]; }
  T FirstOrDefault(const std::function<bool(const T&)>& predicate) const {
    for (int i = 0; i < count_; ++i) {
      if (predicate(items_[i])) return items_[i];
    }
    return T{};
  }
  T LastOrDefault() const { return count_ == 0 ? T{} : items_[count_ - 1]; }
  T LastOrDefault(const std::function<bool(const T&)>& predicate) const {
    // Searches from the end, so the first hit is the last match.
    for (int i = count_ - 1; i >= 0; --i) {
      if (predicate(items_[i])) return items_[i];
    }
    return T{};
  }
  bool Any(const std::function<bool(const T&)>& predicate) const {
    for (int i = 0; i < count_; ++i) {
      if (predicate(items_[i])) return true;
    }
    return false;
  }
  int Matching(const std::function<bool(const T&)>& predicate) const {
    int matches = 0;
    for (int i = 0; i < count_; ++i) matches += predicate(items_[i]) ? 1 : 0;
    return matches;
  }
  // The action gets a reference, so it can change the elements in place.
  void ForEach(const std::function<void(T&)>& action) {
    for (int i = 0; i < count_; ++i) action(items_[i]);
  }

  // A pooled enumerator over the used slots, without a filter.
  Enumerator* GetEnumerator() { return Enumerator::Obtain(this, nullptr); }
  Enumerator* GetEnumerator(std::function<bool(const T&)> predicate) {
    return Enumerator::Obtain(this, std::move(predicate));
  }

  // Range-for over the used slots.
  T* begin() { return items_.data(); }
  // Ends at the count and not at the capacity. A range-for takes both pointers once, so the list
  // must not grow inside the loop.
  T* end() { return items_.data() + count_; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + count_; }

  // --- pooled enumerator --------------------------------------------------
  // Owned by its pool for the whole run: a pointer to one stays valid, and
  // once the enumerator is back in the pool it refuses every use.
  class Enumerator {
   public:
    // Steps to the next element that passes the filter. At the end the enumerator returns itself
    // to the pool, so a walk run to its end needs no Dispose, and a further MoveNext or Current
    // throws.
    bool MoveNext() {
      if (!isValid_) throw InvalidOperationException("The enumerator is no longer valid");
      // The count is read anew on each call, so elements appended during the walk are visited too.
      while (currentIndex_ < list_->Count()) {
        const T& candidate = list_->items_[currentIndex_++];
        if (!predicate_ || predicate_(candidate)) {
          // A copy, so Current keeps its value if the list changes between two steps.
          currentValue_ = candidate;
          return true;
        }
      }
      // Emptied before the return to the pool, so that an idle enumerator does not hold on to an
      // object.
      currentValue_ = T{};
      GiveBack();
      return false;
    }
    const T& Current() const {
      if (!isValid_) throw InvalidOperationException("The enumerator is no longer valid");
      return currentValue_;
    }
    // For a walk left early. After a finished walk, or when called twice, it does nothing.
    void Dispose() {
      if (isValid_) GiveBack();
    }
    [[noreturn]] void Reset() { throw NotImplementedException("Reset is not supported"); }
    bool IsValid() const { return isValid_; }

   private:
    friend class FastList;
    static Enumerator* Obtain(FastList* list, std::function<bool(const T&)> predicate) {
      Enumerator* enumerator;
      if (Idle().empty()) {
        All().push_back(std::unique_ptr<Enumerator>(new Enumerator()));
        enumerator = All().back().get();
      } else {
        // Taken from the front while returned ones join at the back, so the one idle for longest
        // is reused first.
        enumerator = Idle().front();
        Idle().pop_front();
      }
      enumerator->list_ = list;
      enumerator->predicate_ = std::move(predicate);
      enumerator->currentIndex_ = 0;
      enumerator->currentValue_ = T{};
      enumerator->isValid_ = true;
      return enumerator;
    }
    // Must run only while isValid_ is true, as MoveNext and Dispose ensure; a second run would
    // queue the same enumerator twice and give it to two users.
    void GiveBack() {
      isValid_ = false;
      list_ = nullptr;
      predicate_ = nullptr;
      Idle().push_back(this);
    }
    static std::deque<Enumerator*>& Idle() {
      static std::deque<Enumerator*> idle;
      return idle;
    }
    // Owns every enumerator ever made for this type. Growth of the vector moves the unique
    // pointers but not the enumerators, so raw pointers to them stay valid.
    static std::vector<std::unique_ptr<Enumerator>>& All() {
      static std::vector<std::unique_ptr<Enumerator>> all;
      return all;
    }
    Enumerator() = default;

    FastList* list_ = nullptr;
    std::function<bool(const T&)> predicate_;
    int currentIndex_ = 0;
    T currentValue_{};
    bool isValid_ = false;
  };

  // --- pooled comparer ----------------------------------------------------
  class FunctorComparer {
   public:
    // Hands out an idle comparer or makes one; All() remains the owner, so the caller calls
    // Release and never delete.
    static FunctorComparer* Obtain(std::function<int(const T&, const T&)> comparison) {
      FunctorComparer* comparer;
      if (Idle().empty()) {
        All().push_back(std::unique_ptr<FunctorComparer>(new FunctorComparer()));
        comparer = All().back().get();
      } else {
        comparer = Idle().front();
        Idle().pop_front();
      }
      comparer->comparison_ = std::move(comparison);
      return comparer;
    }
    int Compare(const T& a, const T& b) const { return comparison_(a, b); }
    void Release() {
      // Drops the function at once, along with anything it captured.
      comparison_ = nullptr;
      // The search keeps a comparer from being queued twice when Release is called again while it
      // is idle.
      if (std::find(Idle().begin(), Idle().end(), this) == Idle().end()) Idle().push_back(this);
    }
    void Dispose() { Release(); }
    static std::size_t IdleCount() { return Idle().size(); }

   private:
    FunctorComparer() = default;
    static std::deque<FunctorComparer*>& Idle() {
      static std::deque<FunctorComparer*> idle;
      return idle;
    }
    static std::vector<std::unique_ptr<FunctorComparer>>& All() {
      static std::vector<std::unique_ptr<FunctorComparer>> all;
      return all;
    }
    std::function<int(const T&, const T&)> comparison_;
  };

 private:
  // Private, so lists come only from Obtain. The parentheses matter: with braces a list of int
  // would start with one element of value 128 instead of 128 slots.
  FastList() : items_(DEFAULT_CAPACITY) {}

  static void ReturnToPool(FastList* list) {
    // Done before the lock is taken: the list still belongs to the releasing thread alone, and
    // resetting many slots would hold up other users of the pool.
    list->Clear();
    std::lock_guard lock(PoolMutex());
    Pool().push_back(list);
  }
  static std::mutex& PoolMutex() {
    static std::mutex mutex;
    return mutex;
  }
  // Released lists, kept as a stack (reuse never allocates); they live until
  // ClearPool or the end of the process.
  static std::vector<FastList*>& Pool() {
    static PoolStorage storage;
    return storage.lists;
  }
  // Wraps the vector so that the idle lists are deleted when the process ends. The reserved room
  // lets the first 1024 lists be pushed without an allocation.
  struct PoolStorage {
    PoolStorage() { lists.reserve(1024); }
    std::vector<FastList*> lists;
    ~PoolStorage() {
      for (FastList* list : lists) delete list;
    }
  };

  // Checks against the count and not the capacity, so spare slots cannot be reached by index. The
  // upper number in the message is itself outside the range.
  std::size_t Check(int index) const {
    if (index < 0 || index >= count_) {
      throw IndexOutOfRangeException("index " + std::to_string(index) + " outside 0.." + std::to_string(count_));
    }
    return static_cast<std::size_t>(index);
  }
  // A slot vacated by a removal is emptied whatever the element type.
  void ResetSlot(int index) { items_[index] = T{}; }
  // The items must not lie in this list's own storage, which may move or be shifted before they
  // are read; InsertRange copies first in that case. Inserting x, y at 1 into a, b moves b to slot
  // 3 and gives a, x, y, b.
  void InsertBlock(int index, const T* items, int length) {
    if (index < 0 || index > count_) throw ArgumentOutOfRangeException("index");
    if (length <= 0) return;
    EnsureCapacity(count_ + length);
    std::move_backward(items_.begin() + index, items_.begin() + count_, items_.begin() + count_ + length);
    std::copy_n(items, length, items_.begin() + index);
    count_ += length;
  }

  // Its size is the capacity; count_ tells how many slots are in use.
  std::vector<T> items_;
  int count_ = 0;
  // Decides whether Clear wipes the storage: true for int, false for std::string.
  const bool isElementTypeValueType = std::is_trivially_copyable_v<T>;
  std::mutex mutex_;
};
