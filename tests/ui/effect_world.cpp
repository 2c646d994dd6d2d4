/*
 * Builds the scene the effect tests run in and reads back what was drawn. Build sets up the
 * backend, root, camera and panel, and Child hangs further objects under that panel by default.
 * Drawn and DrawnNamed read frames through null_, which UseOffscreen clears, so after that switch
 * they find nothing.
 */
#include "ui/effect_world.h"

#include "engine/core/transform.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "ui/EffectWidgets.h"

namespace ui_test {

void EffectWorld::Build(int screenWidth, int screenHeight) {
  EngineTest::SetUp();
  RegisterEffectWidgets();
  kelvo::Screen::SetSize(screenWidth, screenHeight);
  auto backend = std::make_unique<kelvo::NullRenderBackend>();
  // The renderer takes ownership just below, so the raw pointer has to be taken before the move.
  null_ = backend.get();
  kelvo::Renderer::SetBackend(std::move(backend));
  kelvo::gui::UIPanel::InstallRenderer();
  kelvo::GameObject* rootObject = kelvo::GameObject::Create("UIRoot");
  rootObject->setLayer(5);
  root_ = rootObject->AddComponent<kelvo::gui::UIRoot>();
  kelvo::GameObject* cameraObject = kelvo::GameObject::Create("Camera", rootObject->transform());
  camera_ = cameraObject->AddComponent<kelvo::Camera>();
  // Bit 5 matches layer 5, which the root, the panel and each Child object are put on; an object
  // on another layer would not be drawn.
  camera_->setCullingMask(1u << 5);
  camera_->setBackgroundColor(kelvo::Color(0, 0, 0, 1));
  kelvo::GameObject* panelObject = kelvo::GameObject::Create("Panel", rootObject->transform());
  panelObject->setLayer(5);
  panel_ = panelObject->AddComponent<kelvo::gui::UIPanel>();
}

void EffectWorld::TearDown() { EngineTest::TearDown(); }

kelvo::OffscreenRenderBackend* EffectWorld::UseOffscreen() {
  auto backend = std::make_unique<kelvo::OffscreenRenderBackend>();
  kelvo::OffscreenRenderBackend* offscreen = backend.get();
  kelvo::Renderer::SetBackend(std::move(backend));
  null_ = nullptr;
  return offscreen;
}

kelvo::GameObject* EffectWorld::Child(const char* name, kelvo::Transform* parent, kelvo::Vector3 at) {
  kelvo::GameObject* object = kelvo::GameObject::Create(name, parent != nullptr ? parent : panel_->transform());
  object->setLayer(5);
  object->transform()->setLocalPosition(at);
  return object;
}

std::vector<const kelvo::DrawCommand*> EffectWorld::Drawn() const {
  std::vector<const kelvo::DrawCommand*> out;
  if (null_ == nullptr || null_->lastFrame() == nullptr) return out;
  const kelvo::Frame& frame = *null_->lastFrame();
  // order holds indices into commands. The pointers handed out point into this frame, so use them
  // before stepping another one.
  for (const kelvo::DrawItem& item : frame.order) out.push_back(&frame.commands[item.command]);
  return out;
}

const kelvo::DrawCommand* EffectWorld::DrawnNamed(const std::string& prefix) const {
  for (const kelvo::DrawCommand* command : Drawn()) {
    // rfind limited to position 0 matches only at the start, which makes this a prefix check.
    if (command->name.rfind(prefix, 0) == 0) return command;
  }
  return nullptr;
}

std::shared_ptr<kelvo::Texture2D> Solid(int w, int h, kelvo::Color32 color) {
  auto texture = std::make_shared<kelvo::Texture2D>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) texture->SetPixel32(x, y, color);
  return texture;
}

}  // namespace ui_test
