/*
 * Scales textures in place by nearest-pixel and bilinear sampling and checks each result pixel
 * against a formula. Most tests fill the source so that a pixel's colour encodes its position or a
 * linear ramp, which makes the sampled source position readable from the result. The remaining
 * ones cover refused sizes, the version counter, two scalings running at once and the number of
 * workers. Point sampling maps x to x * width / newWidth rounded down, while bilinear sampling
 * uses x * (width - 1) / newWidth.
 */
#include "ui/VantorTextureScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include "engine/render/texture.h"
#include "support/log_capture.h"

using kelvo::Color32;
using kelvo::Texture2D;
using testing_support::LogCapture;

namespace {

// Every pixel tells where it came from: r = column, g = row.
Texture2D CoordinateTexture(int width, int height) {
  Texture2D texture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A coordinate must fit in one byte, so sizes above 256 would repeat values; the largest
      // side used here is 200. Blue is constant and shows that the channels without a coordinate
      // are carried over too.
      texture.SetPixel32(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    }
  }
  return texture;
}

// Rounds to the nearest byte and expects a value from 0 to 1: 4/9 gives 113.3 and so 113, 5/9
// gives 141.7 and so 142.
std::uint8_t Byte(double value01) { return static_cast<std::uint8_t>(std::lround(value01 * 255.0)); }

TEST(TextureScaleTest, PointHalvingTakesEvenColumnsOfEvenRows) {
  Texture2D texture = CoordinateTexture(4, 4);
  ASSERT_TRUE(VantorTextureScale::Point(texture, 2, 2));
  ASSERT_EQ(texture.width(), 2);
  ASSERT_EQ(texture.height(), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(texture.GetPixel32(x, y),
                (Color32{static_cast<std::uint8_t>(2 * x), static_cast<std::uint8_t>(2 * y), 7, 255}))
          << x << "," << y;
    }
  }
}

// Sizes whose ratios are exact in binary, so the expected source pixel is a
// whole-number formula; enough rows that several workers share them.
TEST(TextureScaleTest, PointScalingPicksTheNearestLowerSourcePixel) {
  struct Case {
    int width, height, newWidth, newHeight;
  };
  for (const Case c : {Case{96, 96, 64, 48}, Case{2, 2, 4, 4}, Case{8, 3, 8, 1}, Case{5, 200, 5, 100}}) {
    Texture2D texture = CoordinateTexture(c.width, c.height);
    ASSERT_TRUE(VantorTextureScale::Point(texture, c.newWidth, c.newHeight));
    ASSERT_EQ(texture.width(), c.newWidth);
    ASSERT_EQ(texture.height(), c.newHeight);
    for (int y = 0; y < c.newHeight; ++y) {
      for (int x = 0; x < c.newWidth; ++x) {
        // Integer division rounds down as the scaler does: going from 96 to 64 columns, x = 63
        // gives 94.5 and so column 94.
        const int sourceX = x * c.width / c.newWidth;
        const int sourceY = y * c.height / c.newHeight;
        ASSERT_EQ(texture.GetPixel32(x, y),
                  (Color32{static_cast<std::uint8_t>(sourceX), static_cast<std::uint8_t>(sourceY), 7, 255}))
            << c.width << "x" << c.height << " -> " << c.newWidth << "x" << c.newHeight << " at " << x << "," << y;
      }
    }
  }
}

TEST(TextureScaleTest, BilinearTwoByTwoToThreeByThreeSamplesAtThirds) {
  Texture2D texture(2, 2);
  texture.SetPixel32(0, 0, {0, 0, 0, 255});
  texture.SetPixel32(1, 0, {255, 0, 0, 255});
  texture.SetPixel32(0, 1, {0, 255, 0, 255});
  texture.SetPixel32(1, 1, {255, 255, 255, 0});
  ASSERT_TRUE(VantorTextureScale::Bilinear(texture, 3, 3));
  ASSERT_EQ(texture.width(), 3);
  ASSERT_EQ(texture.height(), 3);
  EXPECT_EQ(texture.GetPixel32(0, 0), (Color32{0, 0, 0, 255}));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The step is (2 - 1) / 3, so columns 0, 1 and 2 sample at 0, 1/3 and 2/3, and the source's
      // last column is never fully reached.
      const double fx = x / 3.0;
      const double fy = y / 3.0;
      // Each corner contributes by its weight. Red is set in both right-hand corners and green in
      // both upper ones, which leaves fx and fy. Blue is set, and alpha cleared, only in the last
      // corner, whose weight is fx * fy.
      const Color32 expected{Byte(fx), Byte(fy), Byte(fx * fy), Byte(1.0 - fx * fy)};
      EXPECT_EQ(texture.GetPixel32(x, y), expected) << x << "," << y;
    }
  }
  // The last pixel lies two thirds of the way to the source's last pixel.
  EXPECT_EQ(texture.GetPixel32(2, 2), (Color32{170, 170, Byte(4.0 / 9.0), Byte(5.0 / 9.0)}));
}

