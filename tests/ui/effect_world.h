#pragma once
// A screen for the effect widgets: a UI root of design size 1280x720 on a
// screen of the chosen size, its UI camera (orthographic size 1, layer 5)
// and a panel "Panel"; frames go to the null backend unless a test picks the
// offscreen one. The effect components are registered.

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/null/null_backend.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "support/engine_world.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"

namespace ui_test {

class EffectWorld : public testing_support::EngineTest {
 protected:
  void SetUp() override { Build(1280, 720); }
  void TearDown() override;
  void Build(int screenWidth, int screenHeight);
  kelvo::OffscreenRenderBackend* UseOffscreen();
  kelvo::GameObject* Child(const char* name, kelvo::Transform* parent = nullptr, kelvo::Vector3 at = {});
  // Draw commands of the last frame in drawing order (null backend).
  std::vector<const kelvo::DrawCommand*> Drawn() const;
  const kelvo::DrawCommand* DrawnNamed(const std::string& prefix) const;

  kelvo::gui::UIRoot* root_ = nullptr;
  kelvo::Camera* camera_ = nullptr;
  kelvo::gui::UIPanel* panel_ = nullptr;
  kelvo::NullRenderBackend* null_ = nullptr;
};

std::shared_ptr<kelvo::Texture2D> Solid(int w, int h, kelvo::Color32 color);

}  // namespace ui_test
