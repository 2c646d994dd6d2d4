/*
 * Pins down how the pooled list behaves at its edges: growth, removal, range errors, sorting,
 * enumeration and use from several threads. Lists come from Obtain and go back to a pool for their
 * element type, by Release or when the pointer is dropped. The storage is larger than the count,
 * so many checks look past the end through Items() to see what an operation left behind. Tests
 * that depend on the pool's content clear it first, because it outlives a single list.
 */
#include "voice/FastList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test uses its own element type where the pool's state matters, so a
// case run alone sees the same pool as in the whole binary.
struct Tagged {
  int value = 0;
  bool operator==(const Tagged&) const = default;
};

// The three lists are held together until the end, so none can be another one recycled with grown
// storage.
TEST(FastListTest, StorageGrowsInStepsOf128) {
  auto list = FastList<int>::Obtain();
  EXPECT_EQ(128, list->Capacity());
  for (int i = 0; i < 128; ++i) list->Add(i);
  EXPECT_EQ(128, list->Capacity());
  // The 129th item no longer fits and adds one step of 128.
  list->Add(128);
  EXPECT_EQ(256, list->Capacity());
  EXPECT_EQ(129, list->Count());
  for (int i = 0; i < 129; ++i) ASSERT_EQ(i, (*list)[i]);

  auto other = FastList<int>::Obtain();
  other->EnsureCapacity(256);
  EXPECT_EQ(384, other->Capacity());  // the smallest multiple of 128 above 256
  other->EnsureCapacity(100);
  EXPECT_EQ(384, other->Capacity());

  auto four = FastList<int>::Obtain();
  // Starting from 125, three of the four items fill slots 125 to 127 and the last needs slot 128,
  // so growth falls in the middle of a single Add.
  four->ForceCount(125);
  four->Add(1, 2, 3, 4);  // grows before the fourth item
  EXPECT_EQ(256, four->Capacity());
  EXPECT_EQ(4, (*four)[128]);
  // Trimming cuts the storage to exactly the count, which need not be a multiple of 128. That
  // makes 130 too many for ForceCount below, while 129 still fits.
  four->TrimExcess();
  EXPECT_EQ(129, four->Capacity());
  // A count the storage cannot back is refused.
  for (int count : {-1, 130, 1 << 20}) EXPECT_THROW(four->ForceCount(count), ArgumentOutOfRangeException) << count;
  four->ForceCount(129);
  EXPECT_EQ(129, four->Count());
}

TEST(FastListTest, ReleasedListsComeBackEmptyReferencesClearedValuesStale) {
  struct Plain {
    int v = 0;
  };
  // Plain is local to this test and so has a pool of its own, but a repeated run would find a list
  // left from the previous one.
  FastList<Plain>::ClearPool();
  auto values = FastList<Plain>::Obtain();
  // The storage address is kept to recognise the list when the pool hands it out again.
  Plain* storage = values->Items();
  values->Add(Plain{42});
  FastList<Plain>::Release(std::move(values));
  EXPECT_EQ(1u, FastList<Plain>::PoolCount());
  auto again = FastList<Plain>::Obtain();
  EXPECT_EQ(storage, again->Items());  // the same list
  EXPECT_EQ(0, again->Count());
  EXPECT_EQ(42, again->Items()[0].v);  // plain values stay in the storage

  FastList<std::shared_ptr<int>>::ClearPool();
  auto refs = FastList<std::shared_ptr<int>>::Obtain();
  auto shared = std::make_shared<int>(7);
  refs->Add(shared);
  // The count drops to 0 while slot 0 still holds the pointer. Clearing only the counted slots on
  // release would keep the object alive inside the pool, and the use count at the end would be 2.
  refs->ForceCount(0);  // slots past the count are cleared too
  refs.reset();         // dropping the pointer hands it back as well
  auto refsAgain = FastList<std::shared_ptr<int>>::Obtain();
  for (int i = 0; i < refsAgain->Capacity(); ++i) ASSERT_EQ(nullptr, refsAgain->Items()[i]);
  EXPECT_EQ(1, shared.use_count());
}