TEST(TextureScaleTest, BilinearKeepsALinearRampLinearAcrossWorkers) {
  const int size = 9;  // channel = coordinate / 8
  Texture2D texture(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) texture.SetPixel32(x, y, {Byte(x / 8.0), Byte(y / 8.0), 0, 255});
  }
  ASSERT_TRUE(VantorTextureScale::Bilinear(texture, 32, 64));
  // Result pixel x samples source column x * 8 / 32.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Color32 pixel = texture.GetPixel32(x, y);
      // Source column x * 8 / 32 holds that value over 8, which comes to x / 32. The tolerance of
      // 1 covers rounding once in the source bytes and again in the result; a worker starting at a
      // wrong row would miss it in green.
      EXPECT_NEAR(pixel.r, x / 32.0 * 255.0, 1.0) << x << "," << y;
      EXPECT_NEAR(pixel.g, y / 64.0 * 255.0, 1.0) << x << "," << y;
    }
  }
}

TEST(TextureScaleTest, TheScaledPictureIsMarkedForUpload) {
  Texture2D texture = CoordinateTexture(4, 4);
  const auto before = texture.version();
  ASSERT_TRUE(VantorTextureScale::Point(texture, 8, 8));
  // The version has to grow with the new pixels, as it is how a changed picture is told from one
  // already uploaded.
  EXPECT_GT(texture.version(), before);
}

TEST(TextureScaleTest, ImpossibleSizesAreRefusedAndLeaveTheTexture) {
  struct Case {
    const char* what;
    int width, height, newWidth, newHeight;
    bool bilinear;
  };
  // Bilinear sampling blends each pixel with its next neighbour, so it needs at least two columns
  // and two rows. Point sampling has no such need and refuses only empty sources and target sizes
  // that are not positive.
  for (const Case c : {Case{"zero width", 4, 4, 0, 2, false}, Case{"negative height", 4, 4, 2, -3, true},
                       Case{"empty source", 0, 0, 2, 2, false}, Case{"one column, bilinear", 1, 4, 2, 2, true},
                       Case{"one row, bilinear", 4, 1, 2, 2, true}}) {
    Texture2D texture = CoordinateTexture(c.width, c.height);
    const auto version = texture.version();
    LogCapture log;
    const bool scaled = c.bilinear ? VantorTextureScale::Bilinear(texture, c.newWidth, c.newHeight)
                                   : VantorTextureScale::Point(texture, c.newWidth, c.newHeight);
    EXPECT_FALSE(scaled) << c.what;
    EXPECT_EQ(texture.width(), c.width) << c.what;
    EXPECT_EQ(texture.height(), c.height) << c.what;
    // An unchanged version shows that the refusal comes before any write, not after a partial one.
    EXPECT_EQ(texture.version(), version) << c.what;
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "VantorTextureScale")) << c.what;
  }
}

TEST(TextureScaleTest, AOnePixelSourceScalesByPoint) {
  Texture2D texture(1, 1);
  texture.SetPixel32(0, 0, {9, 8, 7, 6});
  ASSERT_TRUE(VantorTextureScale::Point(texture, 3, 2));
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(texture.GetPixel32(x, y), (Color32{9, 8, 7, 6}));
  }
}

// The scaler's shared state must not mix two scalings that overlap in time.
TEST(TextureScaleTest, OverlappingScalingsFromTwoThreadsStayApart) {
  Texture2D first = CoordinateTexture(96, 96);
  Texture2D second(50, 80);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 50; ++x) second.SetPixel32(x, y, {200, 100, 50, 255});
  }
  bool firstScaled = false;
  bool secondScaled = false;
  std::thread other([&] {
    // The width alternates between 25 and 26, so each run works with sizes other than those of the
    // main thread. One flat colour fills this texture, which makes a pixel from the other scaling
    // stand out.
    for (int i = 0; i < 20; ++i) secondScaled = VantorTextureScale::Point(second, 25 + i % 2, 40);
  });
  for (int i = 0; i < 20; ++i) {
    // Scaling works in place, so each run needs a fresh 96x96 copy.
    Texture2D copy = first;
    firstScaled = VantorTextureScale::Point(copy, 64, 48);
    // The last pixel is the most telling one: 63 * 1.5 and 47 * 2 both lead to 94, and a ratio or
    // buffer from the other scaling would give another colour.
    ASSERT_EQ(copy.GetPixel32(63, 47), (Color32{94, 94, 7, 255}));
  }
  // The join must come before second and secondScaled are read, since the other thread writes
  // both.
  other.join();
  EXPECT_TRUE(firstScaled);
  EXPECT_TRUE(secondScaled);
  EXPECT_EQ(second.GetPixel32(10, 10), (Color32{200, 100, 50, 255}));
}

TEST(TextureScaleTest, ThreadCountNeverExceedsTheRows) {
  // At least one worker is used even for zero rows. For two rows only the upper limit is checked,
  // which leaves the exact count open.
  EXPECT_EQ(VantorTextureScale::ThreadCountFor(1), 1);
  EXPECT_EQ(VantorTextureScale::ThreadCountFor(0), 1);
  EXPECT_LE(VantorTextureScale::ThreadCountFor(2), 2);
}

}  // namespace
