/*
 * Turns enabled renderer components into draw commands. Enabling a component puts its handle in
 * one shared list and hooks a late collector into Renderer. Each frame that collector sends the
 * notices, then calls SubmitParts on the renderers a camera could see, which asks the subclass for
 * each part's quads, picks the material and fills a command slot. LineRenderer and MeshRenderer
 * supply the quads; the JSON readers supply the materials, and ApplyProgramClip adds a clip
 * rectangle for skeleton shaders.
 */
#include "engine/render/renderer_component.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace kelvo {

// State shared by all renderers. `enabled` keeps the order of enabling; `seen[i]` belongs to
// `snapshot[i]`, so the two are refilled together at the start of a frame.
struct RendererComponents {
  std::vector<Handle<RendererComponent>> enabled;
  std::vector<Handle<RendererComponent>> snapshot;
  std::vector<char> seen;
  std::uint64_t nextOrder = 1;
  bool installed = false;

  static RendererComponents& get() {
    static RendererComponents all;
    return all;
  }
  static void NoticeAndSubmit();
};

namespace {

// Stands in for a null part material, so geometry without a material is still drawn. All such
// parts share this one object.
const std::shared_ptr<Material>& DefaultMaterial() {
  static const std::shared_ptr<Material> material = std::make_shared<Material>();
  return material;
}

// A material written inline in a template: {"name", "shader", "texture":
// {"asset": path}, "renderQueue"}.
std::shared_ptr<Material> MaterialFromJson(const nlohmann::json& json, const std::string& where) {
  // Null tells the caller that there is no usable material; ReadFields then keeps what it has or
  // skips the entry.
  if (!json.is_object()) {
    Log::Warning(where + ": a material is an object {\"shader\", \"texture\", \"renderQueue\", \"name\"}");
    return nullptr;
  }
  auto material = std::make_shared<Material>(json.value("shader", std::string(shaders::kColored)));
  material->setName(json.value("name", std::string()));
  // The type is checked first because get<int>() throws on a string. A value such as 2000.5 is
  // ignored and the material keeps its default queue.
  if (json.contains("renderQueue") && json["renderQueue"].is_number_integer()) {
    material->setRenderQueue(json["renderQueue"].get<int>());
  }
  if (json.contains("texture") && json["texture"].is_object() && json["texture"].contains("asset")) {
    const std::string path = json["texture"].value("asset", std::string());
    std::string error;
    std::shared_ptr<Texture2D> texture = Resources::LoadNamed<Texture2D>(path, &error);
    // A missing texture is logged but does not reject the material: it is returned with a null
    // texture, keeping its shader and queue.
    if (!texture) Log::Error(where + ": cannot load the material texture \"" + path + "\": " + error);
    material->setMainTexture(std::move(texture));
  }
  if (json.contains("floats") && json["floats"].is_object()) {
    for (const auto& [name, value] : json["floats"].items()) {
      if (value.is_number()) material->SetFloat(name, value.get<float>());
    }
  }
  return material;
}

}  // namespace

void RendererComponents::NoticeAndSubmit() {
  RendererComponents& all = get();
  // The list may change inside the notices; work on a copy of the handles
  // (kept between frames, like the seen flags).
  std::vector<Handle<RendererComponent>>& renderers = all.snapshot;
  renderers.assign(all.enabled.begin(), all.enabled.end());
  const std::vector<Camera*> cameras = Camera::allCameras();
  std::vector<char>& seen = all.seen;
  seen.assign(renderers.size(), 0);
  // Every notice first, then every submission: a component that moves
  // another renderer's queue in its notice moves it for this frame too.
  for (std::size_t i = 0; i < renderers.size(); ++i) {
    RendererComponent* renderer = renderers[i].get();
    // Checked at each turn, since the notice of an earlier renderer may have destroyed or disabled
    // this one. A renderer enabled inside a notice is not in the snapshot and waits for the next
    // frame.
    if (renderer == nullptr || !renderer->isActiveAndEnabled()) continue;
    const int layer = renderer->gameObject()->layer();
    for (Camera* camera : cameras) {
      if (!LayerMask::Contains(camera->cullingMask(), layer)) continue;
      // A flag, not a count: two cameras showing the layer cause two notices but one submission.
      seen[i] = 1;
      Camera::setCurrent(camera);
      SendMessage(renderer->gameObject(), "OnWillRenderObject");
      // The notice may destroy its own renderer. Leaving the camera loop here keeps the next turn
      // from using a dangling pointer.
      if (!renderers[i].alive()) break;
    }
  }
  Camera::setCurrent(nullptr);
  for (std::size_t i = 0; i < renderers.size(); ++i) {
    RendererComponent* renderer = renderers[i].get();
    // Tested again because a later renderer's notice can destroy or disable one that was already
    // marked as seen.
    if (seen[i] != 0 && renderer != nullptr && renderer->isActiveAndEnabled()) renderer->SubmitParts();
  }
  renderers.clear();  // no handle kept past the frame
}

