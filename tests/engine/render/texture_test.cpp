/*
 * Checks Texture2D in memory, without engine set-up: pixels go through the PNG and JPEG encoders
 * and back through LoadImage. PNG must return every pixel, JPEG just close colours in the right
 * rows. Row 0 is the bottom of the picture throughout, and failed calls must fill the error text
 * and leave the existing picture as it was.
 */
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvo {
namespace {

// A 3x2 picture whose every pixel differs, so a flipped or shifted decode
// shows.
Texture2D Sample() {
  Texture2D t(3, 2);
  t.SetPixel32(0, 0, {255, 0, 0, 255});  // bottom-left red
  t.SetPixel32(1, 0, {0, 255, 0, 255});
  t.SetPixel32(2, 0, {0, 0, 255, 128});
  t.SetPixel32(0, 1, {10, 20, 30, 255});  // top-left
  t.SetPixel32(1, 1, {200, 200, 200, 0});
  t.SetPixel32(2, 1, {255, 255, 255, 255});
  return t;
}

TEST(Texture2DTest, PngRoundTripKeepsEveryPixelAndRowOrder) {
  const Texture2D original = Sample();
  std::string error;
  const std::string png = original.EncodeToPNG(&error);
  ASSERT_FALSE(png.empty()) << error;
  // A PNG file starts with the byte 0x89, so the letters begin at index 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  Texture2D decoded;
  ASSERT_TRUE(decoded.LoadImage(png, &error)) << error;
  ASSERT_EQ(decoded.width(), 3);
  ASSERT_EQ(decoded.height(), 2);
  // Whole pixels are compared, so even the colour under alpha 0 at (1, 1) must survive.
  EXPECT_EQ(decoded.pixels(), original.pixels());
}

TEST(Texture2DTest, JpegAtFullQualityStaysClose) {
  Texture2D flat(16, 16);
  // The colour changes at row 8, on the edge of the 8x8 JPEG blocks, so no block mixes red and
  // blue.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) flat.SetPixel32(x, y, y < 8 ? Color32{200, 40, 40, 255} : Color32{40, 40, 200, 255});
  std::string error;
  const std::string jpg = flat.EncodeToJPG(100, &error);
  ASSERT_FALSE(jpg.empty()) << error;
  EXPECT_EQ(static_cast<unsigned char>(jpg[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(jpg[1]), 0xD8);
  Texture2D decoded;
  ASSERT_TRUE(decoded.LoadImage(jpg, &error)) << error;
  // The bottom rows are red, the top rows blue: orientation survives.
  const Color32 bottom = decoded.GetPixel32(4, 2);
  const Color32 top = decoded.GetPixel32(4, 13);
  EXPECT_NEAR(bottom.r, 200, 6);
  EXPECT_NEAR(bottom.b, 40, 6);
  EXPECT_NEAR(top.b, 200, 6);
  EXPECT_NEAR(top.r, 40, 6);
}

TEST(Texture2DTest, BadBytesAreRefusedAndLeaveThePictureAlone) {
  Texture2D t = Sample();
  // This is a copy, so it stays a valid reference if LoadImage changes the texture.
  const auto before = t.pixels();
  // Forty bytes hold the 8-byte signature and the 25-byte header chunk, so the size can be read
  // but the pixel data is cut off.
  for (std::string bytes : {std::string(), std::string("not a picture"), Sample().EncodeToPNG().substr(0, 40)}) {
    std::string error;
    EXPECT_FALSE(t.LoadImage(bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(t.pixels(), before);
  }
  std::string error;
  // A default-made texture has no pixels to encode.
  EXPECT_TRUE(Texture2D().EncodeToPNG(&error).empty());
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Texture2D::FromFile("/nonexistent/picture.png", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/picture.png"), std::string::npos);
}

TEST(Texture2DTest, OutOfRangePixelsReadClearAndIgnoreWrites) {
  Texture2D t = Sample();
  const auto version = t.version();
  // With a width of 3 the last column is 2, so x = 3 is the first one outside.
  t.SetPixel32(3, 0, {1, 2, 3, 4});
  t.SetPixel32(-1, 0, {1, 2, 3, 4});
  // The version counts changes, so an equal value shows that neither write was taken.
  EXPECT_EQ(t.version(), version);
  EXPECT_EQ(t.GetPixel32(0, 2), (Color32{0, 0, 0, 0}));
  // A 2x2 picture needs four colours, and three are refused.
  EXPECT_FALSE(t.SetPixels32(2, 2, std::vector<Color32>(3)));
  t.SetPixel32(0, 0, {1, 2, 3, 4});
  EXPECT_GT(t.version(), version);
}

}  // namespace
}  // namespace kelvo
