#pragma once
// SkeletonRenderer: draws a Skeleton (skeleton.h) on its object: each slot's
// region attachment as one quad, in slot order, through the object's
// transform (one skeleton unit = one local unit), coloured by the
// skeleton's colour times the slot's. Its shared materials are the data's
// atlas materials; customMaterialOverride swaps one of them for another
// (a private copy) when drawing. Initialize rebuilds the skeleton in its
// setup pose and keeps the overrides (SkeletonAnimation also keeps its
// tracks playing while the data stays the same).
//
// SkeletonAnimation: a SkeletonRenderer with an animation state, advanced
// by the scaled frame time in Update and applied to the pose. Template
// fields: "skeletonData" ({"asset": path} of the data JSON among the
// resources) or "dataFile" (a file path), "AnimationName" and "loop" (set
// on track 0 at start when given), "timeScale".
//
// Errors (missing or bad data, unknown names) are one error line starting
// "SkeletonAnimation:" and a null or false result. Main thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/render/renderer_component.h"

namespace kelvo {

class SkeletonRenderer : public RendererComponent {
 public:
  SkeletonRenderer() = default;
  SkeletonRenderer(const SkeletonRenderer& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SkeletonRenderer>(*this); }

  // The data file (a path) or resource path of the data; LoadData reads it.
  std::string dataFile;
  std::string dataAsset;
  bool LoadData();
  void SetData(std::shared_ptr<const SkeletonData> data);
  const std::shared_ptr<const SkeletonData>& skeletonData() const { return data_; }
  bool valid() const { return skeleton_ != nullptr; }
  // Rebuilds the skeleton from the data in its setup pose.
  virtual void Initialize(bool overwrite);
  Skeleton* skeleton() const { return skeleton_.get(); }

  // Source material -> the material drawn in its place.
  std::vector<std::pair<std::shared_ptr<Material>, std::shared_ptr<Material>>> customMaterialOverride;
  void SetMaterialOverride(const std::shared_ptr<Material>& source, std::shared_ptr<Material> replacement);
  // The material a source material is drawn with now.
  std::shared_ptr<Material> DrawnMaterial(const std::shared_ptr<Material>& source) const;

  void ReadFields(const Fields& fields) override;

 protected:
  void BuildGeometry(int part, std::vector<Vertex>& out) override;
  int partCount() const override;
  std::shared_ptr<Material> partMaterial(int part) const override;
  virtual void OnInitialized() {}

  std::shared_ptr<const SkeletonData> data_;
  std::unique_ptr<Skeleton> skeleton_;
};

class SkeletonAnimation : public SkeletonRenderer {
 public:
  SkeletonAnimation() = default;
  SkeletonAnimation(const SkeletonAnimation& other);
  std::unique_ptr<Component> Clone() const override { return std::make_unique<SkeletonAnimation>(*this); }

  std::string AnimationName;
  bool loop = false;
  float timeScale = 1.0f;

  // The state (null until data is loaded; LoadData / SetData make it).
  SkeletonAnimationState* state() const { return state_.get(); }
  // Shortcuts on the state that load the data first.
  std::shared_ptr<TrackEntry> SetAnimation(int track, const std::string& name, bool loop);
  std::shared_ptr<TrackEntry> AddAnimation(int track, const std::string& name, bool loop, float delay);
  // The name of track 0's current animation, or empty.
  std::string currentAnimationName() const;
  // Raised for every entry of the state (forwarded, so listeners may join
  // before the data is loaded).
  Multicast<TrackEntry&> Complete;
  Multicast<TrackEntry&> End;

  void Initialize(bool overwrite) override;
  void ReadFields(const Fields& fields) override;

 protected:
  void Start() override;
  void Update() override;

 private:
  bool EnsureLoaded();
  std::unique_ptr<SkeletonAnimationState> state_;
  std::shared_ptr<const SkeletonData> stateData_;  // the data state_ was made for
};

// Registers SkeletonRenderer, SkeletonAnimation, LineRenderer and
// MeshRenderer and ParticleSystem for templates (idempotent).
void RegisterSkeletonComponents();

}  // namespace kelvo