// The copy shares the materials and takes the property block, but not the private copies: it draws
// with the shared materials until it asks for its own. Enable order and cached names start afresh
// too.
RendererComponent::RendererComponent(const RendererComponent& other)
    : Behaviour(other), sharedMaterials_(other.sharedMaterials_), block_(other.block_) {}

void RendererComponent::setSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  sharedMaterials_ = std::move(materials);
  // Without this, drawingMaterials() would go on returning copies of the old list and the new
  // materials would not show.
  privateMaterials_.clear();
}

std::shared_ptr<Material> RendererComponent::sharedMaterial() const {
  return sharedMaterials_.empty() ? nullptr : sharedMaterials_.front();
}

// Replaces the whole list, so a renderer with three materials is left with one part. A null
// material still makes one slot, which draws with the default material.
void RendererComponent::setSharedMaterial(std::shared_ptr<Material> material) {
  setSharedMaterials({std::move(material)});
}

const std::vector<std::shared_ptr<Material>>& RendererComponent::materials() {
  if (privateMaterials_.empty()) {
    for (const auto& shared : sharedMaterials_) {
      // A null slot gets a plain material instead of being skipped, so that copy i still belongs
      // to part i.
      auto copy = std::make_shared<Material>(shared ? *shared : Material());
      copy->setName((shared ? shared->name() : std::string()) + " (Instance)");
      copy->setDontSave(true);
      privateMaterials_.push_back(std::move(copy));
    }
  }
  return privateMaterials_;
}

// Copies every slot, not just the first, so the whole renderer stops following changes made to its
// shared materials.
std::shared_ptr<Material> RendererComponent::material() {
  const auto& copies = materials();
  return copies.empty() ? nullptr : copies.front();
}

const std::vector<std::shared_ptr<Material>>& RendererComponent::drawingMaterials() const {
  return privateMaterials_.empty() ? sharedMaterials_ : privateMaterials_;
}

// A part outside the list gives null, which SubmitParts replaces with the default material.
std::shared_ptr<Material> RendererComponent::partMaterial(int part) const {
  const auto& drawing = drawingMaterials();
  return part >= 0 && part < static_cast<int>(drawing.size()) ? drawing[part] : nullptr;
}

std::vector<RendererComponent*> RendererComponent::list() {
  std::vector<RendererComponent*> out;
  for (const auto& handle : RendererComponents::get().enabled) {
    if (RendererComponent* renderer = handle.get()) out.push_back(renderer);
  }
  return out;
}

void RendererComponent::Install() {
  RendererComponents& all = RendererComponents::get();
  // Adding the collector twice would submit every renderer twice per frame. The lambda captures
  // nothing, so it does not depend on the component that happened to install it.
  if (all.installed) return;
  all.installed = true;
  Renderer::Install();
  Renderer::lateCollectors().Add([] { RendererComponents::NoticeAndSubmit(); });
}

void RendererComponent::OnEnable() {
  Install();
  enableOrder_ = RendererComponents::get().nextOrder++;
  RendererComponents::get().enabled.push_back(handle<RendererComponent>());
}

// Also sweeps out handles of destroyed renderers. The erase touches only `enabled`, so disabling a
// renderer inside a notice does not disturb the snapshot being walked.
void RendererComponent::OnDisable() {
  auto& list = RendererComponents::get().enabled;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Handle<RendererComponent>& h) { return !h.alive() || h.get() == this; }),
             list.end());
}

void RendererComponent::SubmitParts() {
  const int parts = partCount();
  // Names are rebuilt only when the part count or the object's name changes. An object "Hud" with
  // two parts gives "Hud #0" and "Hud #1".
  if (static_cast<int>(partNames_.size()) != parts || namedAfter_ != gameObject()->name()) {
    namedAfter_ = gameObject()->name();
    partNames_.clear();
    for (int part = 0; part < parts; ++part) partNames_.push_back(namedAfter_ + " #" + std::to_string(part));
  }
  for (int part = 0; part < parts; ++part) {
    std::shared_ptr<Material> material = partMaterial(part);
    if (!material) material = DefaultMaterial();
    geometry_.clear();
    BuildGeometry(part, geometry_);
    // Skipped before NextCommand(), so a part without geometry takes no command slot.
    if (geometry_.empty()) continue;
    // The renderer's command slots keep their lists from frame to frame.
    DrawCommand& command = Renderer::NextCommand();
    command.vertices.assign(geometry_.begin(), geometry_.end());
    // Texture, shader and queue are read here, after all notices, which is how a change made in a
    // notice reaches this frame.
    command.texture = material->mainTexture();
    command.shader.assign(material->shader());
    command.renderQueue = material->renderQueue();
    command.layer = gameObject()->layer();
    command.name.assign(partNames_[static_cast<std::size_t>(part)]);
    command.sourceId = GetInstanceID();
    ApplyProgramClip(*material, block_, command);
  }
}

