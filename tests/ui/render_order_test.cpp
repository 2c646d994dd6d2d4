#include "ui/RenderOrderWidgets.h"

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/render/screen.h"
#include "toolkit/UIDrawCall.h"
#include "toolkit/UITexture.h"
#include "ui/effect_world.h"

namespace ui_test {
namespace {

using kelvo::Material;
using kelvo::MeshRenderer;
using kelvo::Vector3;
using kelvo::gui::UITexture;

// A 40 x 40 design-pixel square mesh of one colour.
std::shared_ptr<kelvo::Mesh> Square(float half, kelvo::Color color) {
  auto mesh = std::make_shared<kelvo::Mesh>();
  mesh->vertices = {{-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}};
  mesh->uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  mesh->colors.assign(4, color);
  return mesh;
}

class RenderOrderTest : public EffectWorld {
 protected:
  UITexture* Picture(const char* name, int depth, kelvo::Color32 color, Vector3 at = {}) {
    auto* texture = Child(name, nullptr, at)->AddComponent<UITexture>();
    texture->setMainTexture(Solid(4, 4, color));
    texture->SetDimensions(60, 60);
    texture->setDepth(depth);
    return texture;
  }
  MeshRenderer* Effect(kelvo::GameObject* object, int queue, kelvo::Color color) {
    auto* renderer = object->AddComponent<MeshRenderer>();
    auto material = std::make_shared<Material>();
    material->setRenderQueue(queue);
    renderer->setSharedMaterial(material);
    renderer->mesh = Square(30, color);
    return renderer;
  }
};

TEST_F(RenderOrderTest, RenderersUnderAPanelWidgetKeepTheirAuthoredDistanceFromItsBatch) {
  Picture("below", 1, {0, 0, 255, 255});
  kelvo::GameObject* holder = Child("effects");
  holder->SetActive(false);
  auto* anchor = holder->AddComponent<UIInvisibleWidget>();
  anchor->setDepth(2);
  Effect(holder, 3000, kelvo::Color::white());
  MeshRenderer* plusOne = Effect(Child("one", holder->transform()), 3001, kelvo::Color::white());
  MeshRenderer* plusFive = Effect(Child("five", holder->transform()), 3005, kelvo::Color::white());
  holder->AddComponent<ModifyRenderQPanel>();
  holder->SetActive(true);
  StepFrames(2);
  ASSERT_NE(anchor->drawCall(), nullptr);
  const int q = anchor->drawCall()->renderQueue();
  EXPECT_EQ(holder->GetComponent<MeshRenderer>()->material()->renderQueue(), q);
  EXPECT_EQ(plusOne->material()->renderQueue(), q + 1);
  EXPECT_EQ(plusFive->material()->renderQueue(), q + 5);
  // One added after start keeps its own queue.
  MeshRenderer* late = Effect(Child("late", holder->transform()), 3002, kelvo::Color::white());
  StepFrames(1);
  EXPECT_EQ(late->drawingMaterials()[0]->renderQueue(), 3002);
}

TEST_F(RenderOrderTest, AnEffectFollowsItsWidgetQueueAndOtherBindings) {
  // UIRenderWidget: the renderer on the same object takes the batch's queue.
  kelvo::GameObject* object = Child("bound");
  object->SetActive(false);
  auto* widget = object->AddComponent<UIRenderWidget>();
  widget->setDepth(5);
  MeshRenderer* renderer = Effect(object, 2000, kelvo::Color::white());
  object->SetActive(true);
  Picture("first", 1, {255, 0, 0, 255});
  StepFrames(1);
  ASSERT_NE(widget->drawCall(), nullptr);
  EXPECT_EQ(renderer->material()->renderQueue(), widget->drawCall()->renderQueue());

  // ModifyRenderQPanelOri: a renderer bound to another widget.
  kelvo::GameObject* other = Child("follower");
  MeshRenderer* follower = Effect(other, 2000, kelvo::Color::white());
  auto* ori = other->AddComponent<ModifyRenderQPanelOri>();
  UITexture* target = Picture("target", 9, {0, 255, 0, 255});
  ori->bindTarget = target->handle<kelvo::gui::UIWidget>();
  StepFrames(2);
  ASSERT_NE(target->drawCall(), nullptr);
  EXPECT_EQ(ori->renderQueue_ReadOnly, target->drawCall()->renderQueue());
  EXPECT_EQ(follower->material()->renderQueue(), target->drawCall()->renderQueue());

  // ModifyRenderQ: a fixed queue at start; the shared material is untouched.
  kelvo::GameObject* fixed = Child("fixed");
  MeshRenderer* fixedRenderer = Effect(fixed, 3000, kelvo::Color::white());
  const auto shared = fixedRenderer->sharedMaterial();
  fixed->AddComponent<ModifyRenderQ>()->RenderQ = 4100;
  StepFrames(1);
  EXPECT_EQ(fixedRenderer->material()->renderQueue(), 4100);
  EXPECT_EQ(shared->renderQueue(), 3000);
}

TEST_F(RenderOrderTest, AnEffectMaterialTakesTheQueueOfItsWidgetsBatch) {
  auto material = std::make_shared<Material>();
  material->setMainTexture(Solid(2, 2, {255, 255, 255, 255}));
  material->setRenderQueue(3100);
  kelvo::GameObject* object = Child("effect");
  object->SetActive(false);
  auto* effect = object->AddComponent<UINGUIEffect>();
  effect->curMaterial = material;
  effect->setDepth(3);
  object->SetActive(true);
  Picture("under", 1, {255, 0, 0, 255});
  StepFrames(1);
  EXPECT_EQ(effect->oldRq, 3100);
  ASSERT_NE(effect->drawCall(), nullptr);
  EXPECT_EQ(material->renderQueue(), effect->drawCall()->renderQueue());
  // An inactive object leaves the queue alone.
  const int before = material->renderQueue();
  Picture("new first", 0, {0, 0, 255, 255});
  StepFrames(1);
  EXPECT_EQ(material->renderQueue(), effect->drawCall()->renderQueue());
  EXPECT_NE(material->renderQueue(), before);
}

TEST_F(RenderOrderTest, ClipAreaLightDirectionFlickerAndScreenScale) {
  // ModifyRenderClip: the widget's world corners, through a property block.
  kelvo::GameObject* clipped = kelvo::GameObject::Create("clipped");
  auto* widget = clipped->AddComponent<kelvo::gui::UIWidget>();
  widget->SetDimensions(2, 2);  // at least 2; scale it to 2 x 1 world units
  clipped->transform()->setLocalScale(Vector3(1, 0.5f, 1));
  MeshRenderer* renderer = Effect(clipped, 3000, kelvo::Color::white());
  clipped->AddComponent<ModifyRenderClip>();
  StepFrames(1);
  EXPECT_EQ(renderer->propertyBlock().GetVector("_WorldPanelClipArea"), (kelvo::Vector4{-1, 1, -0.5f, 0.5f}));
  EXPECT_FALSE(renderer->sharedMaterial()->HasProperty("_WorldPanelClipArea"));

  // LightDirSet: every mesh renderer under the target sees the direction.
  kelvo::GameObject* light = kelvo::GameObject::Create("light");
  kelvo::GameObject* lit = kelvo::GameObject::Create("lit");
  MeshRenderer* litRenderer = Effect(lit, 3000, kelvo::Color::white());
  light->AddComponent<LightDirSet>()->target = lit->transform()->handle<kelvo::Transform>();
  light->transform()->setLocalScale(Vector3(2, 2, 2));
  StepFrames(1);
  EXPECT_EQ(litRenderer->sharedMaterial()->GetVector("_LightDir"), (kelvo::Vector4{0, 0, -2, 0}));

  // FlickerControl: "_Range" on the draw-call material of its texture.
  UITexture* flicker = Picture("flicker", 4, {255, 255, 255, 255});
  flicker->gameObject()->AddComponent<FlickerControl>()->range = 0.75f;
  StepFrames(2);
  ASSERT_NE(flicker->drawCall(), nullptr);
  EXPECT_FLOAT_EQ(flicker->drawCall()->material().GetFloat("_Range"), 0.75f);

  // UIEffectScale: a 960-pixel screen halves a 1920 design.
  kelvo::Screen::SetSize(960, 540);
  kelvo::GameObject* scaled = kelvo::GameObject::Create("scaled");
  scaled->AddComponent<UIEffectScale>();
  StepFrames(1);
  EXPECT_EQ(scaled->transform()->localScale(), Vector3(0.5f, 0.5f, 0.5f));
}

// A particle effect between two pictures, bound to a widget at depth 2, is
// drawn over the lower picture and under the upper one; raising the widget
// above both puts the effect on top in that very frame.
TEST_F(RenderOrderTest, PictureAnEffectBetweenTwoWidgetsMovesWithADepthChangeInTheSameFrame) {
  Picture("blue", 1, {0, 0, 255, 255}, Vector3(-15, 0, 0));
  Picture("green", 3, {0, 255, 0, 255}, Vector3(15, 0, 0));
  kelvo::GameObject* holder = Child("burst");
  holder->SetActive(false);
  auto* anchor = holder->AddComponent<UIInvisibleWidget>();
  anchor->setDepth(2);
  // A mesh square of red over the middle, where the pictures overlap.
  Effect(holder, 3000, kelvo::Color(1, 0, 0, 1));
  holder->AddComponent<ModifyRenderQPanel>();
  holder->SetActive(true);
  auto* offscreen = UseOffscreen();
  StepFrames(2);
  auto at = [&](int dx) { return offscreen->ReadPixels()->GetPixel32(640 + dx, 360); };
  // Left of the middle only blue and red: red on top. In the middle green is above.
  EXPECT_EQ(at(-25).r, 255) << "the effect draws over the lower picture";
  EXPECT_EQ(at(-25).b, 0);
  EXPECT_EQ(at(0).g, 255) << "the upper picture draws over the effect";
  EXPECT_EQ(at(0).r, 0);
  anchor->setDepth(5);
  StepFrames(1);
  EXPECT_EQ(at(0).r, 255) << "raised above both in the same frame";
  EXPECT_EQ(at(0).g, 0);
}

}  // namespace
}  // namespace ui_test
