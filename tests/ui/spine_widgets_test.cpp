/*
 * Builds small red skeletons in a UI world and checks how they play, sort and clip among ordinary
 * widgets. A skeleton object is created inactive, receives the component under test, is activated
 * and then stepped by frames, after which the tests read the current animation, the recorded draw
 * commands, the material properties or the rendered pixels. The playback tests count time in fixed
 * steps against the durations in the JSON below. The drawing tests rely on the panel and the
 * skeleton settling their queues and clip values within one frame. The last test draws a skeleton
 * and a picture under the same panels and compares them pixel by pixel.
 */
#include "ui/SpineWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "support/log_capture.h"
#include "toolkit/UIDrawCall.h"
#include "toolkit/UITexture.h"
#include "ui/UITools.h"
#include "ui/effect_world.h"

namespace ui_test {
namespace {

using kelvo::SkeletonAnimation;
using kelvo::Vector3;
using kelvo::gui::UIPanel;
using kelvo::gui::UITexture;

// One bone, one slot showing a 400x400 region of a solid red 4x4 page.
constexpr const char* kSkeleton = R"({
  "atlas": {"image": "red.png", "regions": {"square": [0, 0, 4, 4]}},
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "square"}],
  "attachments": {"body": {"square": {"width": 400, "height": 400}}},
  "animations": {"idle": {"duration": 1}, "jump": {"duration": 0.5}, "land": {"duration": 0.25}}
})";

// Parses the JSON anew on each call, so a test that changes the atlas material, such as its render
// queue, does not affect a skeleton made by another call.
std::shared_ptr<kelvo::SkeletonData> SkeletonData() {
  std::string error;
  auto data = kelvo::SkeletonData::FromJson(
      kSkeleton,
      [](const std::string&) {
        // Whatever image name is asked for, the page is a solid red 4x4 texture, so no file is
        // needed and the drawn colour is known.
        return Solid(4, 4, {255, 0, 0, 255});
      },
      &error);
  EXPECT_NE(data, nullptr) << error;
  return data;
}

class SpineTest : public EffectWorld {
 protected:
  // A skeleton object (inactive until the caller's components are on it).
  kelvo::GameObject* SkeletonObject(const char* name, kelvo::Transform* parent = nullptr) {
    kelvo::GameObject* object = Child(name, parent);
    object->SetActive(false);
    auto* skeleton = object->AddComponent<SkeletonAnimation>();
    skeleton->SetData(SkeletonData());
    return object;
  }
  // The picture is white, so a tint set on it appears unchanged; the clipping comparison uses this
  // to get the same red as the skeleton's page.
  UITexture* Picture(const char* name, int depth, kelvo::Transform* parent = nullptr, int size = 40) {
    auto* texture = Child(name, parent)->AddComponent<UITexture>();
    texture->setMainTexture(white_);
    texture->SetDimensions(size, size);
    texture->setDepth(depth);
    return texture;
  }
  // All pictures of a test share this texture, which lets neighbours in depth batch into one draw
  // call.
  std::shared_ptr<kelvo::Texture2D> white_ = Solid(4, 4, {255, 255, 255, 255});
};

TEST_F(SpineTest, AnAnimationListPlaysTheFirstEntryAndQueuesTheOthers) {
  kelvo::GameObject* object = SkeletonObject("hero");
  auto* list = object->AddComponent<SpineAnimList>();
  // Each delay counts from the start of the entry before it, not from its end: "land" cuts in 0.2
  // s after "jump" although "jump" lasts 0.5 s and loops.
  list->list = {{"idle", 0, false}, {"jump", 0.3f, true}, {"land", 0.2f, false}};
  object->SetActive(true);
  // A frame of zero length starts the list without using up any time, so the 0.1 s steps below
  // count from exactly zero.
  StepFrames(1, 0.0);
  auto* skeleton = object->GetComponent<SkeletonAnimation>();
  EXPECT_EQ(UITools::GetSpineAnimName(object), "idle");
  EXPECT_FALSE(skeleton->state()->GetCurrent(0)->loop());
  StepFrames(3, 0.1);  // 0.3 s: the looping "jump" starts
  EXPECT_EQ(UITools::GetSpineAnimName(object), "jump");
  EXPECT_TRUE(skeleton->state()->GetCurrent(0)->loop());
  StepFrames(2, 0.1);  // 0.2 s after "jump" started
  EXPECT_EQ(UITools::GetSpineAnimName(object), "land");
  EXPECT_FALSE(skeleton->state()->GetCurrent(0)->loop());
}