void RendererComponent::ReadFields(const Fields& fields) {
  if (const nlohmann::json* value = fields.Get("materials")) {
    std::vector<std::shared_ptr<Material>> materials;
    if (value->is_array()) {
      for (const auto& entry : *value) {
        if (auto material = MaterialFromJson(entry, fields.where())) materials.push_back(std::move(material));
      }
    } else {
      Log::Warning(fields.where() + ": \"materials\" is a list of materials");
    }
    // Runs for a value of the wrong type as well, which leaves the list empty. Rejected entries
    // are left out, so those after them move down one part.
    setSharedMaterials(std::move(materials));
  }
  // Read after "materials", so a usable "material" wins when both are given; an unusable one
  // leaves the list alone.
  if (const nlohmann::json* value = fields.Get("material")) {
    if (auto material = MaterialFromJson(*value, fields.where())) setSharedMaterial(std::move(material));
  }
}

std::shared_ptr<Material> ReadMaterialField(const Fields& fields, std::string_view key) {
  const nlohmann::json* value = fields.Get(key);
  if (value == nullptr) return nullptr;
  // A reference yields the very object the other renderer shares, so edits reach both. An inline
  // material is a new object on every call.
  if (value->is_object() && value->contains("ref")) {
    GameObject* object = fields.Ref(key);
    RendererComponent* renderer = object != nullptr ? object->GetComponent<RendererComponent>() : nullptr;
    if (renderer == nullptr) {
      Log::Warning(fields.where() + ": \"" + std::string(key) + "\" refers to an object without a renderer");
      return nullptr;
    }
    return renderer->sharedMaterial();
  }
  return MaterialFromJson(*value, fields.where());
}

void ApplyProgramClip(const Material& material, const MaterialPropertyBlock& block, DrawCommand& command) {
  static const std::string prefix = shaders::kSkeletonPrefix;
  const std::string& shader = material.shader();
  // Exactly one character may follow the prefix; it is the level count. A '2' gives 2 levels,
  // while '0', '3' or a letter leaves the command as it is.
  if (shader.size() != prefix.size() + 1 || shader.compare(0, prefix.size(), prefix) != 0) return;
  const int levels = shader.back() - '0';
  if (levels <= 0 || levels > 2) return;
  static const int ids[3][3] = {
      {Shader::PropertyToID("_ClipRange0"), Shader::PropertyToID("_ClipArgs0"), Shader::PropertyToID("_ClipOffset0")},
      {Shader::PropertyToID("_ClipRange1"), Shader::PropertyToID("_ClipArgs1"), Shader::PropertyToID("_ClipOffset1")},
      {Shader::PropertyToID("_ClipRange2"), Shader::PropertyToID("_ClipArgs2"), Shader::PropertyToID("_ClipOffset2")}};
  // The choice is made per property: the range may come from the block while the offset comes from
  // the material.
  auto get = [&](int id) { return block.Has(id) ? block.GetVector(id) : material.GetVector(id); };
  // Starts practically unbounded; each level can only shrink the rectangle.
  float x0 = -1e30f, y0 = -1e30f, x1 = 1e30f, y1 = 1e30f;
  float softX = 0.0f, softY = 0.0f;
  for (int level = 0; level < levels; ++level) {
    const Vector4 range = get(ids[level][0]);
    const Vector4 args = get(ids[level][1]);
    const Vector4 offset = get(ids[level][2]);
    if (range.z <= 0.0f || range.w <= 0.0f) continue;  // never set: no clip at this level
    // |(p + o) * s + r| <= 1  <=>  p in [(-1 - r) / s - o, (1 - r) / s - o]
    x0 = std::max(x0, (-1.0f - range.x) / range.z - offset.x);
    x1 = std::min(x1, (1.0f - range.x) / range.z - offset.x);
    y0 = std::max(y0, (-1.0f - range.y) / range.w - offset.y);
    y1 = std::min(y1, (1.0f - range.y) / range.w - offset.y);
    // With s = 0.01 and sharpness 20 the soft edge is 1 / 0.2 = 5 units. A sharpness of 1000 or
    // more counts as a hard edge, and the softest level wins.
    if (args.x > 0.0f && args.x < 1000.0f) softX = std::max(softX, 1.0f / (range.z * args.x));
    if (args.y > 0.0f && args.y < 1000.0f) softY = std::max(softY, 1.0f / (range.w * args.y));
  }
  // Every level that counts sets all four bounds, so testing x0 alone tells whether there was one.
  if (x0 <= -1e29f) return;
  command.clipped = true;
  // Levels that do not meet, say 0 to 10 and 20 to 30, give x0 = 20 and x1 = 10; the max turns
  // that into zero width instead of a negative one.
  command.clip = Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
  command.softness = Vector2(softX, softY);
}

