/*
 * Checks how panels turn their widgets into draw commands: batching, render queues, inherited
 * alpha, world placement, clipping, culling and ownership. A test builds textured widgets with the
 * fixture's helpers, steps one or more frames so that the panels rebuild, and then reads the
 * commands of the last frame or the draw calls a panel holds. Changes to depth, parent or alpha
 * are therefore followed by another frame before the result is read. Positions are given in design
 * pixels, while the commands carry world units, 360 pixels to one unit.
 */
#include <gtest/gtest.h>

#include "toolkit/UIDrawCall.h"
#include "toolkit/UITexture.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

using testing_support::SolidTexture;

class PanelTest : public testing_support::UIWorld {
 protected:
  void SetUp() override {
    UIWorld::SetUp();
    red_ = SolidTexture(8, 8, {255, 0, 0, 255});
    blue_ = SolidTexture(8, 8, {0, 0, 255, 255});
  }
  // Without a parent the widget ends up under panel_. The size is fixed at 100x50 with a centred
  // pivot, so a picture at x covers x - 50..x + 50, which the clipping tests below rely on.
  UITexture* Picture(const char* name, std::shared_ptr<Texture2D> texture, int depth, Transform* parent = nullptr,
                     Vector3 at = {}) {
    auto* widget = Add<UITexture>(name, parent, at);
    // The texture came in by value, so moving it on leaves red_ and blue_ in the fixture
    // untouched. Tests can compare a command's texture with them by pointer.
    widget->setMainTexture(std::move(texture));
    widget->setDepth(depth);
    widget->SetDimensions(100, 50);
    return widget;
  }
  // The new panel hangs under the root, beside panel_ and not inside it. Tests that want nesting
  // reparent it themselves. Layer 5 is the one the UI camera draws.
  UIPanel* Panel(const char* name, int depth) {
    GameObject* object = GameObject::Create(name, root_->transform());
    object->setLayer(5);
    auto* panel = object->AddComponent<UIPanel>();
    panel->setDepth(depth);
    return panel;
  }
  std::vector<int> Queues() const {
    std::vector<int> out;
    for (const DrawCommand* c : Drawn()) out.push_back(c->renderQueue);
    return out;
  }
  std::shared_ptr<Texture2D> red_, blue_;
};

TEST_F(PanelTest, WidgetsBatchByTextureAndShaderInDepthOrder) {
  UITexture* a = Picture("a", red_, 1);
  UITexture* b = Picture("b", red_, 2);
  UITexture* c = Picture("c", blue_, 3);
  UITexture* d = Picture("d", red_, 4);
  StepFrames(1);
  // A batch is an unbroken run in depth order with one texture and one shader. The picture d is
  // red like a and b, but the blue c lies between them, and merging across it would change what
  // covers what.
  ASSERT_EQ(panel_->drawCalls().size(), 3u);  // [a b] [c] [d]
  EXPECT_EQ(panel_->drawCalls()[0]->widgetCount(), 2);
  // Two widgets with one quad of four vertices each.
  EXPECT_EQ(panel_->drawCalls()[0]->vertexCount(), 8);
  EXPECT_EQ(a->drawCall(), b->drawCall());
  EXPECT_NE(b->drawCall(), c->drawCall());
  EXPECT_NE(c->drawCall(), d->drawCall());

  // Depth, not creation order, decides: d moves next to a and b.
  d->setDepth(0);
  StepFrames(1);
  // The order is now d, a, b, c, so the three red ones form one run.
  ASSERT_EQ(panel_->drawCalls().size(), 2u);
  EXPECT_EQ(panel_->drawCalls()[0]->widgetCount(), 3);

  // A grey widget draws with another shader: its own batch.
  b->setIsGray(true);
  // The grey one sits between d a and c in depth, so the red run is cut and three commands come
  // out.
  StepFrames(1);
  std::vector<std::string> shaders;
  for (const DrawCommand* cmd : Drawn()) shaders.push_back(cmd->shader);
  // [d a] [b grey] [c blue]
  EXPECT_EQ(shaders, (std::vector<std::string>{shaders::kColored, shaders::kGrayed, shaders::kColored}));
  EXPECT_EQ(Drawn()[2]->texture, blue_);
}

