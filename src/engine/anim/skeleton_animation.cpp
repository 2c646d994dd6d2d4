/*
 * Draws a posed skeleton as textured quads and plays animations on it. Data arrives through
 * LoadData or straight through SetData, and both end in the virtual Initialize, which builds the
 * skeleton, sets the shared materials and, for SkeletonAnimation, makes or keeps the animation
 * state. Each Update advances that state, applies it to the skeleton and refreshes the world
 * transforms that BuildGeometry reads. The skeleton and the state index into the data they were
 * made from, so all three have to change together through Initialize.
 */
#include "engine/anim/skeleton_animation.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture.h"
#include "engine/time/time.h"

namespace kelvo {

SkeletonRenderer::SkeletonRenderer(const SkeletonRenderer& other)
    : RendererComponent(other),
      dataFile(other.dataFile),
      dataAsset(other.dataAsset),
      customMaterialOverride(other.customMaterialOverride),
      data_(other.data_) {
  // The copy shares the immutable data but gets its own skeleton, built anew, so the source's
  // current pose is not carried over.
  if (data_) skeleton_ = std::make_unique<Skeleton>(data_);
}

namespace {

// Skeleton data shipped in a loaded bundle: its text, with the atlas picture
// beside it in the bundle ("<data folder>/<image stem>") or under the
// picture's own key. Sets `found` when a source has the text; null when none
// has it or it does not parse (with an error line).
std::shared_ptr<SkeletonData> DataFromSources(const std::string& key, bool& found) {
  const auto text = std::dynamic_pointer_cast<TextAsset>(Resources::FindInSources(key, TextAsset::kTypeName));
  found = text != nullptr;
  if (!text) return nullptr;
  const std::filesystem::path folder = std::filesystem::path(key).parent_path();
  auto load = [&folder](const std::string& image) -> std::shared_ptr<Texture2D> {
    // The key's folder plus the image name without its extension: key "units/hero/data" with image
    // "hero.png" gives "units/hero/hero".
    const std::string beside = (folder / std::filesystem::path(image).replace_extension()).generic_string();
    std::string why;
    std::shared_ptr<Texture2D> texture = Resources::LoadNamed<Texture2D>(beside, &why);
    if (!texture) texture = Resources::LoadNamed<Texture2D>(image, &why);
    if (!texture) Log::Error("SkeletonData: cannot load the atlas picture \"" + image + "\": " + why);
    return texture;
  };
  std::string error;
  std::shared_ptr<SkeletonData> data = SkeletonData::FromJson(text->text(), load, &error);
  if (!data) Log::Error("SkeletonAnimation: " + key + ": " + error);
  return data;
}

}  // namespace

// dataFile wins over dataAsset; an asset is looked for in the loaded sources first, then as a
// .json file among the resources. On failure the data and skeleton already in place stay as they
// were.
bool SkeletonRenderer::LoadData() {
  std::string path = dataFile;
  if (path.empty() && !dataAsset.empty()) {
    bool shipped = false;
    if (std::shared_ptr<SkeletonData> data = DataFromSources(dataAsset, shipped)) {
      SetData(std::move(data));
      return true;
    }
    if (shipped) return false;  // a bundle has it and it did not parse: logged
    std::optional<std::filesystem::path> file = Resources::Resolve(dataAsset, ".json");
    if (!file) {
      Log::Error("SkeletonAnimation: no skeleton data \"" + dataAsset + "\" among the resources");
      return false;
    }
    path = file->string();
  }
  if (path.empty()) {
    Log::Error("SkeletonAnimation: no skeleton data is set on \"" +
               (gameObject() ? gameObject()->name() : std::string()) + "\"");
    return false;
  }
  std::string error;
  std::shared_ptr<SkeletonData> data = SkeletonData::FromFile(path, &error);
  if (!data) {
    Log::Error("SkeletonAnimation: " + error);
    return false;
  }
  SetData(std::move(data));
  return true;
}

void SkeletonRenderer::SetData(std::shared_ptr<const SkeletonData> data) {
  data_ = std::move(data);
  // A virtual call, so a SkeletonAnimation also brings its state in line with the new data.
  Initialize(true);
}

void SkeletonRenderer::Initialize(bool) {
  if (!data_) return;
  // This destroys the old skeleton, so pointers taken earlier from skeleton() dangle afterwards.
  // The argument is ignored: the rebuild happens either way.
  skeleton_ = std::make_unique<Skeleton>(data_);
  setSharedMaterials(data_->atlasMaterials());
  // Runs before SkeletonAnimation::Initialize has looked at its state, so an override of this hook
  // may still find no state or the one made for the previous data.
  OnInitialized();
}

// Sources are matched by pointer, with one pair kept per source. A null replacement leaves the
// pair in the list, but DrawnMaterial then falls back to the source.
void SkeletonRenderer::SetMaterialOverride(const std::shared_ptr<Material>& source,
                                           std::shared_ptr<Material> replacement) {
  for (auto& [from, to] : customMaterialOverride) {
    if (from == source) {
      to = std::move(replacement);
      return;
    }
  }
  customMaterialOverride.emplace_back(source, std::move(replacement));
}

std::shared_ptr<Material> SkeletonRenderer::DrawnMaterial(const std::shared_ptr<Material>& source) const {
  for (const auto& [from, to] : customMaterialOverride) {
    if (from == source && to) return to;
  }
  return source;
}

int SkeletonRenderer::partCount() const { return data_ ? static_cast<int>(data_->atlasMaterials().size()) : 0; }

std::shared_ptr<Material> SkeletonRenderer::partMaterial(int part) const {
  const std::shared_ptr<Material> source = RendererComponent::partMaterial(part);
  return DrawnMaterial(source);
}

// Appends four vertices per visible slot. Slots are walked in data order, which is the drawing
// order, so later quads land on top.
void SkeletonRenderer::BuildGeometry(int part, std::vector<Vertex>& out) {
  if (!skeleton_ || part != 0) return;  // one atlas page
  const Matrix4x4 toWorld = transform()->localToWorldMatrix();
  const std::vector<Bone>& bones = skeleton_->bones();
  const std::vector<SlotData>& slots = data_->slots();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // The skeleton's slots and the data's slots are parallel arrays sharing one index.
    const Slot& slot = skeleton_->slots()[i];
    if (slot.attachment < 0) continue;
    const RegionAttachment& region = slots[i].attachments[static_cast<std::size_t>(slot.attachment)];
    const Bone& bone = bones[static_cast<std::size_t>(slots[i].bone)];
    const Color color = skeleton_->color * slot.color;
    const float r = region.rotation * 3.14159265358979f / 180.0f;
    const float cr = std::cos(r), sr = std::sin(r);
    const float hw = region.width / 2, hh = region.height / 2;
    // Same corner order as RegionAttachment::uvs (bottom-left, top-left, top-right, bottom-right);
    // changing one without the other would scramble the picture.
    const float corners[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    for (int k = 0; k < 4; ++k) {
      // Rotates the corner about the region's centre, then moves it into bone space. With a 20 x
      // 10 region at the origin turned 90 degrees, the corner (-10, -5) becomes (5, -10).
      const float px = region.x + corners[k][0] * cr - corners[k][1] * sr;
      const float py = region.y + corners[k][0] * sr + corners[k][1] * cr;
      const Vector3 local(bone.a * px + bone.b * py + bone.worldX, bone.c * px + bone.d * py + bone.worldY, 0);
      out.push_back({toWorld.MultiplyPoint3x4(local), region.uvs[k], color});
    }
  }
}

void SkeletonRenderer::ReadFields(const Fields& fields) {
  RendererComponent::ReadFields(fields);
  fields.Read("dataFile", dataFile);
  dataAsset = fields.AssetPath("skeletonData");
  // Loads at once, before a derived ReadFields reads its own fields, so loading must not depend on
  // those.
  if (!dataFile.empty() || !dataAsset.empty()) LoadData();
}

// --- SkeletonAnimation ------------------------------------------------------------

SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& other)
    : SkeletonRenderer(other), AnimationName(other.AnimationName), loop(other.loop), timeScale(other.timeScale) {
  // The new object has no state yet, so this makes one with empty tracks. The source's state can't
  // be shared because its listeners capture the source's own pointer. Listeners on Complete and
  // End are not copied either.
  if (data_) Initialize(true);
}