// An empty list has no first entry to play. The component reports it as an error and leaves the
// track empty, which reads back as an empty name.
TEST_F(SpineTest, AnEmptyListIsRefused) {
  testing_support::LogCapture log;
  kelvo::GameObject* object = SkeletonObject("hero");
  object->AddComponent<SpineAnimList>();
  object->SetActive(true);
  StepFrames(1);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "the animation list is empty"));
  EXPECT_EQ(UITools::GetSpineAnimName(object), "");
}

TEST_F(SpineTest, UIToolsDriveTheSkeleton) {
  kelvo::GameObject* object = SkeletonObject("hero");
  object->SetActive(true);
  std::shared_ptr<kelvo::TrackEntry> entry = UITools::PlaySpineAnim(object, 0, "jump", false);
  ASSERT_NE(entry, nullptr);
  EXPECT_FLOAT_EQ(UITools::SpineAnimTime(entry), 0.5f);
  // With a delay of 0 the entry waits for the one before it to finish. "jump" lasts 0.5 s, so
  // after six steps of 0.1 s "land" is the current one.
  EXPECT_NE(UITools::AddSpineAnim(object, 0, "land", false, 0), nullptr);
  StepFrames(6, 0.1);
  EXPECT_EQ(UITools::GetSpineAnimName(object), "land");
  // The stop fades out over 0.2 s, so the name is read only after 0.3 s, when the track is empty.
  UITools::StopSpineAnim(object, 0, 0.2f);
  StepFrames(3, 0.1);
  EXPECT_EQ(UITools::GetSpineAnimName(object), "");
  // Nothing happens on an object without a skeleton.
  kelvo::GameObject* plain = Child("plain");
  EXPECT_EQ(UITools::PlaySpineAnim(plain, 0, "jump", false), nullptr);
  EXPECT_EQ(UITools::GetSpineAnimName(plain), "");
  EXPECT_FLOAT_EQ(UITools::SpineAnimTime(nullptr), 0.0f);
}

TEST_F(SpineTest, TheSkeletonDrawsWhereItsWidgetSitsAndFollowsADepthChangeInTheSameFrame) {
  Picture("below", 1);
  Picture("above", 3);
  kelvo::GameObject* object = SkeletonObject("hero");
  auto* widget = object->AddComponent<SpineWidget>();
  // Depth 2 lies between the two pictures. They share a texture but cannot batch across the
  // widget, which is why they take two separate draw calls at first.
  widget->setDepth(2);
  object->SetActive(true);
  StepFrames(1);
  // Lists the draw commands by name in the order they are drawn, so one comparison checks both the
  // batching and the position of the skeleton.
  auto order = [this] {
    std::vector<std::string> names;
    for (const kelvo::DrawCommand* command : Drawn()) names.push_back(command->name);
    return names;
  };
  // The pictures' batches, the widget's own (nothing visible) and the
  // skeleton right after it at the same queue.
  const std::vector<std::string> first = order();
  EXPECT_EQ(first, (std::vector<std::string>{"Panel #0", "Panel #1", "hero #0", "Panel #2"}));
  ASSERT_NE(widget->drawCall(), nullptr);
  EXPECT_EQ(DrawnNamed("hero")->renderQueue, widget->drawCall()->renderQueue());
  // By default the widget draws with a private copy named after the atlas page. The queue is
  // written to that copy, so other users of the same atlas keep theirs.
  EXPECT_EQ(widget->useDcMat->name(), "[temp]red.png");
  EXPECT_TRUE(widget->useDcMat->dontSave());

  widget->setDepth(4);
  // A single frame has to be enough. If the skeleton took its queue before the panel rebuilt its
  // draw calls, it would be drawn at the old place for one frame.
  StepFrames(1);
  // The pictures now batch together below the skeleton.
  EXPECT_EQ(order(), (std::vector<std::string>{"Panel #0", "Panel #1", "hero #0"}));

  widget->setAlpha(0.5f);
  StepFrames(1);
  // The widget's alpha reaches the skeleton through its vertex colours, not through the material.
  EXPECT_NEAR(DrawnNamed("hero")->vertices[0].color.a, 0.5f, 1e-5);
  // Without private copies the atlas material itself takes the queue.
  widget->setIsTempMat(false);
  StepFrames(1);
  // The atlas material is shared, so in this mode the queue change applies to everything that
  // draws with it.
  EXPECT_EQ(object->GetComponent<SkeletonAnimation>()->skeletonData()->atlasMaterials()[0]->renderQueue(),
            widget->drawCall()->renderQueue());
}

