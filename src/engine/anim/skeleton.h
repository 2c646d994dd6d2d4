#pragma once
// The skeletal animation runtime: skeleton data read from our JSON format,
// a posed skeleton, and an animation state with tracks of queued entries.
// SkeletonRenderer and SkeletonAnimation (skeleton_animation.h) put them on
// scene objects. Main thread only.
//
// Data (one JSON object; every member optional; units are the skeleton's,
// y up, angles in degrees counter-clockwise):
//   "atlas": {"image": "win.png", "regions": {"coin": [x, y, w, h], ...}}
//       one page: the picture (relative to the data file's folder, else a
//       resource path) and its regions in pixels, y counted from the top.
//   "bones": [{"name", "parent", "x", "y", "rotation", "scaleX", "scaleY"}]
//       parents come before their children; no parent: a root.
//   "slots": [{"name", "bone", "attachment", "color": [r, g, b, a]}]
//       in drawing order; "attachment" names the one shown at setup.
//   "attachments": {"<slot>": {"<name>": {"region", "x", "y", "rotation",
//       "width", "height"}}}  a region of the atlas placed on the slot's bone
//       (centre x, y and rotation in bone space; width and height default to
//       the region's pixel size).
//   "animations": {"<name>": {"duration": s, "bones": {"<bone>": {
//       "rotate": [[t, degrees]], "translate": [[t, x, y]],
//       "scale": [[t, sx, sy]]}}, "slots": {"<slot>": {
//       "color": [[t, r, g, b, a]], "attachment": [[t, "name" | null]]}}}}
//       keys sorted by time; values between keys are linear, before the
//       first key the first value, after the last the last; rotate and
//       translate add to the setup pose, scale multiplies it, colour replaces
//       the slot's, attachment keys switch at their time. Without "duration"
//       an animation lasts until its last key.
//
// Animation state: tracks 0, 1, ... are applied in order over the setup
// pose, each mixing its current entry in by the entry's alpha.
// * SetAnimation(track, name, loop) replaces the track's current entry and
//   its queue; the new entry starts now.
// * AddAnimation(track, name, loop, delay) queues an entry after the track's
//   last one. Its delay counts from the moment the entry before it starts;
//   a delay of 0 or less means "the previous entry's duration plus delay"
//   (for a looping previous entry: one loop's duration), so 0 starts it when
//   the one before ends. On an empty track it starts after `delay` seconds
//   from now (0 or less: now).
// * SetEmptyAnimation(track, mixDuration) mixes the current entry out: its
//   alpha falls from 1 to 0 over mixDuration seconds (0: at once), then the
//   track is empty and the pose is the setup pose. The queue is dropped.
// * Complete is raised on the entry and on the state each time an entry
//   reaches its end: once for a non-looping entry (which then holds its last
//   pose and stays current), at every loop end for a looping one. End is
//   raised when an entry leaves its track (replaced, mixed out, or followed
//   by its queued successor).
// * An entry's animationEnd is its animation's duration; trackTime counts
//   from its start (after its delay), times the state's timeScale.
// Once data is loaded, updating and applying allocate nothing.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/delegate/multicast.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

namespace kelvo {

struct SkeletonRegion {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // pixels, y from the top
};

struct RegionAttachment {
  std::string name;
  std::string region;
  float x = 0, y = 0, rotation = 0, width = 0, height = 0;
  Vector2 uvs[4];  // bottom-left, top-left, top-right, bottom-right
};

struct BoneData {
  std::string name;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
  std::string name;
  int bone = 0;
  int setupAttachment = -1;  // index into attachments, -1: none
  Color color = Color::white();
  std::vector<RegionAttachment> attachments;
  int FindAttachment(std::string_view name) const;
};

struct BoneTimeline {
  enum class Kind { Rotate, Translate, Scale };
  int bone = 0;
  Kind kind = Kind::Rotate;
  int width = 2;            // floats per key: time and 1 or 2 values
  std::vector<float> keys;  // flattened
};

struct SlotTimeline {
  enum class Kind { Color, Attachment };
  int slot = 0;
  Kind kind = Kind::Color;
  std::vector<float> keys;  // colour: t, r, g, b, a; attachment: t, index (-1 none)
};

struct SkeletalAnimation {
  std::string name;
  float duration = 0;
  std::vector<BoneTimeline> bones;
  std::vector<SlotTimeline> slots;
};

class SkeletonData {
 public:
  // Parses our JSON format; `loadImage` turns the atlas's "image" into a
  // picture (null: the page has none). Null with the reason in `error`.
  static std::shared_ptr<SkeletonData> FromJson(
      std::string_view text, const std::function<std::shared_ptr<Texture2D>(const std::string&)>& loadImage,
      std::string* error);
  // Reads a file; the atlas picture is looked up next to it first, then
  // among the resources.
  static std::shared_ptr<SkeletonData> FromFile(const std::string& path, std::string* error);

