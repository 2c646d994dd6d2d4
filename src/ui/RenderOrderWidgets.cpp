/*
 * Ties the draw order of other renderers and materials to the toolkit's own batches, and feeds a
 * few drawing parameters to materials. Some widgets emit fixed geometry so that the toolkit gives
 * them a draw call; the OnWillRenderObject handlers then read that call's render queue and write
 * it, with or without an offset, into materials. Start gathers the renderers and handles the
 * handlers work on, and a handler does nothing while its draw call is missing. The remaining
 * components set a clip area, a flicker range, a light direction or a scale. ReadFields supplies
 * the configured values, and RegisterRenderOrderWidgets enters the component types in the registry
 * by name.
 */
#include "ui/RenderOrderWidgets.h"

#include "engine/assets/component_registry.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/transform.h"
#include "engine/render/screen.h"
#include "toolkit/UIDrawCall.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UITexture.h"

namespace {

// The lambda runs while this file's static objects are initialised; the constant exists only to
// give it a place to run.
const bool kMessagesRegistered = [] {
  kelvo::MessageMethods::Register<UIRenderWidget>("OnWillRenderObject", &UIRenderWidget::OnWillRenderObject);
  kelvo::MessageMethods::Register<ModifyRenderQPanel>("OnWillRenderObject", &ModifyRenderQPanel::OnWillRenderObject);
  kelvo::MessageMethods::Register<ModifyRenderQPanelOri>("OnWillRenderObject",
                                                         &ModifyRenderQPanelOri::OnWillRenderObject);
  return true;
}();

// Four points on a line: no area, so nothing is drawn, but the widget is
// batched and gets a draw call with a queue.
void FillLine(kelvo::gui::UIGeometry& geometry) {
  const kelvo::Vector3 points[4] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  const kelvo::Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    geometry.verts.push_back(points[i]);
    geometry.uvs.push_back(uvs[i]);
    geometry.cols.push_back(kelvo::Color::white());
  }
}

}  // namespace

// --- UINGUIEffect -------------------------------------------------------------------

std::shared_ptr<kelvo::Texture2D> UINGUIEffect::mainTexture() const {
  return curMaterial ? curMaterial->mainTexture() : nullptr;
}

void UINGUIEffect::Awake() {
  // Read before the listener is added, so that oldRq holds the queue from before any notification
  // has changed it.
  if (curMaterial) oldRq = curMaterial->renderQueue();
  listening_ = true;
  // The listener captures the bare object pointer, so the subscription must end no later than the
  // object; token_ is what removes it.
  token_ = onRenderQueueChanged.Add([this](int rq) {
    if (hasDestroyed) {
      if (listening_) onRenderQueueChanged.Remove(token_);
      listening_ = false;
      return;
    }
    // A change that arrives while the object is switched off is dropped, not kept for its next
    // activation.
    if (gameObject()->activeSelf() && curMaterial) curMaterial->setRenderQueue(rq);
  });
  UIWidget::Awake();
}

// The flag is set before the removal, so a notification that still gets through touches no
// material. listening_ keeps the token from being removed twice, whether the listener or this
// method gets there first.
void UINGUIEffect::OnDestroy() {
  hasDestroyed = true;
  if (listening_) onRenderQueueChanged.Remove(token_);
  listening_ = false;
  UIWidget::OnDestroy();
}

// A quad two units wide in the plane y = 0. Each texture coordinate is the corner's (x + 1) / 2
// and (z + 1) / 2: corner (-1, 0, 1) gets (0, 1).
void UINGUIEffect::OnFill(kelvo::gui::UIGeometry& geometry) {
  const kelvo::Vector3 corners[4] = {{1, 0, 1}, {1, 0, -1}, {-1, 0, 1}, {-1, 0, -1}};
  const kelvo::Vector2 uvs[4] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    geometry.verts.push_back(corners[i]);
    geometry.uvs.push_back(uvs[i]);
    geometry.cols.push_back(kelvo::Color(1, 1, 1, 1));
  }
}

void UINGUIEffect::ReadFields(const kelvo::Fields& fields) {
  UIWidget::ReadFields(fields);
  // Without a material in the fields the current one stays.
  if (auto material = kelvo::ReadMaterialField(fields, "curMaterial")) curMaterial = std::move(material);
}

// --- fixed-geometry widgets ------------------------------------------------------

UIInvisibleWidget::UIInvisibleWidget() : mTex(std::make_shared<kelvo::Texture2D>()) {}
// The copy makes a texture of its own instead of sharing the source's.
UIInvisibleWidget::UIInvisibleWidget(const UIInvisibleWidget& other)
    : UIWidget(other), mTex(std::make_shared<kelvo::Texture2D>()) {}