TEST_F(SpineTest, InsideTwoClippingPanelsTheCopiesUseTheTwoLevelProgram) {
  panel_->setClipping(UIPanel::Clipping::SoftClip);
  panel_->setBaseClipRegion({0, 0, 600, 400});
  kelvo::GameObject* innerObject = Child("Inner");
  auto* inner = innerObject->AddComponent<UIPanel>();
  inner->setClipping(UIPanel::Clipping::SoftClip);
  inner->setBaseClipRegion({100, 0, 300, 300});
  kelvo::GameObject* object = SkeletonObject("hero", innerObject->transform());
  auto* clip = object->AddComponent<SkeletonRendererNguiClip>();
  object->SetActive(true);
  StepFrames(1);
  ASSERT_FALSE(clip->_customMaterials.empty());
  const auto& copy = clip->_customMaterials.front().second;
  // The number at the end of the shader name is the count of clipping panels above the skeleton,
  // here the outer and the inner one.
  EXPECT_EQ(copy->shader(), "Hidden/Unlit/Skeleton 2");
  EXPECT_EQ(clip->clipLevels(), 2);
  // Each clipping panel fills its own set of range, argument and offset properties. Level 2 stays
  // unset because only two panels clip.
  for (int level : {0, 1}) {
    EXPECT_TRUE(copy->HasProperty(SkeletonRendererNguiClip::ClipRangeId(level))) << level;
    EXPECT_TRUE(copy->HasProperty(SkeletonRendererNguiClip::ClipArgsId(level))) << level;
    EXPECT_TRUE(copy->HasProperty(SkeletonRendererNguiClip::ClipOffsetId(level))) << level;
  }
  EXPECT_FALSE(copy->HasProperty(SkeletonRendererNguiClip::ClipRangeId(2)));
  // The shared atlas material is untouched.
  EXPECT_EQ(object->GetComponent<SkeletonAnimation>()->skeletonData()->atlasMaterials()[0]->shader(),
            kelvo::shaders::kColored);
  // Switching clipping off draws the atlas material again, unclipped.
  clip->setIsClip(false);
  StepFrames(1);
  EXPECT_FALSE(DrawnNamed("hero")->clipped);
}

TEST_F(SpineTest, TheClipArgumentsFollowTheSoftnessAndAngle) {
  kelvo::GameObject* object = SkeletonObject("hero");
  auto* clip = object->AddComponent<SkeletonRendererNguiClip>();
  object->SetActive(true);
  // The arguments after the level are the offset, the centre, half the width, half the height, the
  // softness and the angle in degrees.
  clip->SetClipping(1, {-1, -2}, {0.5f, 0.25f}, 2, 4, {0.5f, 0}, 90);
  const auto& copy = clip->_customMaterials.front().second;
  const kelvo::Vector4 range = copy->GetVector(SkeletonRendererNguiClip::ClipRangeId(1));
  const kelvo::Vector4 args = copy->GetVector(SkeletonRendererNguiClip::ClipArgsId(1));
  const kelvo::Vector4 offset = copy->GetVector(SkeletonRendererNguiClip::ClipOffsetId(1));
  EXPECT_EQ(offset, (kelvo::Vector4{-1, -2, 0, 0}));
  // The range holds the negated centre over the half size, then one over the half size: -0.5 / 2 =
  // -0.25, -0.25 / 4 = -0.0625, 1 / 2 and 1 / 4.
  EXPECT_FLOAT_EQ(range.x, -0.25f);
  EXPECT_FLOAT_EQ(range.y, -0.0625f);
  EXPECT_FLOAT_EQ(range.z, 0.5f);
  EXPECT_FLOAT_EQ(range.w, 0.25f);
  EXPECT_FLOAT_EQ(args.x, 4);     // half width / softness
  // A softness of zero cannot be divided by, so a large fixed factor stands in and gives a hard
  // edge.
  EXPECT_FLOAT_EQ(args.y, 1000);  // no softness
  EXPECT_NEAR(args.z, -1, 1e-6);  // sin(-90)
  EXPECT_NEAR(args.w, 0, 1e-6);
}