// Taking from an empty list throws, whereas FirstOrDefault answers with the type's default, 0 for
// int.
TEST(FastListTest, EmptyListErrors) {
  auto list = FastList<int>::Obtain();
  EXPECT_THROW(list->Dequeue(), IndexOutOfRangeException);
  EXPECT_THROW(list->Pop(), IndexOutOfRangeException);
  EXPECT_THROW(list->First(), IndexOutOfRangeException);
  EXPECT_THROW(list->Last(), IndexOutOfRangeException);
  EXPECT_THROW((*list)[0], IndexOutOfRangeException);
  EXPECT_EQ(0, list->FirstOrDefault());
  // With one item, index 1 lies inside the storage but is still refused: the limit is the count,
  // not the capacity.
  list->Add(5);
  EXPECT_THROW((*list)[1], IndexOutOfRangeException);
  EXPECT_THROW((*list)[-1], IndexOutOfRangeException);
}

// Dequeue takes the 1 from the front and moves 2 and 3 down to slots 0 and 1. Pop then takes the 3
// by lowering the count only, so slot 1 still shows it.
TEST(FastListTest, QueueAndStackEnds) {
  auto list = FastList<int>::Obtain();
  list->Enqueue(1);
  list->Enqueue(2);
  list->Enqueue(3);
  EXPECT_EQ(1, list->Dequeue());
  EXPECT_EQ(3, list->Pop());
  EXPECT_EQ(1, list->Count());
  EXPECT_EQ(2, (*list)[0]);
  EXPECT_EQ(3, list->Items()[1]);  // Pop leaves the slot as it was
}

TEST(FastListTest, InsertRemoveAndTheirRangeChecks) {
  auto list = FastList<std::string>::Obtain();
  list->Add("a", "b", "c");
  list->Insert(0, "z");
  // Four items are present, so index 4 is the end and the insert appends. The later index 6 lies
  // beyond the count of 5 and is refused.
  list->Insert(4, "end");
  EXPECT_EQ((std::vector<std::string>{"z", "a", "b", "c", "end"}), list->ToArray());
  EXPECT_THROW(list->Insert(6, "x"), ArgumentOutOfRangeException);

  std::vector<std::string> two = {"1", "2"};
  list->InsertRange(1, &two);
  EXPECT_EQ((std::vector<std::string>{"z", "1", "2", "a", "b", "c", "end"}), list->ToArray());
  // The list is source and target at once, so its items must be read correctly although the insert
  // moves them. Seven become 14, and index 6 is the last item of the inserted copy. Removing the
  // first seven restores the list.
  list->InsertRange(0, list.get());  // from itself
  EXPECT_EQ(14, list->Count());
  EXPECT_EQ("end", (*list)[6]);
  list->RemoveRange(0, 7);

  try {
    // The cast picks the vector overload, which a bare nullptr would not settle. A try block is
    // used in place of EXPECT_THROW so that the parameter's name can be checked as well.
    list->InsertRange(0, static_cast<const std::vector<std::string>*>(nullptr));
    FAIL();
  } catch (const ArgumentNullException& e) {
    EXPECT_EQ("items", e.ParamName());
  }
  try {
    list->InsertRange(99, &two);
    FAIL();
  } catch (const ArgumentOutOfRangeException& e) {
    EXPECT_EQ("index", e.ParamName());
  }

  // Seven items become six, so slot 6 is the vacated one. Index 6 now equals the count, which
  // Insert would accept but RemoveAt refuses.
  list->RemoveAt(0);
  EXPECT_EQ("", list->Items()[6]);  // the vacated slot is reset
  EXPECT_THROW(list->RemoveAt(6), ArgumentOutOfRangeException);
  EXPECT_TRUE(list->Remove("b"));
  EXPECT_FALSE(list->Remove("nope"));
  EXPECT_EQ((std::vector<std::string>{"1", "2", "a", "c", "end"}), list->ToArray());
  // The predicate matches one-character strings up to '9', here "1" and "2"; letters sort after
  // digits. The result is the number of items removed.
  EXPECT_EQ(2, list->RemoveAll([](const std::string& s) { return s.size() == 1 && s[0] <= '9'; }));
  EXPECT_EQ((std::vector<std::string>{"a", "c", "end"}), list->ToArray());

  // Three items are left, so a range of three from index 1 would end one past the last.
  EXPECT_THROW(list->RemoveRange(1, list->Count()), ArgumentOutOfRangeException);
  list->RemoveRange(0, list->Count());
  EXPECT_EQ(0, list->Count());
  EXPECT_EQ("", list->Items()[0]);
  list->RemoveRange(0, 0);  // an empty list is left alone
}