// --- LineRenderer -----------------------------------------------------------

void LineRenderer::setPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(0, count))); }

void LineRenderer::SetPosition(int index, const Vector3& position) {
  if (index < 0 || index >= positionCount()) {
    Log::Error("LineRenderer.SetPosition: index " + std::to_string(index) + " outside 0.." +
               std::to_string(positionCount() - 1));
    return;
  }
  positions_[static_cast<std::size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions_[static_cast<std::size_t>(index)] : Vector3();
}

// A line is always one part. With no material the result is null and the line is drawn with the
// default one.
std::shared_ptr<Material> LineRenderer::partMaterial(int) const {
  const auto& drawing = drawingMaterials();
  return drawing.empty() ? nullptr : drawing.front();
}

void LineRenderer::BuildGeometry(int, std::vector<Vertex>& out) {
  const std::size_t n = positions_.size();
  if (n < 2) return;
  const Matrix4x4 toWorld = transform()->localToWorldMatrix();
  auto world = [&](std::size_t i) { return useWorldSpace ? positions_[i] : toWorld.MultiplyPoint3x4(positions_[i]); };
  auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Vector3 a = world(i), b = world(i + 1);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Length is measured in x and y only, so a segment running purely along z is dropped too.
    // Skipping also avoids dividing by zero below.
    if (length <= 0.0f) continue;
    // Progress goes by point index, not by distance. Three points get 0, 0.5 and 1, so widths 4 to
    // 2 make the middle 3 wide, or 1.5 to each side.
    const float t0 = static_cast<float>(i) / static_cast<float>(n - 1);
    const float t1 = static_cast<float>(i + 1) / static_cast<float>(n - 1);
    const float w0 = lerp(startWidth, endWidth, t0) / 2, w1 = lerp(startWidth, endWidth, t1) / 2;
    // The unit direction turned a quarter counter-clockwise: (1, 0) gives (0, 1). Subtracting it
    // first therefore yields the bottom-left corner that BuildGeometry's vertex order asks for.
    const Vector3 side(-dy / length, dx / length, 0);
    const Color c0 = Color::Lerp(startColor, endColor, t0), c1 = Color::Lerp(startColor, endColor, t1);
    out.push_back({a - side * w0, {t0, 0}, c0});
    out.push_back({a + side * w0, {t0, 1}, c0});
    out.push_back({b + side * w1, {t1, 1}, c1});
    out.push_back({b - side * w1, {t1, 0}, c1});
  }
}

void LineRenderer::ReadFields(const Fields& fields) {
  RendererComponent::ReadFields(fields);
  fields.Read("startWidth", startWidth);
  fields.Read("endWidth", endWidth);
  fields.Read("startColor", startColor);
  fields.Read("endColor", endColor);
  fields.Read("useWorldSpace", useWorldSpace);
  std::vector<Vector3> points;
  // The points are replaced only when the read succeeds; otherwise the present ones stay.
  if (fields.Read("positions", points)) positions_ = std::move(points);
}

// --- MeshRenderer -----------------------------------------------------------

void MeshRenderer::BuildGeometry(int part, std::vector<Vertex>& out) {
  // The whole mesh belongs to part 0; further materials produce no geometry. With no materials
  // there are no parts, so nothing is drawn.
  if (!mesh || part != 0) return;
  const Matrix4x4 toWorld = transform()->localToWorldMatrix();
  // Rounds down to whole quads: of 10 vertices, 8 are used.
  const std::size_t count = mesh->vertices.size() / 4 * 4;
  for (std::size_t i = 0; i < count; ++i) {
    // Short uv or colour lists are allowed: the remaining vertices get a zero uv and white.
    const Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : Vector2();
    const Color color = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
    out.push_back({toWorld.MultiplyPoint3x4(mesh->vertices[i]), uv, color});
  }
}

}  // namespace kelvo
