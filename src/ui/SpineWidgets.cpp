/*
 * Gives skeletal animations the draw order, alpha and clipping of the widget panels around them. A
 * SpineWidget and a clip component on one object share one set of material copies: the first to be
 * enabled makes them, and the other takes the same pointers. The copies are entered in the
 * renderer as overrides of the atlas materials. After that LateUpdate writes the clip values into
 * them and OnWillRenderObject the render queue, just before drawing. SpineAnimList stands apart
 * and only starts and queues animations.
 */
#include "ui/SpineWidgets.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "toolkit/UIDrawCall.h"
#include "toolkit/UIPanel.h"
#include "ui/UITools.h"

namespace {

// The constant exists only so that the registration runs during static initialization; the
// renderers' notice reaches the method by this name.
const bool kMessagesRegistered = [] {
  kelvo::MessageMethods::Register<SpineWidget>("OnWillRenderObject", &SpineWidget::OnWillRenderObject);
  return true;
}();

// With an empty list the renderer is still initialized, but no material is replaced.
void ApplyOverrides(kelvo::SkeletonRenderer& renderer, const SkeletonMaterialCopies& copies) {
  renderer.Initialize(true);
  for (const auto& [source, copy] : copies) renderer.SetMaterialOverride(source, copy);
}

}  // namespace

SkeletonMaterialCopies MakeSkeletonMaterialCopies(kelvo::SkeletonRenderer& renderer) {
  // The component that calls is itself among those asked, so when it is enabled again it gets its
  // earlier copies back and no new ones are made. An empty list does not count, so a skeleton
  // without data at the first enable is tried again at the next.
  if (auto* widget = renderer.GetComponent<SpineWidget>(); widget != nullptr && !widget->_customMaterials.empty()) {
    return widget->_customMaterials;
  }
  if (auto* clip = renderer.GetComponent<SkeletonRendererNguiClip>();
      clip != nullptr && !clip->_customMaterials.empty()) {
    return clip->_customMaterials;
  }
  SkeletonMaterialCopies copies;
  if (!renderer.skeletonData()) return copies;
  for (const auto& source : renderer.skeletonData()->atlasMaterials()) {
    // A separate object, so a queue or clip value set on it leaves the atlas material unchanged
    // for other skeletons that use the same data.
    auto copy = std::make_shared<kelvo::Material>(*source);
    copy->setName("[temp]" + source->name());
    copy->setDontSave(true);
    // The pairs keep the order of the atlas materials; SpineWidget relies on this when it reports
    // the first pair to its panel.
    copies.emplace_back(source, std::move(copy));
  }
  return copies;
}

// --- SpineAnimList ------------------------------------------------------------

void SpineAnimList::Start() {
  if (played_) return;
  // Set before the check for an empty list, so the error is logged once at most.
  played_ = true;
  if (list.empty()) {
    kelvo::Log::Error("SpineAnimList on \"" + gameObject()->name() + "\": the animation list is empty");
    return;
  }
  // Entry 0 starts at once and its delay is not used; only the entries queued behind it pass
  // theirs on.
  UITools::PlaySpineAnim(gameObject(), 0, list[0].name, list[0].loop);
  for (std::size_t i = 1; i < list.size(); ++i) {
    UITools::AddSpineAnim(gameObject(), 0, list[i].name, list[i].loop, list[i].delay);
  }
}

void SpineAnimList::ReadFields(const kelvo::Fields& fields) {
  if (const nlohmann::json* entries = fields.Get("list")) {
    if (!entries->is_array()) {
      kelvo::Log::Warning(fields.where() + ": \"list\" is a list of {\"name\", \"delay\", \"loop\"}");
      return;
    }
    for (const auto& entry : *entries) {
      if (!entry.is_object()) continue;
      // Keys left out become an empty name, no delay and no loop. Entries are added behind those
      // already in the list.
      list.push_back({entry.value("name", std::string()), entry.value("delay", 0.0f), entry.value("loop", false)});
    }
  }
}

// --- SpineWidget --------------------------------------------------------------

