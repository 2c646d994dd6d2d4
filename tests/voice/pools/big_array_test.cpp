/*
 * Checks how the voice code's reusable arrays treat size, bounds and leftover contents. One array
 * type separates its length from a larger storage and copies by byte counts; the other is a pool
 * that hands out plain vectors by exact length. In both, old contents survive reuse, so a caller
 * must overwrite what it reads.
 */
#include "voice/BigArray.h"
#include "voice/TempArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BigArrayTest, ResizeGrowsToTwiceAndNeverShrinks) {
  BigArray<float> array(1024, 0);
  array.Resize(2000);
  EXPECT_EQ(2000, array.Length());
  EXPECT_EQ(4000, array.Capacity());
  array[1999] = 5.0f;
  array.Resize(10);
  EXPECT_EQ(10, array.Length());
  EXPECT_EQ(4000, array.Capacity());
  // Index 10 lies well inside the storage of 4000, but access is checked against the length.
  EXPECT_THROW(array[10], IndexOutOfRangeException);
  EXPECT_THROW(array[-1], IndexOutOfRangeException);
  array.Resize(2000);
  EXPECT_EQ(5.0f, array[1999]);  // contents kept
}

TEST(BigArrayTest, BlockCopiesCountBytesAndStayInsideBothStorages) {
  BigArray<float> source(8, 8);
  for (int i = 0; i < 8; ++i) source[i] = static_cast<float>(i);
  BigArray<float> dest(8, 8);
  // Offsets and count are in bytes, 4 per float: elements 2 to 4 of the source land in elements 1
  // to 3.
  source.CopyTo(2 * 4, dest, 1 * 4, 3 * 4);
  EXPECT_EQ(2.0f, dest[1]);
  EXPECT_EQ(4.0f, dest[3]);
  std::vector<float> plain(4, -1.0f);
  source.CopyTo(6 * 4, plain, 0, 2 * 4);
  EXPECT_EQ((std::vector<float>{6, 7, -1, -1}), plain);
  dest.CopyFrom(plain, 0, 6 * 4, 2 * 4);
  EXPECT_EQ(7.0f, dest[7]);
  // Starts at byte 28 and wants 8, but the source ends at byte 32.
  EXPECT_THROW(source.CopyTo(7 * 4, plain, 0, 2 * 4), ArgumentOutOfRangeException);
  EXPECT_THROW(source.CopyTo(0, plain, 3 * 4, 2 * 4), ArgumentOutOfRangeException);
  EXPECT_THROW(dest.CopyFrom(plain, 0, 0, -4), ArgumentOutOfRangeException);
  EXPECT_THROW(dest.CopyFrom(plain, -1, 0, 4), ArgumentOutOfRangeException);
}

TEST(TempArrayTest, ReusesTheSameArrayOfExactlyThatLengthWithItsContents) {
  // A type local to the test gives it a pool of its own, so the idle counts start at zero.
  struct Header {
    unsigned char b = 0;
  };
  std::vector<Header> nine = TempArray<Header>::Obtain(9);
  ASSERT_EQ(9u, nine.size());
  nine[3].b = 77;
  const Header* storage = nine.data();
  TempArray<Header>::Release(std::move(nine));
  EXPECT_EQ(1u, TempArray<Header>::IdleCount(9));
  std::vector<Header> ten = TempArray<Header>::Obtain(10);
  EXPECT_NE(storage, ten.data());  // only exact lengths are reused
  std::vector<Header> again = TempArray<Header>::Obtain(9);
  EXPECT_EQ(storage, again.data());
  EXPECT_EQ(77, again[3].b);
  EXPECT_EQ(0u, TempArray<Header>::IdleCount(9));
  TempArray<Header>::Release(std::vector<Header>(5));  // a length never obtained is just freed
  EXPECT_EQ(0u, TempArray<Header>::IdleCount(5));
}

}  // namespace