void SkeletonAnimation::Initialize(bool overwrite) {
  SkeletonRenderer::Initialize(overwrite);
  if (!data_) return;
  // Compares pointers, not contents: the same file loaded again counts as new data and drops the
  // tracks.
  if (state_ && stateData_ == data_) {
    // Same data: the tracks play on, posed on the fresh skeleton.
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransform();
    return;
  }
  stateData_ = data_;
  state_ = std::make_unique<SkeletonAnimationState>(data_);
  // Capturing this is sound because the state is owned by this component and is not handed to
  // copies.
  state_->Complete.Add([this](TrackEntry& entry) { Complete(entry); });
  state_->End.Add([this](TrackEntry& entry) { End(entry); });
}

// An existing state is enough, so changing dataFile or dataAsset later needs an explicit LoadData.
// After a failed load, each further call tries again and logs again.
bool SkeletonAnimation::EnsureLoaded() { return state_ != nullptr || LoadData(); }

std::shared_ptr<TrackEntry> SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loopIt) {
  if (!EnsureLoaded()) return nullptr;
  std::shared_ptr<TrackEntry> entry = state_->SetAnimation(track, name, loopIt);
  // Poses the skeleton right away, so the new animation shows without waiting for the next Update.
  // AddAnimation leaves the pose alone until then.
  if (entry) {
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransform();
  }
  return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimation::AddAnimation(int track, const std::string& name, bool loopIt,
                                                            float delay) {
  if (!EnsureLoaded()) return nullptr;
  return state_->AddAnimation(track, name, loopIt, delay);
}

std::string SkeletonAnimation::currentAnimationName() const {
  if (!state_) return {};
  std::shared_ptr<TrackEntry> entry = state_->GetCurrent(0);
  return entry ? entry->animationName() : std::string();
}

void SkeletonAnimation::Start() {
  // Having nothing to load is not an error here, so it returns before SetAnimation could log one.
  if (AnimationName.empty() || (dataFile.empty() && dataAsset.empty() && !data_)) return;
  // An animation set by code before Start takes precedence over the AnimationName field.
  if (state_ && state_->GetCurrent(0)) return;
  SetAnimation(0, AnimationName, loop);
}

void SkeletonAnimation::Update() {
  if (!state_ || !skeleton_) return;
  // Copied every frame, so a value written directly to the state's timeScale lasts only until the
  // next Update; set the component's field instead.
  state_->timeScale = timeScale;
  state_->Update(Time::deltaTime());
  if (!state_ || !skeleton_) return;  // a listener may have swapped the data
  state_->Apply(*skeleton_);
  skeleton_->UpdateWorldTransform();
}

void SkeletonAnimation::ReadFields(const Fields& fields) {
  SkeletonRenderer::ReadFields(fields);
  fields.Read("AnimationName", AnimationName);
  fields.Read("loop", loop);
  fields.Read("timeScale", timeScale);
}

void RegisterSkeletonComponents() {
  // One name stands for the whole group, since the five are registered together.
  if (ComponentRegistry::IsRegistered("SkeletonAnimation")) return;
  ComponentRegistry::Register<SkeletonRenderer>("SkeletonRenderer");
  ComponentRegistry::Register<SkeletonAnimation>("SkeletonAnimation");
  ComponentRegistry::Register<LineRenderer>("LineRenderer");
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
}

}  // namespace kelvo