void UIInvisibleWidget::OnFill(kelvo::gui::UIGeometry& geometry) { FillLine(geometry); }

// Runs on each notice, so the materials follow when the widget moves to a draw call with another
// queue.
void UIRenderWidget::OnWillRenderObject() {
  kelvo::gui::UIDrawCall* call = drawCall();
  auto* renderer = GetComponent<kelvo::RendererComponent>();
  if (call == nullptr || renderer == nullptr) return;
  for (const auto& material : renderer->materials()) material->setRenderQueue(call->renderQueue());
}

void UIRenderWidget::ReadFields(const kelvo::Fields& fields) {
  UIInvisibleWidget::ReadFields(fields);
  if (auto material = kelvo::ReadMaterialField(fields, "_mMat")) _mMat = std::move(material);
}

// --- ModifyRenderQPanel ------------------------------------------------------------

void ModifyRenderQPanel::Start() {
  // The distances must come from the untouched queues. Filling the table again after the handler
  // has run would measure queues that already include the offset and the draw call's queue.
  if (!dic.empty()) return;
  for (kelvo::RendererComponent* renderer : gameObject()->GetComponentsInChildren<kelvo::RendererComponent>(true)) {
    const std::shared_ptr<kelvo::Material> material = renderer->material();
    if (!material) continue;
    // The raw pointer serves only as the key; access goes through the handle, because a renderer
    // may be destroyed while its entry remains.
    dic[renderer] = {renderer->handle<kelvo::RendererComponent>(),
                     material->renderQueue() - kelvo::render_queue::kTransparent};
  }
}

void ModifyRenderQPanel::OnWillRenderObject() {
  // Looked up on first use and again once the widget found earlier is gone.
  if (!widget.alive()) {
    if (auto* found = GetComponent<UIInvisibleWidget>()) widget = found->handle<UIInvisibleWidget>();
  }
  UIInvisibleWidget* invisible = widget.get();
  kelvo::gui::UIDrawCall* call = invisible != nullptr ? invisible->drawCall() : nullptr;
  if (call == nullptr) return;
  for (auto& [key, entry] : dic) {
    kelvo::RendererComponent* renderer = entry.first.get();
    if (renderer == nullptr) continue;
    if (const std::shared_ptr<kelvo::Material> material = renderer->material()) {
      // Computed from the stored distance, not the material's present queue, so repeated calls do
      // not add up. A material that started 5 above kTransparent, with offset 2 and a draw call at
      // 3100, gets 3107; the renderers thus keep their order among themselves.
      material->setRenderQueue(offset + entry.second + call->renderQueue());
    }
  }
}

void ModifyRenderQPanel::ReadFields(const kelvo::Fields& fields) { fields.Read("offset", offset); }

// --- ModifyRenderQPanelOri / ModifyRenderQ -----------------------------------------

void ModifyRenderQPanelOri::Start() {
  if (auto* renderer = GetComponent<kelvo::RendererComponent>())
    _renderer = renderer->handle<kelvo::RendererComponent>();
}

// Unlike ModifyRenderQPanel, this takes the queue of a widget bound through the fields and applies
// it without an offset. renderQueue_ReadOnly keeps the last queue applied and is left alone when
// any part is missing.
void ModifyRenderQPanelOri::OnWillRenderObject() {
  kelvo::gui::UIWidget* target = bindTarget.get();
  kelvo::gui::UIDrawCall* call = target != nullptr ? target->drawCall() : nullptr;
  kelvo::RendererComponent* renderer = _renderer.get();
  if (call == nullptr || renderer == nullptr) return;
  const std::shared_ptr<kelvo::Material> material = renderer->material();
  if (!material) return;
  renderQueue_ReadOnly = call->renderQueue();
  material->setRenderQueue(renderQueue_ReadOnly);
}

void ModifyRenderQPanelOri::ReadFields(const kelvo::Fields& fields) {
  if (kelvo::GameObject* object = fields.Ref("bindTarget")) {
    // An object without a widget leaves the binding as it was.
    if (auto* widget = object->GetComponent<kelvo::gui::UIWidget>())
      bindTarget = widget->handle<kelvo::gui::UIWidget>();
  }
}

// Applied once; a later change of RenderQ does not reach the material by itself.
void ModifyRenderQ::Start() {
  auto* renderer = GetComponent<kelvo::RendererComponent>();
  if (renderer == nullptr || !renderer->sharedMaterial()) return;
  renderer->material()->setRenderQueue(RenderQ);
}

// --- drawing-program parameters ---------------------------------------------------

