#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UISlider.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

// A vertical list: a 200x200 clip region at the origin (softness 4, so the
// view is -96..96), five 100-high items from y = 100 down to y = -400.
class ScrollViewTest : public testing_support::UIWorld {
 protected:
  void SetUp() override {
    UIWorld::SetUp();
    camera_->gameObject()->AddComponent<UICamera>();
    GameObject* viewObject = Child("View", root_->transform());
    list_ = viewObject->AddComponent<UIPanel>();
    list_->setDepth(1);
    list_->setClipping(UIPanel::Clipping::SoftClip);
    list_->setBaseClipRegion({0, 0, 200, 200});
    list_->setClipSoftness({4, 4});
    view_ = viewObject->AddComponent<UIScrollView>();
    view_->movement = UIScrollView::Movement::Vertical;
    for (int i = 0; i < 5; ++i) {
      auto* item = Add<UIWidget>("item", viewObject->transform(), Vector3(0, 50.0f - 100.0f * i, 0));
      item->SetDimensions(180, 100);
      item->gameObject()->AddComponent<BoxCollider>();
      item->gameObject()->AddComponent<UIDragScrollView>();
      items_.push_back(item);
    }
    StepFrames(1);
  }
  static Vector2 Screen(float x, float y) { return {640 + x, 360 + y}; }
  void MoveTo(float x, float y) {
    Input::QueueMouseMove(Screen(x, y));
    StepFrames(1);
  }
  void Button(bool down) {
    Input::QueueMouseButton(0, down);
    StepFrames(1);
  }
  float Offset() const { return view_->transform()->localPosition().y; }

  UIPanel* list_ = nullptr;
  UIScrollView* view_ = nullptr;
  std::vector<UIWidget*> items_;
};

TEST_F(ScrollViewTest, DraggingMovesTheContentAndKeepsTheClipRegionOnScreen) {
  const Rect clipBefore = list_->worldClipRect();
  int clipMoves = 0;
  list_->onClipMove.Add([&clipMoves](UIPanel&) { ++clipMoves; });
  view_->dragEffect = UIScrollView::DragEffect::None;
  MoveTo(0, 0);
  Button(true);
  MoveTo(0, 150);
  EXPECT_NEAR(Offset(), 150, 1e-3);
  EXPECT_NEAR(list_->clipOffset().y, -150, 1e-3);
  EXPECT_GT(clipMoves, 0);
  const Rect clipAfter = list_->worldClipRect();
  EXPECT_NEAR(clipAfter.y, clipBefore.y, 1e-5);
  EXPECT_NEAR(clipAfter.height, clipBefore.height, 1e-5);
  // Sideways movement is ignored by a vertical view.
  MoveTo(80, 150);
  EXPECT_NEAR(view_->transform()->localPosition().x, 0, 1e-3);
  Button(false);
}

TEST_F(ScrollViewTest, WithoutSpringTheContentNeverLeavesTheView) {
  view_->dragEffect = UIScrollView::DragEffect::None;
  MoveTo(0, 0);
  Button(true);
  MoveTo(0, -100);  // pulls the top edge below the view's top
  EXPECT_NEAR(view_->ConstrainOffset().y, 0, 1e-3);
  EXPECT_NEAR(Offset(), -4, 1e-3);   // the top rests on the view's top edge (100 -> 96)
  MoveTo(0, 800);                    // far past the bottom
  EXPECT_NEAR(Offset(), 304, 1e-3);  // the bottom (-400) rests on -96
  Button(false);
}

TEST_F(ScrollViewTest, PastTheEdgeItSpringsBackAfterTheRelease) {
  view_->dragEffect = UIScrollView::DragEffect::MomentumAndSpring;
  MoveTo(0, 0);
  Button(true);
  MoveTo(0, -60);
  MoveTo(0, -120);  // outside now: follows at half pace
  const float pulled = Offset();
  EXPECT_LT(pulled, -60.0f);
  EXPECT_GT(pulled, -120.0f);
  Button(false);
  StepFrames(200);
  EXPECT_NEAR(Offset(), -4, 0.1);
  EXPECT_NEAR(view_->ConstrainOffset().y, 0, 0.1);
}

TEST_F(ScrollViewTest, MomentumCarriesOnAfterTheReleaseAndStops) {
  view_->dragEffect = UIScrollView::DragEffect::Momentum;
  int stopped = 0;
  view_->onStoppedMoving.Add([&stopped] { ++stopped; });
  MoveTo(0, -50);
  Button(true);
  MoveTo(0, 0);
  MoveTo(0, 50);
  Button(false);
  const float atRelease = Offset();
  StepFrames(5);
  EXPECT_GT(Offset(), atRelease + 1.0f);
  StepFrames(300);
  EXPECT_EQ(stopped, 1);
  EXPECT_FLOAT_EQ(view_->currentMomentum().magnitude(), 0.0f);
  EXPECT_NEAR(view_->ConstrainOffset().y, 0, 0.1);  // and it ended within bounds
}

TEST_F(ScrollViewTest, ASliderInTheListKeepsHorizontalDragsAndPassesVerticalOnes) {
  UIWidget* row = items_[0];
  auto* slider = row->gameObject()->AddComponent<UISlider>();
  slider->setBackgroundWidget(row);
  slider->isDragSV = true;
  slider->setValue(0.5f);
  view_->dragEffect = UIScrollView::DragEffect::None;
  StepFrames(1);
  // Horizontal: the slider moves, the list does not.
  MoveTo(0, 60);
  Button(true);
  MoveTo(40, 62);
  Button(false);
  EXPECT_GT(slider->value(), 0.5f);
  EXPECT_NEAR(Offset(), 0, 1e-3);
  // Vertical: the list moves, the slider does not.
  const float value = slider->value();
  MoveTo(0, 60);
  Button(true);
  MoveTo(2, 90);
  Button(false);
  EXPECT_FLOAT_EQ(slider->value(), value);
  EXPECT_NEAR(Offset(), 30, 1e-3);
}

TEST_F(ScrollViewTest, WheelScrollsWithinBounds) {
  MoveTo(0, 0);
  Input::QueueScroll({0, -3});
  StepFrames(1);
  EXPECT_NEAR(Offset(), 60, 1e-3);
  Input::QueueScroll({0, 10});
  StepFrames(1);
  EXPECT_NEAR(Offset(), -4, 1e-3);
}

}  // namespace
}  // namespace kelvo::gui

namespace kelvo::gui {
namespace {

TEST_F(ScrollViewTest, CentreOnChildSpringsTheNearestItemToTheMiddle) {
  view_->dragEffect = UIScrollView::DragEffect::Momentum;
  // The items hang under a container that centres them.
  GameObject* container = Child("Items", view_->transform());
  for (UIWidget* item : items_) item->transform()->SetParent(container->transform(), true);
  auto* centre = container->AddComponent<UICenterOnChild>();
  std::vector<GameObject*> centred;
  centre->onCenter.Add([&centred](GameObject* go) { centred.push_back(go); });
  StepFrames(1);
  MoveTo(0, 0);
  Button(true);
  MoveTo(0, 60);
  MoveTo(0, 130);  // item 1 (at -50) is now at 80, item 2 (at -150) at -20
  Button(false);
  ASSERT_EQ(centred.size(), 1u);
  EXPECT_EQ(centred[0], items_[2]->gameObject());
  StepFrames(200);
  EXPECT_NEAR(Offset(), 150, 0.1);  // item 2 in the middle of the view
  EXPECT_FLOAT_EQ(view_->currentMomentum().magnitude(), 0.0f);
}

}  // namespace
}  // namespace kelvo::gui