TEST_F(PanelTest, RenderCallbackGivesAWidgetItsOwnDrawCallAndCanChangeTheMaterial) {
  Picture("a", red_, 1);
  UITexture* b = Picture("b", red_, 2);
  Picture("c", red_, 3);
  int calls = 0;
  // The callback gets the material of the draw call. A batch shared with a or c would pass the
  // change on to them, which is why b must stand alone although all three use the same texture.
  // The surrounding two cannot join each other either, as b lies between them in depth.
  b->onRender = [&calls](Material& material) {
    ++calls;
    material.setShader("Custom/Glow");
  };
  StepFrames(1);
  ASSERT_EQ(panel_->drawCalls().size(), 3u);
  // One frame makes one call, so the callback does not run again for the neighbours.
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(Drawn().size(), 3u);
  EXPECT_EQ(Drawn()[1]->shader, "Custom/Glow");
}

// Render queues over several panels, one row per panel in drawing order:
// its mode, its starting queue and how many draw calls it makes.
struct QueueCase {
  const char* name;
  // Each tuple holds the mode, the starting queue and the number of draw calls to produce. The
  // starting queue is 0 in the automatic rows, where the results do not depend on it.
  std::vector<std::tuple<UIPanel::RenderQueue, int, int>> panels;
  std::vector<int> expected;  // queues of every draw call in drawing order
};

class PanelQueueTest : public PanelTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(PanelQueueTest, QueuesFollowTheModes) {
  // The fixture's own panel is switched off so that just the panels of the row take part in the
  // queue count.
  panel_->gameObject()->SetActive(false);
  int depth = 0;
  for (const auto& [mode, start, calls] : GetParam().panels) {
    // Rising depths make the order of the row the order in which the panels are numbered.
    UIPanel* panel = Panel("p", depth++);
    panel->setRenderQueue(mode);
    panel->setStartingRenderQueue(start);
    // Neighbouring pictures differ in texture, so they cannot batch and each one makes a draw
    // call. Three calls come from red, blue, red.
    for (int i = 0; i < calls; ++i) Picture("w", i % 2 == 0 ? red_ : blue_, i, panel->transform());
  }
  StepFrames(1);
  EXPECT_EQ(Queues(), GetParam().expected);
}

using RQ = UIPanel::RenderQueue;
// The counter begins at 3000 and goes up by one per draw call. A panel starting at 4000 with two
// calls takes 4000 and 4001, and the next automatic one goes on at 4002. A start of 2000 is below
// the counter, so the next automatic panel still gets 3003; its own call comes first in the
// expected list because drawing follows the queue. An explicit panel puts its three calls in 3500
// and moves the counter to 3501. A panel with no calls moves nothing.
INSTANTIATE_TEST_SUITE_P(
    Modes, PanelQueueTest,
    ::testing::Values(
        QueueCase{"automatic_panels_count_on", {{RQ::Automatic, 0, 2}, {RQ::Automatic, 0, 1}}, {3000, 3001, 3002}},
        QueueCase{"start_at_then_automatic_continues_above",
                  {{RQ::Automatic, 0, 1}, {RQ::StartAt, 4000, 2}, {RQ::Automatic, 0, 1}},
                  {3000, 4000, 4001, 4002}},
        QueueCase{"start_at_below_the_counter_does_not_pull_it_back",
                  {{RQ::Automatic, 0, 3}, {RQ::StartAt, 2000, 1}, {RQ::Automatic, 0, 1}},
                  {2000, 3000, 3001, 3002, 3003}},
        QueueCase{
            "explicit_shares_one_queue", {{RQ::Explicit, 3500, 3}, {RQ::Automatic, 0, 1}}, {3500, 3500, 3500, 3501}},
        QueueCase{"empty_start_at_panel_leaves_the_counter", {{RQ::StartAt, 5000, 0}, {RQ::Automatic, 0, 1}}, {3000}}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST_F(PanelTest, WidgetsHearWhenTheirRenderQueueChanges) {
  UITexture* first = Picture("first", red_, 1);
  UITexture* second = Picture("second", blue_, 2);
  std::vector<int> heard;
  // The textures differ, so the two widgets are separate draw calls with queues 3000 and 3001, and
  // swapping their depths swaps the queues.
  second->onRenderQueueChanged.Add([&heard](int queue) { heard.push_back(queue); });
  StepFrames(2);
  EXPECT_EQ(heard, (std::vector<int>{3001}));  // once, not every frame
  first->setDepth(3);                          // now drawn after second
  StepFrames(1);
  EXPECT_EQ(heard, (std::vector<int>{3001, 3000}));
  EXPECT_EQ(second->renderQueue(), 3000);
}

TEST_F(PanelTest, PanelsDrawByDepthWhateverTheirCreationOrder) {
  panel_->setDepth(5);
  Picture("in_first", red_, 0);
  UIPanel* second = Panel("second", 1);
  Picture("in_second", blue_, 0, second->transform());
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 2u);
  EXPECT_EQ(Drawn()[0]->texture, blue_);
  EXPECT_EQ(Drawn()[1]->texture, red_);
  // The lower depth also takes the lower queue, although that panel was created last.
  EXPECT_LT(Drawn()[0]->renderQueue, Drawn()[1]->renderQueue);
}

TEST_F(PanelTest, AlphaIsInheritedThroughWidgetsAndPanels) {
  panel_->setAlpha(0.5f);
  UITexture* parent = Picture("parent", red_, 0);
  parent->setAlpha(0.5f);
  UITexture* child = Picture("child", red_, 1, parent->transform());
  child->setColor(Color(1, 1, 1, 0.8f));
  // The shares multiply down the chain: panel 0.5 * parent 0.5 * own 0.8 = 0.2. The value is right
  // before a frame has run.
  EXPECT_FLOAT_EQ(child->finalAlpha(), 0.2f);
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);
  const auto& verts = Drawn()[0]->vertices;
  // Parent and child share a texture and are neighbours in depth, so one command holds both:
  // vertices 0..3 belong to the parent and 4..7 to the child.
  ASSERT_EQ(verts.size(), 8u);
  EXPECT_FLOAT_EQ(verts[0].color.a, 0.25f);
  EXPECT_FLOAT_EQ(verts[4].color.a, 0.2f);

  // A fully transparent parent hides the child without refilling it.
  parent->setAlpha(0.0f);
  StepFrames(1);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_FALSE(child->isVisible());
}

