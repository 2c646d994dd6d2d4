#include "ui/TessalBlurEffect1.h"

#include <gtest/gtest.h>

#include "engine/time/time.h"
#include "toolkit/UITexture.h"
#include "ui/effect_world.h"

namespace ui_test {
namespace {

class BlurTest : public EffectWorld {
 protected:
  void SetUp() override {
    EffectWorld::SetUp();
    camera_->gameObject()->SetActive(false);
    blur = camera_->gameObject()->AddComponent<TessalBlurEffect1>();
    blur->blurShader = kelvo::Shader::Find(kelvo::shaders::kFourTapBlur);
    camera_->gameObject()->SetActive(true);
  }
  void TearDown() override {
    TessalBlurEffect1::setSwitchBlur(false);
    kelvo::Time::setTimeScale(1);
    EffectWorld::TearDown();
  }
  TessalBlurEffect1* blur = nullptr;
};

TEST_F(BlurTest, TheSpreadFadesInOnRealTimeWhileTheGameIsPaused) {
  kelvo::Time::setTimeScale(0);
  TessalBlurEffect1::setSwitchBlur(true);
  EXPECT_TRUE(blur->enabled());
  StepFrames(1, 0.05);
  EXPECT_NEAR(TessalBlurEffect1::spreadInUse(), 0.6f * 0.25f, 1e-5);
  StepFrames(3, 0.05);
  EXPECT_NEAR(TessalBlurEffect1::spreadInUse(), 0.6f, 1e-5);
  StepFrames(3, 0.05);
  EXPECT_NEAR(TessalBlurEffect1::spreadInUse(), 0.6f, 1e-5);  // held at the target

  // Off and on again fades from 0 once more.
  TessalBlurEffect1::setSwitchBlur(false);
  EXPECT_FALSE(blur->enabled());
  EXPECT_FLOAT_EQ(TessalBlurEffect1::spreadInUse(), 0.0f);
  TessalBlurEffect1::setSwitchBlur(true);
  StepFrames(1, 0.05);
  EXPECT_NEAR(TessalBlurEffect1::spreadInUse(), 0.15f, 1e-5);

  // With no duration the full spread shows from the first frame.
  TessalBlurEffect1::setSwitchBlur(false);
  blur->aniDuration = 0;
  TessalBlurEffect1::setSwitchBlur(true);
  StepFrames(1, 0.05);
  EXPECT_FLOAT_EQ(TessalBlurEffect1::spreadInUse(), 0.6f);
}

TEST_F(BlurTest, WithoutAProgramTheComponentSwitchesItselfOff) {
  kelvo::GameObject* other = kelvo::GameObject::Create("camera2");
  other->SetActive(false);
  auto* second = other->AddComponent<TessalBlurEffect1>();
  other->SetActive(true);
  StepFrames(1);
  EXPECT_FALSE(second->enabled());
}

// A white square on black: blurred, its edge spreads into a ramp; with 0
// iterations the picture is the quarter-size down-sample alone, scaled up.
TEST_F(BlurTest, PictureTheBlurredCameraPictureAndTheZeroIterationCase) {
  auto* square = Child("square")->AddComponent<kelvo::gui::UITexture>();
  square->setMainTexture(Solid(4, 4, {255, 255, 255, 255}));
  square->SetDimensions(200, 200);
  auto* offscreen = UseOffscreen();
  StepFrames(1);
  auto sharp = offscreen->ReadPixels();
  ASSERT_EQ(sharp->GetPixel32(640 + 99, 360).r, 255);
  ASSERT_EQ(sharp->GetPixel32(640 + 101, 360).r, 0);

  blur->aniDuration = 0;
  blur->iterations = 0;
  TessalBlurEffect1::setSwitchBlur(true);
  StepFrames(2);
  auto downSampled = offscreen->ReadPixels();
  ASSERT_NE(TessalBlurEffect1::cacheBuffer, nullptr);
  EXPECT_EQ(TessalBlurEffect1::cacheBuffer->width(), 1280 / 4);
  EXPECT_EQ(TessalBlurEffect1::cacheBuffer->height(), 720 / 4);
  EXPECT_EQ(kelvo::RenderTexture::temporariesInUse(), 1);   // only the cached one is held
  EXPECT_EQ(downSampled->GetPixel32(640, 360).r, 255);      // the inside stays white
  EXPECT_EQ(downSampled->GetPixel32(640 + 140, 360).r, 0);  // far outside stays black
  const int rampPixels = [&] {
    int n = 0;
    for (int x = 640 + 80; x < 640 + 120; ++x) {
      const int r = downSampled->GetPixel32(x, 360).r;
      if (r > 10 && r < 245) ++n;
    }
    return n;
  }();
  EXPECT_GT(rampPixels, 2);  // the edge is soft now

  blur->iterations = 3;
  StepFrames(1);
  auto blurred = offscreen->ReadPixels();
  int wider = 0;
  for (int x = 640 + 80; x < 640 + 130; ++x) {
    const int r = blurred->GetPixel32(x, 360).r;
    if (r > 10 && r < 245) ++wider;
  }
  EXPECT_GT(wider, rampPixels);  // three spread passes blur further

  TessalBlurEffect1::setSwitchBlur(false);
  EXPECT_EQ(TessalBlurEffect1::cacheBuffer, nullptr);
  EXPECT_EQ(kelvo::RenderTexture::temporariesInUse(), 0);
  StepFrames(1);
  auto again = offscreen->ReadPixels();
  EXPECT_EQ(again->GetPixel32(640 + 99, 360).r, 255);
  EXPECT_EQ(again->GetPixel32(640 + 101, 360).r, 0);
}

}  // namespace
}  // namespace ui_test