std::shared_ptr<kelvo::Texture2D> SpineWidget::mainTexture() const {
  // Before the first enable, or when the skeleton has no atlas materials, there is neither a copy
  // nor a source, and the texture is null.
  const std::shared_ptr<kelvo::Material> reported = material();
  return reported ? reported->mainTexture() : nullptr;
}

void SpineWidget::OnEnable() {
  UIWidget::OnEnable();
  isTempMat = true;
  auto* renderer = GetComponent<kelvo::SkeletonRenderer>();
  if (renderer == nullptr) {
    kelvo::Log::Error("skeletonRenderer == null");
    return;
  }
  _skeletonRenderer = renderer->handle<kelvo::SkeletonRenderer>();
  _customMaterials = MakeSkeletonMaterialCopies(*renderer);
  if (!_customMaterials.empty()) {
    // Only the first atlas material is reported to the panel. A skeleton with several still has
    // one place in the draw order, since OnWillRenderObject gives them all the same queue.
    useDcMat = _customMaterials.front().second;
    oriMat = _customMaterials.front().first;
  }
  MarkAsChanged();
  SetCustomMaterialOverrides();
}

void SpineWidget::setIsTempMat(bool value) {
  isTempMat = value;
  if (value)
    SetCustomMaterialOverrides();
  else
    RemoveCustomMaterialOverrides();
}

void SpineWidget::SetCustomMaterialOverrides() {
  kelvo::SkeletonRenderer* renderer = _skeletonRenderer.get();
  if (renderer == nullptr) {
    kelvo::Log::Error("skeletonRenderer == null");
    return;
  }
  ApplyOverrides(*renderer, _customMaterials);
  // RemoveCustomMaterialOverrides clears this pointer, so it has to be set again for material() to
  // report the copy.
  if (!_customMaterials.empty()) useDcMat = _customMaterials.front().second;
  MarkAsChanged();
}

void SpineWidget::RemoveCustomMaterialOverrides() {
  kelvo::SkeletonRenderer* renderer = _skeletonRenderer.get();
  if (renderer == nullptr) {
    kelvo::Log::Error("skeletonRenderer == null");
    return;
  }
  // Empties the renderer's whole override map, not just the entries made by this widget. The
  // copies stay in _customMaterials, ready to be entered again.
  renderer->customMaterialOverride.clear();
  useDcMat = nullptr;  // reports oriMat
  MarkAsChanged();
}

void SpineWidget::OnFill(kelvo::gui::UIGeometry& geometry) {
  // No extent on the drawing plane: a place in the draw order, nothing drawn.
  const kelvo::Vector3 corners[4] = {{1, 0, 1}, {1, 0, -1}, {-1, 0, 1}, {-1, 0, -1}};
  const kelvo::Vector2 uvs[4] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  // All four corners have y = 0, so seen along z the quad shrinks to the line from x = -1 to x =
  // 1.
  for (int i = 0; i < 4; ++i) {
    geometry.verts.push_back(corners[i]);
    geometry.uvs.push_back(uvs[i]);
    geometry.cols.push_back(kelvo::Color::white());
  }
}

void SpineWidget::OnWillRenderObject() {
  kelvo::gui::UIDrawCall* call = drawCall();
  kelvo::SkeletonRenderer* renderer = _skeletonRenderer.get();
  // Until the panel has built a draw call for the widget, the materials keep the queue they have.
  if (call == nullptr || renderer == nullptr) return;
  const int queue = call->renderQueue();
  if (isTempMat) {
    for (const auto& [source, copy] : _customMaterials) copy->setRenderQueue(queue);
  } else if (renderer->skeletonData()) {
    // These are the shared atlas materials, so the queue also reaches other skeletons drawn with
    // them.
    for (const auto& source : renderer->skeletonData()->atlasMaterials()) source->setRenderQueue(queue);
  }
}

void SpineWidget::setAlpha(float value) {
  if (color().a != value) {
    kelvo::Color c = color();
    c.a = value;
    setColor(c);
    MarkAsChanged();
  }
  // Written even when the widget's alpha did not change, so a skeleton that appeared after the
  // last call still gets the value.
  if (kelvo::SkeletonRenderer* renderer = _skeletonRenderer.get(); renderer != nullptr && renderer->skeleton()) {
    renderer->skeleton()->color.a = value;
  }
}