TEST_F(PanelTest, WidgetsFollowTheirTransformsIntoWorldSpace) {
  UITexture* w = Picture("w", red_, 0, nullptr, Vector3(100, 50, 0));
  w->setPivot(UIWidget::Pivot::BottomLeft);
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);
  // Root scale 2/720: design pixel (100, 50) is world (100/360, 50/360).
  const Vector3 bottomLeft = Drawn()[0]->vertices[0].position;
  const Vector3 topRight = Drawn()[0]->vertices[2].position;
  EXPECT_NEAR(bottomLeft.x, 100.0f / 360.0f, 1e-5);
  EXPECT_NEAR(bottomLeft.y, 50.0f / 360.0f, 1e-5);
  EXPECT_NEAR(topRight.x, 200.0f / 360.0f, 1e-5);
  EXPECT_NEAR(topRight.y, 100.0f / 360.0f, 1e-5);
  // Screen: the camera at the root shows ±640 x ±360 design pixels.
  const Vector2 screen = LastFrame().cameras[0].WorldToScreen(bottomLeft);
  // The centre of the screen is (640, 360), and adding (100, 50) gives (740, 410).
  EXPECT_NEAR(screen.x, 740, 1e-2);
  EXPECT_NEAR(screen.y, 410, 1e-2);
}

TEST_F(PanelTest, ClippingCullsWidgetsOutsideAndCarriesTheRegion) {
  panel_->setClipping(UIPanel::Clipping::SoftClip);
  panel_->setBaseClipRegion({0, 0, 200, 200});
  panel_->setClipSoftness({10, 0});
  Picture("inside", red_, 0, nullptr, Vector3(0, 0, 0));
  Picture("straddles", red_, 1, nullptr, Vector3(120, 0, 0));  // 70..170 overlaps the edge at 100
  UITexture* outside = Picture("outside", red_, 2, nullptr, Vector3(400, 0, 0));
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);
  // Both remaining widgets keep their full quads. The one across the edge is not cut in geometry;
  // the command carries the region and its softness, converted to world units like the vertices.
  EXPECT_EQ(Drawn()[0]->vertices.size(), 8u);
  EXPECT_TRUE(Drawn()[0]->clipped);
  const float unit = 1.0f / 360.0f;
  EXPECT_NEAR(Drawn()[0]->clip.xMin(), -100 * unit, 1e-5);
  EXPECT_NEAR(Drawn()[0]->clip.xMax(), 100 * unit, 1e-5);
  EXPECT_NEAR(Drawn()[0]->softness.x, 10 * unit, 1e-5);
  EXPECT_FALSE(outside->isVisible());

  // Moving the region over it brings it in.
  panel_->setClipOffset({300, 0});
  // The region now covers 200..400 and the widget 350..450, so they overlap.
  StepFrames(1);
  EXPECT_TRUE(outside->isVisible());
}