void ModifyRenderClip::Start() {
  if (auto* widget = GetComponent<kelvo::gui::UIWidget>()) m_widget = widget->handle<kelvo::gui::UIWidget>();
  if (auto* renderer = GetComponent<kelvo::RendererComponent>())
    m_renderer = renderer->handle<kelvo::RendererComponent>();
  // Sets the area at once instead of leaving it to the first Update.
  UpdateClip(m_widget.get());
}

void ModifyRenderClip::Update() { UpdateClip(m_widget.get()); }

void ModifyRenderClip::UpdateClip(kelvo::gui::UIWidget* widget) {
  kelvo::RendererComponent* renderer = m_renderer.get();
  if (widget == nullptr || renderer == nullptr) return;
  const std::array<kelvo::Vector3, 4> corners = widget->worldCorners();
  kelvo::MaterialPropertyBlock block;
  // Two opposite corners describe the area, packed as x, x, y, y: corners (-1, -2) and (3, 4) give
  // (-1, 3, -2, 4). The value goes to the renderer through the block, so the material itself is
  // not modified.
  block.SetVector("_WorldPanelClipArea", kelvo::Vector4{corners[0].x, corners[2].x, corners[0].y, corners[2].y});
  renderer->SetPropertyBlock(block);
}

void FlickerControl::Start() {
  auto* texture = GetComponent<kelvo::gui::UITexture>();
  if (texture == nullptr) return;
  // Copied so that the callback does not depend on this component's lifetime; a range changed
  // after Start is therefore not picked up.
  const float value = range;
  texture->onRender = [value](kelvo::Material& material) { material.SetFloat("_Range", value); };
}

void LightDirSet::Update() {
  kelvo::Transform* aim = target.get();
  if (aim == nullptr) return;
  const kelvo::Vector3 v = transform()->localToWorldMatrix().MultiplyVector(-transform()->forward());
  for (kelvo::MeshRenderer* renderer : aim->gameObject()->GetComponentsInChildren<kelvo::MeshRenderer>()) {
    if (!renderer->isActiveAndEnabled()) continue;
    if (const std::shared_ptr<kelvo::Material> shared = renderer->sharedMaterial()) {
      // Written to the shared material, so whatever else draws with it gets the same direction.
      // The last component is 0 because this is a direction, not a position.
      shared->SetVector("_LightDir", kelvo::Vector4{v.x, v.y, v.z, 0});
    }
  }
}

void LightDirSet::ReadFields(const kelvo::Fields& fields) {
  if (kelvo::GameObject* object = fields.Ref("target")) target = object->transform()->handle<kelvo::Transform>();
}

void UIEffectScale::Start() {
  // Scales by the ratio of the screen's width to the configured one: 1920 against 1280 gives 1.5
  // on all three axes. A width of 0 gives scale 1 instead of a division by zero.
  const float s = width != 0 ? static_cast<float>(kelvo::Screen::width()) / width : 1.0f;
  transform()->setLocalScale(kelvo::Vector3(s, s, s));
}

void ModifyRenderQ::ReadFields(const kelvo::Fields& fields) { fields.Read("RenderQ", RenderQ); }
void FlickerControl::ReadFields(const kelvo::Fields& fields) { fields.Read("range", range); }
void UIEffectScale::ReadFields(const kelvo::Fields& fields) { fields.Read("width", width); }

void RegisterRenderOrderWidgets() {
  // The first name stands for the whole group, which makes repeated calls harmless; a component
  // type added to the group needs its own line below.
  if (kelvo::ComponentRegistry::IsRegistered("UINGUIEffect")) return;
  kelvo::ComponentRegistry::Register<UINGUIEffect>("UINGUIEffect");
  kelvo::ComponentRegistry::Register<UIInvisibleWidget>("UIInvisibleWidget");
  kelvo::ComponentRegistry::Register<UIInvisibleWidgetOri>("UIInvisibleWidgetOri");
  kelvo::ComponentRegistry::Register<UIRenderWidget>("UIRenderWidget");
  kelvo::ComponentRegistry::Register<ModifyRenderQPanel>("ModifyRenderQPanel");
  kelvo::ComponentRegistry::Register<ModifyRenderQPanelOri>("ModifyRenderQPanelOri");
  kelvo::ComponentRegistry::Register<ModifyRenderQ>("ModifyRenderQ");
  kelvo::ComponentRegistry::Register<ModifyRenderClip>("ModifyRenderClip");
  kelvo::ComponentRegistry::Register<FlickerControl>("FlickerControl");
  kelvo::ComponentRegistry::Register<LightDirSet>("LightDirSet");
  kelvo::ComponentRegistry::Register<UIEffectScale>("UIEffectScale");
}
