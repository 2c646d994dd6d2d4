/*
 * Builds the scene that UI tests share: a root with a camera and a panel beneath it, drawn by a
 * backend that records frames. Tests add objects through Child and read the results back through
 * LastFrame and Drawn, which depend on null_ still pointing at the installed null backend.
 */
#include "toolkit/ui_world.h"

namespace testing_support {

void UIWorld::SetUp() {
  EngineTest::SetUp();
  kelvo::Screen::SetSize(1280, 720);
  auto backend = std::make_unique<kelvo::NullRenderBackend>();
  // The raw pointer is taken before the move, because the renderer then owns the backend.
  null_ = backend.get();
  kelvo::Renderer::SetBackend(std::move(backend));
  kelvo::gui::UIPanel::InstallRenderer();
  kelvo::GameObject* rootObject = kelvo::GameObject::Create("UIRoot");
  rootObject->setLayer(5);
  root_ = rootObject->AddComponent<kelvo::gui::UIRoot>();
  kelvo::GameObject* cameraObject = kelvo::GameObject::Create("Camera", rootObject->transform());
  camera_ = cameraObject->AddComponent<kelvo::Camera>();
  // The mask selects layer 5 alone, so objects must be on that layer to be drawn; Child sets it
  // for the same reason.
  camera_->setCullingMask(1u << 5);
  camera_->setClearFlags(kelvo::CameraClearFlags::SolidColor);
  camera_->setBackgroundColor(kelvo::Color(0, 0, 0, 1));
  kelvo::GameObject* panelObject = kelvo::GameObject::Create("Panel", rootObject->transform());
  panelObject->setLayer(5);
  panel_ = panelObject->AddComponent<kelvo::gui::UIPanel>();
}

void UIWorld::TearDown() { EngineTest::TearDown(); }

kelvo::OffscreenRenderBackend* UIWorld::UseOffscreen() {
  auto backend = std::make_unique<kelvo::OffscreenRenderBackend>();
  kelvo::OffscreenRenderBackend* offscreen = backend.get();
  kelvo::Renderer::SetBackend(std::move(backend));
  // The null backend is no longer installed, so LastFrame and Drawn give empty results from here
  // on.
  null_ = nullptr;
  return offscreen;
}

kelvo::GameObject* UIWorld::Child(const char* name, kelvo::Transform* parent, kelvo::Vector3 at) {
  kelvo::GameObject* object = kelvo::GameObject::Create(name, parent != nullptr ? parent : panel_->transform());
  object->setLayer(5);
  object->transform()->setLocalPosition(at);
  return object;
}

const kelvo::Frame& UIWorld::LastFrame() const {
  // Static, so the returned reference stays valid after the call.
  static const kelvo::Frame empty;
  if (null_ == nullptr || null_->lastFrame() == nullptr) return empty;
  return *null_->lastFrame();
}

std::vector<const kelvo::DrawCommand*> UIWorld::Drawn() const {
  std::vector<const kelvo::DrawCommand*> out;
  const kelvo::Frame& frame = LastFrame();
  // The pointers refer into the frame's own command list, so they must not be kept beyond that
  // frame.
  for (const kelvo::DrawItem& item : frame.order) out.push_back(&frame.commands[item.command]);
  return out;
}

std::shared_ptr<kelvo::Texture2D> SolidTexture(int w, int h, kelvo::Color32 color) {
  auto texture = std::make_shared<kelvo::Texture2D>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) texture->SetPixel32(x, y, color);
  return texture;
}

}  // namespace testing_support