TEST_F(PanelTest, NestedClippingDrawsOnlyWhereBothRegionsOverlap) {
  panel_->setClipping(UIPanel::Clipping::SoftClip);
  panel_->setBaseClipRegion({0, 0, 200, 200});  // -100..100
  UIPanel* inner = Panel("inner", 1);
  // Passing false keeps the local placement, so the inner panel's coordinates coincide with the
  // outer one's.
  inner->transform()->SetParent(panel_->transform(), false);
  Picture("in_inner", red_, 0, inner->transform(), Vector3(60, 0, 0));  // 10..110
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);
  const float unit = 1.0f / 360.0f;
  EXPECT_TRUE(Drawn()[0]->clipped);  // the outer region applies though the inner panel does not clip
  EXPECT_NEAR(Drawn()[0]->clip.xMax(), 100 * unit, 1e-5);
  inner->setClipping(UIPanel::Clipping::SoftClip);
  inner->setBaseClipRegion({150, 0, 200, 100});  // 50..250 x -50..50
  // The overlap of -100..100 and 50..250 is 50..100 across, and the inner height of 100 is the
  // tighter one upwards.
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_NEAR(Drawn()[0]->clip.xMin(), 50 * unit, 1e-5);
  EXPECT_NEAR(Drawn()[0]->clip.xMax(), 100 * unit, 1e-5);
  EXPECT_NEAR(Drawn()[0]->clip.yMax(), 50 * unit, 1e-5);
}

// An inner clipping panel inside the outer region -100..100 x -100..100;
// the draw command carries the overlap of both, on every edge.
struct NestedClipCase {
  const char* name;
  Vector4 inner;  // centre x, centre y, width, height
  float xMin, xMax, yMin, yMax;
};

class PanelNestedClipTest : public PanelTest, public ::testing::WithParamInterface<NestedClipCase> {};

TEST_P(PanelNestedClipTest, ClipIsTheOverlapOfBothRegions) {
  const NestedClipCase& c = GetParam();
  panel_->setClipping(UIPanel::Clipping::SoftClip);
  panel_->setBaseClipRegion({0, 0, 200, 200});
  UIPanel* inner = Panel("inner", 1);
  inner->transform()->SetParent(panel_->transform(), false);
  inner->setClipping(UIPanel::Clipping::SoftClip);
  inner->setBaseClipRegion(c.inner);
  // The picture sits at the centre of the inner region, so it is inside that region even where the
  // outer one does not reach. In OverTopEdge it spans 125..175, above the outer top at 100, and a
  // command is still expected because the clip is read from it.
  Picture("shown", red_, 0, inner->transform(), Vector3(c.inner.x, c.inner.y, 0));
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);
  const float unit = 1.0f / 360.0f;
  const Rect clip = Drawn()[0]->clip;
  EXPECT_NEAR(clip.xMin(), c.xMin * unit, 1e-5);
  EXPECT_NEAR(clip.xMax(), c.xMax * unit, 1e-5);
  EXPECT_NEAR(clip.yMin(), c.yMin * unit, 1e-5);
  EXPECT_NEAR(clip.yMax(), c.yMax * unit, 1e-5);
}

// OverLeftEdge, worked through: the inner region is -250..-50 across, and its overlap with
// -100..100 is -100..-50. Inside gives the inner region unchanged and AroundTheOuter gives the
// outer one.
INSTANTIATE_TEST_SUITE_P(Sides, PanelNestedClipTest,
                         ::testing::Values(NestedClipCase{"OverLeftEdge", {-150, 0, 200, 100}, -100, -50, -50, 50},
                                           NestedClipCase{"OverRightEdge", {150, 0, 200, 100}, 50, 100, -50, 50},
                                           NestedClipCase{"OverTopEdge", {0, 150, 100, 200}, -50, 50, 50, 100},
                                           NestedClipCase{"OverBottomEdge", {0, -150, 100, 200}, -50, 50, -100, -50},
                                           NestedClipCase{"Inside", {10, -20, 60, 40}, -20, 40, -40, 0},
                                           NestedClipCase{"AroundTheOuter", {0, 0, 400, 400}, -100, 100, -100, 100}),
                         [](const ::testing::TestParamInfo<NestedClipCase>& info) {
                           return std::string(info.param.name);
                         });