void SpineWidget::ReadFields(const kelvo::Fields& fields) {
  UIWidget::ReadFields(fields);
  fields.Read("isTempMat", isTempMat);
}

// --- SkeletonRendererNguiClip ------------------------------------------------------

namespace {

// Property ids indexed by clipping level; level 1, for example, uses "_ClipRange1", "_ClipArgs1"
// and "_ClipOffset1".
struct ClipIds {
  int range[3], args[3], offset[3];
};

// The names are looked up once, at the first call; later calls only return the table.
const ClipIds& clipIds() {
  static const ClipIds ids = [] {
    ClipIds made{};
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i);
      made.range[i] = kelvo::Shader::PropertyToID("_ClipRange" + n);
      made.args[i] = kelvo::Shader::PropertyToID("_ClipArgs" + n);
      made.offset[i] = kelvo::Shader::PropertyToID("_ClipOffset" + n);
    }
    return made;
  }();
  return ids;
}

}  // namespace

// A level out of range takes the nearest valid one: -1 gives the id of level 0, and 5 that of
// level 2.
int SkeletonRendererNguiClip::ClipRangeId(int level) { return clipIds().range[std::clamp(level, 0, 2)]; }
int SkeletonRendererNguiClip::ClipArgsId(int level) { return clipIds().args[std::clamp(level, 0, 2)]; }
int SkeletonRendererNguiClip::ClipOffsetId(int level) { return clipIds().offset[std::clamp(level, 0, 2)]; }

void SkeletonRendererNguiClip::OnEnable() {
  clipIds();
  auto* renderer = GetComponent<kelvo::SkeletonRenderer>();
  if (renderer == nullptr) {
    kelvo::Log::Error("skeletonRenderer == null");
    return;
  }
  _skeletonRenderer = renderer->handle<kelvo::SkeletonRenderer>();
  // The copies are fetched even when clipping is off, so setIsClip(true) has them at hand later.
  _customMaterials = MakeSkeletonMaterialCopies(*renderer);
  if (isClip) SetCustomMaterialOverrides();
}

void SkeletonRendererNguiClip::OnDisable() {
  // The renderer may be destroyed before this component or may never have been found; without this
  // check the removal would log an error.
  if (_skeletonRenderer.alive()) RemoveCustomMaterialOverrides();
}

void SkeletonRendererNguiClip::setIsClip(bool value) {
  isClip = value;
  if (value)
    SetCustomMaterialOverrides();
  else
    RemoveCustomMaterialOverrides();
}

void SkeletonRendererNguiClip::SetCustomMaterialOverrides() {
  kelvo::SkeletonRenderer* renderer = _skeletonRenderer.get();
  if (renderer == nullptr) {
    kelvo::Log::Error("skeletonRenderer == null");
    return;
  }
  ApplyOverrides(*renderer, _customMaterials);
}

void SkeletonRendererNguiClip::RemoveCustomMaterialOverrides() {
  kelvo::SkeletonRenderer* renderer = _skeletonRenderer.get();
  if (renderer == nullptr) {
    kelvo::Log::Error("skeletonRenderer == null");
    return;
  }
  renderer->customMaterialOverride.clear();
}