  const std::vector<BoneData>& bones() const { return bones_; }
  const std::vector<SlotData>& slots() const { return slots_; }
  const std::vector<SkeletalAnimation>& animations() const { return animations_; }
  const std::vector<SkeletonRegion>& regions() const { return regions_; }
  const SkeletalAnimation* FindAnimation(std::string_view name) const;
  int FindBone(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  // The atlas page's material ("Unlit/Transparent Colored" with its picture),
  // shared by every skeleton of this data: the source of private copies.
  const std::vector<std::shared_ptr<Material>>& atlasMaterials() const { return materials_; }
  const std::string& imageName() const { return imageName_; }

 private:
  std::vector<BoneData> bones_;
  std::vector<SlotData> slots_;
  std::vector<SkeletalAnimation> animations_;
  std::vector<SkeletonRegion> regions_;
  std::vector<std::shared_ptr<Material>> materials_;
  std::string imageName_;
};

// A bone's pose and its world transform in skeleton space:
// world point = (a x + b y + worldX, c x + d y + worldY).
struct Bone {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  float worldRotation() const;
};

struct Slot {
  Color color = Color::white();
  int attachment = -1;
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);
  const SkeletonData& data() const { return *data_; }
  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  const Bone* FindBone(std::string_view name) const;
  void SetToSetupPose();
  void UpdateWorldTransform();
  // Multiplies every slot colour when drawn; its alpha is the skeleton's.
  Color color = Color::white();

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
};

class SkeletonAnimationState;

class TrackEntry {
 public:
  const std::string& animationName() const { return animation_ != nullptr ? animation_->name : emptyName(); }
  const SkeletalAnimation* animation() const { return animation_; }
  int trackIndex() const { return trackIndex_; }
  bool loop() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }
  float delay() const { return delay_; }
  float trackTime() const { return trackTime_; }
  // The animation's duration in seconds (the entry's end time).
  float animationEnd() const { return animation_ != nullptr ? animation_->duration : 0.0f; }
  float mixDuration() const { return mixDuration_; }
  float alpha() const { return alpha_; }
  bool isEmptyAnimation() const { return animation_ == nullptr; }
  // Raised with this entry (see the header comment for when).
  Multicast<TrackEntry&> Complete;
  Multicast<TrackEntry&> End;

 private:
  friend class SkeletonAnimationState;
  static const std::string& emptyName();
  const SkeletalAnimation* animation_ = nullptr;
  int trackIndex_ = 0;
  bool loop_ = false;
  float delay_ = 0;
  float trackTime_ = 0;
  float lastTime_ = 0;
  float mixDuration_ = 0;
  float mixTime_ = 0;
  bool mixingOut_ = false;
  bool completedOnce_ = false;
  float alpha_ = 1;
};

class SkeletonAnimationState {
 public:
  explicit SkeletonAnimationState(std::shared_ptr<const SkeletonData> data);
  // Null (and an error line) for an unknown name.
  std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
  std::shared_ptr<TrackEntry> AddAnimation(int track, std::string_view name, bool loop, float delay);
  // Mixes the track out to the empty animation.
  void SetEmptyAnimation(int track, float mixDuration);
  void ClearTracks();
  std::shared_ptr<TrackEntry> GetCurrent(int track) const;
  int trackCount() const { return static_cast<int>(tracks_.size()); }
  void Update(float delta);
  void Apply(Skeleton& skeleton) const;
  float timeScale = 1.0f;
  Multicast<TrackEntry&> Complete;
  Multicast<TrackEntry&> End;

 private:
  struct Track {
    std::shared_ptr<TrackEntry> current;
    std::vector<std::shared_ptr<TrackEntry>> queue;
    float waitBeforeFirst = 0;  // delay of an entry queued on an empty track
  };
  std::shared_ptr<TrackEntry> Make(int track, std::string_view name, bool loop, const char* operation);
  Track& TrackAt(int track);
  void Finish(Track& track);
  void RaiseComplete(TrackEntry& entry);
  void ApplyEntry(const TrackEntry& entry, Skeleton& skeleton) const;

  std::shared_ptr<const SkeletonData> data_;
  std::vector<Track> tracks_;
};

}  // namespace kelvo