// Removing the 1 shifts the rest down and zeroes slot 4. Removing two from index 1 takes out 3 and
// 4, leaves 2 and 5, and zeroes slots 2 and 3. Pop differs on purpose in these checks: its slot
// keeps the 5.
TEST(FastListTest, RemovalsEmptyTheVacatedSlotsEvenForPlainValues) {
  auto list = FastList<int>::Obtain();
  list->Add(1, 2, 3, 4);
  list->Add(5);
  list->RemoveAt(0);
  EXPECT_EQ(0, list->Items()[4]);
  list->RemoveRange(1, 2);
  EXPECT_EQ((std::vector<int>{2, 5}), list->ToArray());
  EXPECT_EQ(0, list->Items()[2]);
  EXPECT_EQ(0, list->Items()[3]);
  EXPECT_EQ(5, list->Pop());
  EXPECT_EQ(5, list->Items()[1]);  // Pop leaves the slot alone
}

TEST(FastListTest, CopyToChecksSourceDestinationAndRoom) {
  auto list = FastList<int>::Obtain();
  list->Add(1, 2, 3);
  std::vector<int> dest(4, 0);
  // The arguments are source index, destination, destination index and count: items 1 and 2 land
  // in slots 2 and 3. Below, 2 + 2 exceeds the three items, and 3 + 2 exceeds the four destination
  // slots.
  list->CopyTo(1, &dest, 2, 2);
  EXPECT_EQ((std::vector<int>{0, 0, 2, 3}), dest);
  EXPECT_THROW(list->CopyTo(2, &dest, 0, 2), IndexOutOfRangeException);
  EXPECT_THROW(list->CopyTo(0, nullptr, 0, 1), ArgumentNullException);
  EXPECT_THROW(list->CopyTo(0, &dest, 3, 2), IndexOutOfRangeException);
  std::vector<int> small(2);
  EXPECT_THROW(list->CopyTo(small), IndexOutOfRangeException);
}

TEST(FastListTest, QueriesAndDerivedListsComeFromThePool) {
  auto list = FastList<int>::Obtain();
  list->Add(3, 1, 2);
  list->Add(1);
  EXPECT_EQ(1, list->IndexOf(1));
  EXPECT_TRUE(list->Contains(2));
  EXPECT_FALSE(list->Contains(9));
  EXPECT_EQ(2, list->Matching([](const int& v) { return v == 1; }));
  // The last value above 1 is the 2 at index 2, since the final item is 1. With no match, as on
  // the next line, the default 0 is returned.
  EXPECT_EQ(2, list->LastOrDefault([](const int& v) { return v > 1; }));
  EXPECT_EQ(0, list->FirstOrDefault([](const int& v) { return v > 5; }));
  EXPECT_TRUE(list->Any([](const int& v) { return v == 3; }));
  auto big = list->Where([](const int& v) { return v >= 2; });
  EXPECT_EQ((std::vector<int>{3, 2}), big->ToArray());
  auto doubled = list->Select<double>([](const int& v) { return v * 1.5; });
  EXPECT_DOUBLE_EQ(4.5, (*doubled)[0]);
  auto floats = list->Convert<float>();
  EXPECT_FLOAT_EQ(2.0f, (*floats)[2]);
  auto both = list->Concat(*big);
  EXPECT_EQ((std::vector<int>{3, 1, 2, 1, 3, 2}), both->ToArray());
  auto copy = list->Clone();
  copy->Reverse();
  EXPECT_EQ((std::vector<int>{1, 2, 1, 3}), copy->ToArray());
  // The list is its own source, so only the four items present at the start may be read; the
  // result is 8.
  copy->AddRange(*copy);  // from itself
  EXPECT_EQ(8, copy->Count());
  std::vector<int> temp = list->ToTempArray();
  EXPECT_EQ(4u, temp.size());
  // The temporary array is moved back to its pool and may not be used afterwards.
  TempArray<int>::Release(std::move(temp));
  int sum = 0;
  list->ForEach([&](int& v) { sum += v; });
  // 3 + 1 + 2 + 1 = 7: the reversal and doubling of the clone did not reach the original.
  EXPECT_EQ(7, sum);
}