void SkeletonRendererNguiClip::SetClipping(int index, const kelvo::Vector2& offset, const kelvo::Vector2& centre,
                                           float halfWidth, float halfHeight, const kelvo::Vector2& softness,
                                           float angle) {
  // Half sizes of 0 would divide by zero below. A refused call leaves the level's earlier values
  // in the copies.
  if (index < 0 || index >= 3 || halfWidth <= 0 || halfHeight <= 0) return;
  kelvo::Vector2 sharpness(1000, 1000);
  // A half width of 200 with a softness of 20 gives a sharpness of 10.
  if (softness.x > 0) sharpness.x = halfWidth / softness.x;
  if (softness.y > 0) sharpness.y = halfHeight / softness.y;
  // The angle is negated, so sine and cosine describe the turn back out of the panel's rotation:
  // 90 degrees gives (-1, 0).
  const float radians = -angle * 3.14159265358979f / 180.0f;
  const kelvo::Vector4 offsetValue{offset.x, offset.y, 0, 0};
  // Scale and shift that bring the clip rectangle to -1..1. With centre x 100 and half width 200
  // they are 0.005 and -0.5, so x = 300 becomes 1 and x = -100 becomes -1.
  const kelvo::Vector4 range{-centre.x / halfWidth, -centre.y / halfHeight, 1 / halfWidth, 1 / halfHeight};
  const kelvo::Vector4 args{sharpness.x, sharpness.y, std::sin(radians), std::cos(radians)};
  for (const auto& [source, copy] : _customMaterials) {
    copy->SetVector(ClipOffsetId(index), offsetValue);
    copy->SetVector(ClipRangeId(index), range);
    copy->SetVector(ClipArgsId(index), args);
  }
}

void SkeletonRendererNguiClip::LateUpdate() {
  // Cleared first, so a frame that returns early reports no levels.
  clipLevels_ = 0;
  if (!isClip) return;
  kelvo::gui::UIPanel* panel = kelvo::gui::UIPanel::Find(transform());
  if (panel == nullptr) return;
  std::vector<kelvo::gui::UIPanel*> clipping;
  // Climbs from the nearest panel outwards, each search starting at the parent of the panel just
  // found, so the innermost clipping panel becomes level 0.
  for (kelvo::gui::UIPanel* p = panel; p != nullptr;) {
    if (p->hasClipping()) clipping.push_back(p);
    kelvo::Transform* above = p->transform()->parent();
    p = above != nullptr ? kelvo::gui::UIPanel::Find(above) : nullptr;
  }
  // No clipping panel selects the program ending in 0, one selects 1, and two or more select 2.
  const int levels = std::min(static_cast<int>(clipping.size()), 2);
  const std::string program = kelvo::shaders::kSkeletonPrefix + std::to_string(levels);
  for (const auto& [source, copy] : _customMaterials) {
    // The program is set only when it differs, so frames with an unchanged number of levels do not
    // set it again.
    if (copy->shader() != program) copy->setShader(program);
  }
  int index = 0;
  for (kelvo::gui::UIPanel* p : clipping) {
    // The panel's actual scale turns its design pixels into world units.
    const kelvo::Vector3 scale = p->transform()->lossyScale();
    const kelvo::Vector4 region = p->finalClipRegion();
    const kelvo::Vector2 softness(p->clipSoftness().x * scale.x, p->clipSoftness().y * scale.y);
    // Brings the angle into -180..180, so 270 becomes -90.
    float angle = std::fmod(p->transform()->eulerAngles().z, 360.0f);
    if (angle > 180) angle -= 360;
    if (angle < -180) angle += 360;
    const kelvo::Vector3 position = p->transform()->position();
    // The position is negated so that adding it moves the origin to the panel. At a scale of 0.002
    // a region 600 wide gives a half width of 0.6 world units.
    SetClipping(index, kelvo::Vector2(-position.x, -position.y), kelvo::Vector2(region.x * scale.x, region.y * scale.y),
                region.z * scale.x / 2, region.w * scale.y / 2, softness, angle);
    ++index;
  }
  clipLevels_ = std::min(index, 3);
}

void SkeletonRendererNguiClip::ReadFields(const kelvo::Fields& fields) { fields.Read("isClip", isClip); }

void RegisterSpineWidgets() {
  // One name is enough to test, because the three are registered together.
  if (kelvo::ComponentRegistry::IsRegistered("SpineWidget")) return;
  kelvo::ComponentRegistry::Register<SpineAnimList>("SpineAnimList");
  kelvo::ComponentRegistry::Register<SpineWidget>("SpineWidget");
  kelvo::ComponentRegistry::Register<SkeletonRendererNguiClip>("SkeletonRendererNguiClip");
}