// At 1560x720 the UI root's scale is 2/720, not 2r/1280: a skeleton clipped
// by two panels covers exactly the pixels a picture clipped by them covers.
class SkeletonClipPicture : public SpineTest {
 protected:
  // The screen is wider than 16:9 on purpose of the check: at 1280x720 both formulas give about
  // 0.00278, but at 1560x720 the second gives about 0.00339, so a wrong root scale shows up only
  // here.
  void SetUp() override { Build(1560, 720); }
};

TEST_F(SkeletonClipPicture, TheSkeletonIsClippedExactlyLikeAPicture) {
  panel_->setClipping(UIPanel::Clipping::SoftClip);
  panel_->setBaseClipRegion({0, 0, 600, 400});
  // Without softness the clip edges do not fade, so the visible area can be counted in whole
  // pixels.
  panel_->setClipSoftness({0, 0});
  kelvo::GameObject* innerObject = Child("Inner", nullptr, Vector3(50, 20, 0));
  auto* inner = innerObject->AddComponent<UIPanel>();
  inner->setClipping(UIPanel::Clipping::SoftClip);
  inner->setBaseClipRegion({100, 0, 300, 300});
  inner->setClipSoftness({0, 0});
  kelvo::GameObject* object = SkeletonObject("hero", innerObject->transform());
  object->AddComponent<SkeletonRendererNguiClip>();
  object->SetActive(true);
  auto* offscreen = UseOffscreen();
  StepFrames(2);
  auto skeletonPicture = offscreen->ReadPixels();
  ASSERT_NE(skeletonPicture, nullptr);

  object->SetActive(false);
  // The picture hangs under the same inner panel with the skeleton's size of 400, so both go
  // through the same two clip regions.
  UITexture* picture = Picture("picture", 1, innerObject->transform(), 400);
  picture->setColor(kelvo::Color(1, 0, 0, 1));
  StepFrames(2);
  auto spritePicture = offscreen->ReadPixels();
  ASSERT_NE(spritePicture, nullptr);

  int red = 0, differ = 0;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 1560; ++x) {
      const kelvo::Color32 a = skeletonPicture->GetPixel32(x, y), b = spritePicture->GetPixel32(x, y);
      if (a.r > 128) ++red;
      // The channels are promoted to int before the subtraction, so a negative difference does not
      // wrap. Differences up to 8 are accepted as rounding between the two shaders.
      if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8) ++differ;
    }
  }
  // Inner clips x 0..300, y -130..170 (its region around (100, 0) from its
  // place (50, 20)), inside outer's -300..300 x -200..200; the 400 x 400
  // square around (50, 20) covers x -150..250, y -180..220: 250 x 300 design
  // pixels, one screen pixel each (the root scales 720 design pixels to 720).
  const int expectedRed = 250 * 300;
  // The slack is one screen row plus one column, 2280 of 75000 pixels. This check also rules out
  // two pictures that agree only because both are empty.
  EXPECT_NEAR(red, expectedRed, 1560 + 720);
  EXPECT_LE(differ, 0) << differ << " pixels differ between the skeleton and the picture";
}

}  // namespace
}  // namespace ui_test
