#pragma once
// A user interface per test: a UI root at design size 1280x720 on a
// 1280x720 screen (one design pixel per screen pixel), its UI camera of
// orthographic size 1, and a panel "Panel" under it. Frames are drawn by the
// null backend (draw lists only) unless the test picks the offscreen one.

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/null/null_backend.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "support/engine_world.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UIWidget.h"

namespace testing_support {

class UIWorld : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Switches to the offscreen backend (pictures).
  kelvo::OffscreenRenderBackend* UseOffscreen();
  // A child object of `parent` (the panel when null) at a local position.
  kelvo::GameObject* Child(const char* name, kelvo::Transform* parent = nullptr, kelvo::Vector3 at = {});
  template <class T>
  T* Add(const char* name, kelvo::Transform* parent = nullptr, kelvo::Vector3 at = {}) {
    return Child(name, parent, at)->AddComponent<T>();
  }
  // The newest presented frame (null backend).
  const kelvo::Frame& LastFrame() const;
  // Draw commands of the last frame in drawing order.
  std::vector<const kelvo::DrawCommand*> Drawn() const;

  kelvo::gui::UIRoot* root_ = nullptr;
  kelvo::Camera* camera_ = nullptr;
  kelvo::gui::UIPanel* panel_ = nullptr;
  kelvo::NullRenderBackend* null_ = nullptr;
};

// A solid texture of one colour.
std::shared_ptr<kelvo::Texture2D> SolidTexture(int w, int h, kelvo::Color32 color);

}  // namespace testing_support