TEST(FastListTest, SortsAndGivesTheComparerBackEvenWhenTheSortThrows) {
  auto list = FastList<int>::Obtain();
  list->Add(3, 1, 2);
  list->Sort();
  EXPECT_EQ((std::vector<int>{1, 2, 3}), list->ToArray());
  list->Sort([](const int& a, const int& b) { return b - a; });
  EXPECT_EQ((std::vector<int>{3, 2, 1}), list->ToArray());
  // The sort with a function has finished and given its comparer back, so at least one is idle.
  // This number is the baseline for the checks that follow.
  std::size_t idle = FastList<int>::FunctorComparer::IdleCount();
  EXPECT_GE(idle, 1u);
  // The exception leaves the sort midway, and the comparer must still return to the pool, or the
  // idle count would be one lower.
  EXPECT_THROW(list->Sort([](const int&, const int&) -> int { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_EQ(idle, FastList<int>::FunctorComparer::IdleCount());  // borrowed and given back
  EXPECT_THROW(list->Sort(std::function<int(const int&, const int&)>()), ArgumentNullException);
  // Obtain takes one idle comparer and the first Release returns it. If the second counted too,
  // the pool would hold the same object twice and could lend it to two users.
  auto* comparer = FastList<int>::FunctorComparer::Obtain([](const int& a, const int& b) { return a - b; });
  comparer->Release();
  comparer->Release();  // not put in twice
  EXPECT_EQ(idle, FastList<int>::FunctorComparer::IdleCount());
}

TEST(FastListTest, EnumeratorFiltersAndRefusesUseAfterItsEnd) {
  auto list = FastList<int>::Obtain();
  list->Add(1, 2, 3, 4);
  // Reaching the end hands the enumerator back to its pool, so it is already invalid when MoveNext
  // has returned false, without a call to Dispose.
  auto* all = list->GetEnumerator();
  std::vector<int> seen;
  while (all->MoveNext()) seen.push_back(all->Current());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), seen);
  try {
    all->Current();
    FAIL();
  } catch (const InvalidOperationException& e) {
    EXPECT_STREQ("The enumerator is no longer valid", e.what());
  }
  EXPECT_THROW(all->MoveNext(), InvalidOperationException);

  // From here both pointers name the same object, so the old one would see the new enumeration.
  auto* even = list->GetEnumerator([](const int& v) { return v % 2 == 0; });
  EXPECT_EQ(all, even);  // the pool handed the idle one out again
  ASSERT_TRUE(even->MoveNext());
  EXPECT_EQ(2, even->Current());
  EXPECT_THROW(even->Reset(), NotImplementedException);
  even->Dispose();
  even->Dispose();  // no further effect
  EXPECT_FALSE(even->IsValid());
  auto* next = list->GetEnumerator();
  EXPECT_EQ(even, next);
  next->Dispose();
}

TEST(FastListTest, PoolAndLockedAppendAreSafeAcrossThreads) {
  auto shared = FastList<Tagged>::Obtain();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes its own span of values, t * 2000 + i, so item 5 of thread 3 is 6005. The
    // number t is captured by value because the loop goes on changing it.
    threads.emplace_back([&shared, t] {
      for (int i = 0; i < kPerThread; ++i) {
        shared->Enqueue(Tagged{t * kPerThread + i});
        // The list goes back to the pool at the end of each pass, while other threads obtain lists
        // and clear that same pool.
        auto own = FastList<Tagged>::Obtain();  // the pool under contention
        own->Add(Tagged{i});
        if (i % 3 == 0) FastList<Tagged>::ClearPool();
      }
    });
  }
  // All writers must be finished before the count and the items are read.
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(kThreads * kPerThread, shared->Count());
  // 8000 items with all 8000 values seen means that none was lost and none stored twice.
  std::vector<bool> seen(kThreads * kPerThread, false);
  for (const Tagged& item : *shared) seen[item.value] = true;
  EXPECT_EQ(std::vector<bool>(kThreads * kPerThread, true), seen);
}

}  // namespace