// A region 200 x 200 moved up by 40 (-100..100 x -60..140) and widgets 50
// high at several heights: only those wholly outside are culled.
struct CullCase {
  const char* name;
  float y;
  bool drawn;
};

class PanelCullTest : public PanelTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(PanelCullTest, WidgetsWhollyAboveOrBelowAreCulled) {
  panel_->setClipping(UIPanel::Clipping::SoftClip);
  panel_->setBaseClipRegion({0, 0, 200, 200});
  panel_->setClipOffset({0, 40});
  UITexture* widget = Picture("probe", red_, 0, nullptr, Vector3(0, GetParam().y, 0));
  StepFrames(1);
  EXPECT_EQ(widget->drawCall() != nullptr, GetParam().drawn);
  EXPECT_EQ(widget->isVisible(), GetParam().drawn);
}

// The probe reaches 25 up and down from its height. At 150 it covers 125..175 and crosses the top
// at 140, while at 200 it starts at 175 and is culled. At 130 it covers 105..155, which would be
// outside without the offset, so that row fails if culling ignores the offset.
INSTANTIATE_TEST_SUITE_P(Heights, PanelCullTest,
                         ::testing::Values(CullCase{"Inside", 40, true}, CullCase{"StraddlesTheTop", 150, true},
                                           CullCase{"StraddlesTheBottom", -70, true},
                                           CullCase{"WhollyAbove", 200, false}, CullCase{"WhollyBelow", -120, false},
                                           CullCase{"AboveTheRegionBeforeItsOffset", 130, true}),
                         [](const ::testing::TestParamInfo<CullCase>& info) { return std::string(info.param.name); });

TEST_F(PanelTest, ClipMoveNoticeFollowsOffsetAndPlacement) {
  panel_->setClipping(UIPanel::Clipping::SoftClip);
  int notices = 0;
  panel_->onClipMove.Add([&notices](UIPanel&) { ++notices; });
  StepFrames(2);
  EXPECT_EQ(notices, 0);  // nothing moved
  panel_->setClipOffset({10, 0});
  // Setting the offset gives notice at once, without a frame.
  EXPECT_EQ(notices, 1);
  panel_->setClipOffset({10, 0});
  EXPECT_EQ(notices, 1);  // same place again
  panel_->transform()->setLocalPosition({0, 30, 0});
  // Moving the transform is noticed during a frame, and the frame after it must stay silent.
  StepFrames(1);
  EXPECT_EQ(notices, 2);
  StepFrames(1);
  EXPECT_EQ(notices, 2);
}

TEST_F(PanelTest, WidgetsBelongToTheNearestPanelAndFollowReparenting) {
  UIPanel* inner = Panel("inner", 1);
  inner->transform()->SetParent(panel_->transform(), false);
  UITexture* w = Picture("w", red_, 0);
  StepFrames(1);
  EXPECT_EQ(w->panel(), panel_);
  EXPECT_EQ(panel_->drawCalls().size(), 1u);
  w->transform()->SetParent(inner->transform(), false);
  StepFrames(1);
  EXPECT_EQ(w->panel(), inner);
  // The old panel has to give up its draw call in the same frame, or the widget would be drawn
  // twice.
  EXPECT_TRUE(panel_->drawCalls().empty());
  EXPECT_EQ(inner->drawCalls().size(), 1u);
  inner->setEnabled(false);
  StepFrames(1);
  EXPECT_EQ(w->panel(), panel_);  // the next panel up takes it
}

TEST_F(PanelTest, DestroyedWidgetsLeaveTheDrawList) {
  UITexture* w = Picture("w", red_, 0);
  Picture("keep", blue_, 1);
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 2u);
  Destroy(w->gameObject());
  // The object is destroyed first and the panel rebuilt in the next frame, where the surviving
  // widget keeps its own command.
  StepFrames(1);
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(Drawn()[0]->texture, blue_);
}

}  // namespace
}  // namespace kelvo::gui
