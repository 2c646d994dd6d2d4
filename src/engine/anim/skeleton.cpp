/*
 * Loads 2D skeletons from JSON and plays their animations. SkeletonData::FromJson turns names into
 * indices once, and playback relies on those indices without checking them again.
 * SkeletonAnimationState keeps a current entry and a queue per track: Update moves the times and
 * raises Complete and End, and Apply writes the resulting local pose into a Skeleton built from
 * the same data. Skeleton::UpdateWorldTransform has to run after Apply, as Apply changes only
 * local values. Listeners run in the middle of Update and SetAnimation and may change tracks,
 * which is why entries are held and compared there.
 */
#include "engine/anim/skeleton.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/resources.h"
#include "engine/log/log.h"

namespace kelvo {
namespace {

using nlohmann::json;

constexpr float kDegrees = 3.14159265358979f / 180.0f;

float Num(const json& object, const char* key, float fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<float>() : fallback;
}

std::string Str(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Accepts three or four numbers; [1, 0.5, 0] gets an alpha of 1. On false, out is left as it was.
bool ReadColor(const json& value, Color& out) {
  if (!value.is_array() || value.size() < 3 || value.size() > 4) return false;
  for (const auto& c : value) {
    if (!c.is_number()) return false;
  }
  out = Color(value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
              value.size() == 4 ? value[3].get<float>() : 1.0f);
  return true;
}

// Keys: arrays [t, v...] of `width` numbers, times not falling.
bool ReadKeys(const json& keys, int width, std::vector<float>& out, float& lastTime, std::string& error,
              const std::string& where) {
  if (!keys.is_array()) {
    error = where + " is not a list of keys";
    return false;
  }
  float previous = -1e30f;
  for (const auto& key : keys) {
    if (!key.is_array() || static_cast<int>(key.size()) != width ||
        !std::all_of(key.begin(), key.end(), [](const json& v) { return v.is_number(); })) {
      error = where + ": a key is [time" + std::string(width > 2 ? ", values" : ", value") + "] of " +
              std::to_string(width) + " numbers";
      return false;
    }
    const float t = key[0].get<float>();
    // Equal times are allowed, which lets a value jump: past the first key, Sample returns the
    // later of two keys at the same time.
    if (t < previous || t < 0) {
      error = where + ": key times must not fall or be negative";
      return false;
    }
    previous = t;
    // Keys are stored flat, time first: [[0, 1, 2], [0.5, 3, 4]] becomes 0, 1, 2, 0.5, 3, 4, so
    // key i starts at i * width.
    for (const auto& v : key) out.push_back(v.get<float>());
  }
  // Raises lastTime and never lowers it, since the timelines of an animation share it to find the
  // default duration.
  if (!out.empty()) lastTime = std::max(lastTime, previous);
  return true;
}

// The value of column `column` (1..width-1) at time t.
float Sample(const std::vector<float>& keys, int width, int column, float t) {
  const std::size_t count = keys.size() / width;
  if (count == 0) return 0;
  if (t <= keys[0]) return keys[column];
  // Finds the first key later than t and blends linearly from the one before it. With width 2 and
  // keys 0, 10, 1, 20, a t of 0.25 gives 12.5. Before the first and after the last key the end
  // value is held.
  for (std::size_t i = 1; i < count; ++i) {
    const float t1 = keys[i * width];
    if (t < t1) {
      const float t0 = keys[(i - 1) * width];
      const float v0 = keys[(i - 1) * width + column], v1 = keys[i * width + column];
      return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
    }
  }
  return keys[(count - 1) * width + column];
}

}  // namespace

int SlotData::FindAttachment(std::string_view name) const {
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    if (attachments[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

const std::string& TrackEntry::emptyName() {
  static const std::string empty;
  return empty;
}

// The direction of the bone's x axis, (a, c), in degrees from -180 to 180: a = 0 and c = 1 give
// 90. Parent rotations are included.
float Bone::worldRotation() const { return std::atan2(c, a) / kDegrees; }

// Reads the parts in the order their names depend on each other: regions, bones, slots,
// attachments, then animations. Names of bones, slots and attachments are resolved to indices here
// and an unknown one fails the whole load, so later code indexes with them directly. On failure
// the partly filled data is dropped and error, if given, says why.
std::shared_ptr<SkeletonData> SkeletonData::FromJson(
    std::string_view text, const std::function<std::shared_ptr<Texture2D>(const std::string&)>& loadImage,
    std::string* error) {
  auto fail = [error](const std::string& why) -> std::shared_ptr<SkeletonData> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  const json root = json::parse(text, nullptr, false);
  if (!root.is_object()) return fail("the skeleton data is not a JSON object");
  auto data = std::make_shared<SkeletonData>();
  std::shared_ptr<Texture2D> page;
  if (const auto atlas = root.find("atlas"); atlas != root.end()) {
    if (!atlas->is_object()) return fail("\"atlas\" is not an object");
    data->imageName_ = Str(*atlas, "image");
    // A missing picture does not fail the load: page stays null and the material is made without
    // it.
    if (!data->imageName_.empty() && loadImage) page = loadImage(data->imageName_);
    if (const auto regions = atlas->find("regions"); regions != atlas->end()) {
      if (!regions->is_object()) return fail("\"atlas.regions\" is not an object");
      for (const auto& [name, rect] : regions->items()) {
        if (!rect.is_array() || rect.size() != 4 ||
            !std::all_of(rect.begin(), rect.end(), [](const json& v) { return v.is_number_integer(); })) {
          return fail("atlas region \"" + name + "\" is not [x, y, width, height] in whole pixels");
        }
        data->regions_.push_back(
            {name, rect[0].get<int>(), rect[1].get<int>(), rect[2].get<int>(), rect[3].get<int>()});
      }
    }
  }
  auto material = std::make_shared<Material>(shaders::kColored, page);
  material->setName(data->imageName_.empty() ? std::string("skeleton") : data->imageName_);
  data->materials_.push_back(std::move(material));

  if (const auto bones = root.find("bones"); bones != root.end()) {
    if (!bones->is_array()) return fail("\"bones\" is not a list");
    for (const auto& bone : *bones) {
      if (!bone.is_object() || Str(bone, "name").empty()) return fail("a bone without a name");
      BoneData b;
      b.name = Str(bone, "name");
      if (data->FindBone(b.name) >= 0) return fail("bone \"" + b.name + "\" is defined twice");
      const std::string parent = Str(bone, "parent");
      if (!parent.empty()) {
        // A parent has to come earlier in the list. UpdateWorldTransform counts on this when it
        // computes all bones in one forward pass; it also rules out cycles.
        b.parent = data->FindBone(parent);
        if (b.parent < 0)
          return fail("bone \"" + b.name + "\" names the parent \"" + parent + "\" before it is defined");
      }
      b.x = Num(bone, "x", 0);
      b.y = Num(bone, "y", 0);
      b.rotation = Num(bone, "rotation", 0);
      b.scaleX = Num(bone, "scaleX", 1);
      b.scaleY = Num(bone, "scaleY", 1);
      data->bones_.push_back(std::move(b));
    }
  }
  if (const auto slots = root.find("slots"); slots != root.end()) {
    if (!slots->is_array()) return fail("\"slots\" is not a list");
    for (const auto& slot : *slots) {
      if (!slot.is_object() || Str(slot, "name").empty()) return fail("a slot without a name");
      SlotData s;
      s.name = Str(slot, "name");
      s.bone = data->FindBone(Str(slot, "bone"));
      if (s.bone < 0) return fail("slot \"" + s.name + "\" names the unknown bone \"" + Str(slot, "bone") + "\"");
      if (slot.contains("color") && !ReadColor(slot["color"], s.color))
        return fail("slot \"" + s.name + "\" has a bad colour");
      data->slots_.push_back(std::move(s));
    }
  }
  if (const auto attachments = root.find("attachments"); attachments != root.end()) {
    if (!attachments->is_object()) return fail("\"attachments\" is not an object");
    for (const auto& [slotName, byName] : attachments->items()) {
      const int slot = data->FindSlot(slotName);
      if (slot < 0 || !byName.is_object()) return fail("attachments for the unknown slot \"" + slotName + "\"");
      for (const auto& [name, a] : byName.items()) {
        if (!a.is_object()) return fail("attachment \"" + name + "\" is not an object");
        RegionAttachment attachment;
        attachment.name = name;
        // An attachment that names no region uses the region with its own name.
        attachment.region = a.contains("region") ? Str(a, "region") : name;
        const auto region = std::find_if(data->regions_.begin(), data->regions_.end(),
                                         [&](const SkeletonRegion& r) { return r.name == attachment.region; });
        if (region == data->regions_.end()) {
          return fail("attachment \"" + name + "\" of slot \"" + slotName + "\" names the region \"" +
                      attachment.region + "\", which is not in the atlas");
        }
        attachment.x = Num(a, "x", 0);
        attachment.y = Num(a, "y", 0);
        attachment.rotation = Num(a, "rotation", 0);
        attachment.width = Num(a, "width", static_cast<float>(region->width));
        attachment.height = Num(a, "height", static_cast<float>(region->height));
        const float w = page && page->width() > 0 ? static_cast<float>(page->width()) : 1.0f;
        const float h = page && page->height() > 0 ? static_cast<float>(page->height()) : 1.0f;
        const float u0 = region->x / w, u1 = (region->x + region->width) / w;
        // Region y counts down from the top of the picture while v counts up, hence the 1 minus.
        // On a page 128 high, a region with y 32 and height 64 gets v1 = 0.75 and v0 = 0.25.
        const float v1 = 1.0f - region->y / h, v0 = 1.0f - (region->y + region->height) / h;
        // Corner order: bottom left, top left, top right, bottom right.
        attachment.uvs[0] = {u0, v0};
        attachment.uvs[1] = {u0, v1};
        attachment.uvs[2] = {u1, v1};
        attachment.uvs[3] = {u1, v0};
        data->slots_[slot].attachments.push_back(std::move(attachment));
      }
    }
  }
  if (const auto slots = root.find("slots"); slots != root.end()) {
    // A second pass over the slots, because their attachments were not known in the first. Index i
    // fits both lists, as the first pass added one slot per element or failed.
    for (std::size_t i = 0; i < slots->size(); ++i) {
      const std::string name = Str((*slots)[i], "attachment");
      if (name.empty()) continue;
      data->slots_[i].setupAttachment = data->slots_[i].FindAttachment(name);
      if (data->slots_[i].setupAttachment < 0) {
        return fail("slot \"" + data->slots_[i].name + "\" shows the unknown attachment \"" + name + "\"");
      }
    }
  }
  if (const auto animations = root.find("animations"); animations != root.end()) {
    if (!animations->is_object()) return fail("\"animations\" is not an object");
    for (const auto& [name, a] : animations->items()) {
      if (!a.is_object()) return fail("animation \"" + name + "\" is not an object");
      SkeletalAnimation animation;
      animation.name = name;
      float last = 0;
      std::string why;
      if (const auto bones = a.find("bones"); bones != a.end() && bones->is_object()) {
        for (const auto& [boneName, timelines] : bones->items()) {
          const int bone = data->FindBone(boneName);
          if (bone < 0 || !timelines.is_object())
            return fail("animation \"" + name + "\" moves the unknown bone \"" + boneName + "\"");
          for (const auto& [kind, keys] : timelines.items()) {
            BoneTimeline timeline;
            timeline.bone = bone;
            if (kind == "rotate")
              timeline.kind = BoneTimeline::Kind::Rotate, timeline.width = 2;
            else if (kind == "translate")
              timeline.kind = BoneTimeline::Kind::Translate, timeline.width = 3;
            else if (kind == "scale")
              timeline.kind = BoneTimeline::Kind::Scale, timeline.width = 3;
            else
              return fail("animation \"" + name + "\": unknown bone timeline \"" + kind + "\"");
            if (!ReadKeys(keys, timeline.width, timeline.keys, last, why,
                          "animation \"" + name + "\" " + boneName + "." + kind))
              return fail(why);
            animation.bones.push_back(std::move(timeline));
          }
        }
      }
      if (const auto slots = a.find("slots"); slots != a.end() && slots->is_object()) {
        for (const auto& [slotName, timelines] : slots->items()) {
          const int slot = data->FindSlot(slotName);
          if (slot < 0 || !timelines.is_object())
            return fail("animation \"" + name + "\" changes the unknown slot \"" + slotName + "\"");
          for (const auto& [kind, keys] : timelines.items()) {
            SlotTimeline timeline;
            timeline.slot = slot;
            if (kind == "color") {
              timeline.kind = SlotTimeline::Kind::Color;
              if (!ReadKeys(keys, 5, timeline.keys, last, why, "animation \"" + name + "\" " + slotName + ".color"))
                return fail(why);
            } else if (kind == "attachment") {
              timeline.kind = SlotTimeline::Kind::Attachment;
              if (!keys.is_array()) return fail("animation \"" + name + "\" " + slotName + ".attachment is not a list");
              // Attachment keys hold names, so they are turned into (time, index) pairs of floats
              // here: [0.5, "b"] with b second in the slot becomes 0.5, 1. A null becomes -1,
              // which means no attachment.
              for (const auto& key : keys) {
                if (!key.is_array() || key.size() != 2 || !key[0].is_number() ||
                    !(key[1].is_string() || key[1].is_null())) {
                  return fail("animation \"" + name + "\" " + slotName + ".attachment: a key is [time, name or null]");
                }
                int index = -1;
                if (key[1].is_string()) {
                  index = data->slots_[slot].FindAttachment(key[1].get<std::string>());
                  if (index < 0)
                    return fail("animation \"" + name + "\" shows the unknown attachment \"" +
                                key[1].get<std::string>() + "\"");
                }
                timeline.keys.push_back(key[0].get<float>());
                timeline.keys.push_back(static_cast<float>(index));
                last = std::max(last, key[0].get<float>());
              }
            } else {
              return fail("animation \"" + name + "\": unknown slot timeline \"" + kind + "\"");
            }
            animation.slots.push_back(std::move(timeline));
          }
        }
      }
      // A given duration wins over the time of the last key. With keys up to 1.2 and a duration of
      // 2, the last values are held for 0.8 before the animation ends or loops.
      animation.duration = std::max(0.0f, Num(a, "duration", last));
      data->animations_.push_back(std::move(animation));
    }
  }
  return data;
}

std::shared_ptr<SkeletonData> SkeletonData::FromFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot open the skeleton data " + path;
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // Looks next to the data file first and then among the resources. Either failure is logged and
  // gives null, so the skeleton still loads without its picture.
  auto load = [&folder](const std::string& image) -> std::shared_ptr<Texture2D> {
    std::string why;
    std::filesystem::path file = folder / image;
    if (!std::filesystem::exists(file)) {
      std::optional<std::filesystem::path> resolved = Resources::Resolve(image, ".png");
      if (!resolved) {
        Log::Error("SkeletonData: no atlas picture \"" + image + "\" next to the data or among the resources");
        return nullptr;
      }
      file = *resolved;
    }
    std::shared_ptr<Texture2D> texture = Texture2D::FromFile(file.string(), &why);
    if (!texture)
      Log::Error("SkeletonData: cannot load the atlas picture " + file.string() + ": " + why);
    else
      texture->setName(image);
    return texture;
  };
  std::string why;
  std::shared_ptr<SkeletonData> data = FromJson(text.str(), load, &why);
  if (!data && error != nullptr) *error = path + ": " + why;
  return data;
}

const SkeletalAnimation* SkeletonData::FindAnimation(std::string_view name) const {
  for (const auto& animation : animations_) {
    if (animation.name == name) return &animation;
  }
  return nullptr;
}

int SkeletonData::FindBone(std::string_view name) const {
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    if (bones_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// --- Skeleton ----------------------------------------------------------------

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  bones_.resize(data_->bones().size());
  slots_.resize(data_->slots().size());
  SetToSetupPose();
  UpdateWorldTransform();
}

const Bone* Skeleton::FindBone(std::string_view name) const {
  const int index = data_->FindBone(name);
  return index >= 0 ? &bones_[index] : nullptr;
}

// Resets the local values only; a, b, c, d and the world position stay stale until
// UpdateWorldTransform runs.
void Skeleton::SetToSetupPose() {
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    const BoneData& setup = data_->bones()[i];
    Bone& bone = bones_[i];
    bone.x = setup.x;
    bone.y = setup.y;
    bone.rotation = setup.rotation;
    bone.scaleX = setup.scaleX;
    bone.scaleY = setup.scaleY;
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].color = data_->slots()[i].color;
    slots_[i].attachment = data_->slots()[i].setupAttachment;
  }
}

void Skeleton::UpdateWorldTransform() {
  for (std::size_t i = 0; i < bones_.size(); ++i) {
    Bone& bone = bones_[i];
    const float r = bone.rotation * kDegrees;
    // Local matrix, rotation times scale; (la, lc) is where the x axis goes and (lb, ld) the y
    // axis. Rotation 90 with scale (2, 1) gives la 0, lb -1, lc 2, ld 0.
    const float la = std::cos(r) * bone.scaleX, lb = -std::sin(r) * bone.scaleY;
    const float lc = std::sin(r) * bone.scaleX, ld = std::cos(r) * bone.scaleY;
    const int parent = data_->bones()[i].parent;
    if (parent < 0) {
      bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
      bone.worldX = bone.x;
      bone.worldY = bone.y;
      continue;
    }
    // Parents come first in the list, so p is already up to date. A parent at (10, 0) turned by 90
    // puts a child at local (5, 0) to (10, 5).
    const Bone& p = bones_[parent];
    bone.a = p.a * la + p.b * lc;
    bone.b = p.a * lb + p.b * ld;
    bone.c = p.c * la + p.d * lc;
    bone.d = p.c * lb + p.d * ld;
    bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
    bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
  }
}

// --- SkeletonAnimationState --------------------------------------------------

SkeletonAnimationState::SkeletonAnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

// Grows the list on demand: asking for track 3 makes four. Growing may move the tracks, so
// references taken earlier must not be used afterwards. The caller makes sure the number is not
// negative.
SkeletonAnimationState::Track& SkeletonAnimationState::TrackAt(int track) {
  if (track >= static_cast<int>(tracks_.size())) tracks_.resize(static_cast<std::size_t>(track) + 1);
  return tracks_[static_cast<std::size_t>(track)];
}

// Checks the request and builds the entry without touching any track, so a failed SetAnimation or
// AddAnimation leaves playback as it was. The entry points into data_, which this state keeps
// alive.
std::shared_ptr<TrackEntry> SkeletonAnimationState::Make(int track, std::string_view name, bool loop,
                                                         const char* operation) {
  if (track < 0 || track > 63) {
    Log::Error(std::string("SkeletonAnimation: ") + operation + ": track " + std::to_string(track) +
               " is outside 0..63");
    return nullptr;
  }
  const SkeletalAnimation* animation = data_->FindAnimation(name);
  if (animation == nullptr) {
    Log::Error(std::string("SkeletonAnimation: ") + operation + ": no animation \"" + std::string(name) + "\"");
    return nullptr;
  }
  auto entry = std::make_shared<TrackEntry>();
  entry->animation_ = animation;
  entry->trackIndex_ = track;
  entry->loop_ = loop;
  return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::SetAnimation(int track, std::string_view name, bool loop) {
  std::shared_ptr<TrackEntry> entry = Make(track, name, loop, "SetAnimation");
  if (!entry) return nullptr;
  Track& t = TrackAt(track);
  t.queue.clear();
  t.waitBeforeFirst = 0;
  if (t.current) {
    // Taken off the track before the calls, so listeners see it empty, and held here so the entry
    // outlives them.
    std::shared_ptr<TrackEntry> old = std::move(t.current);
    old->End(*old);
    End(*old);
  }
  // Looked up again because a listener may have started a higher track and moved the list, which
  // would leave t dangling.
  TrackAt(track).current = entry;
  return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::AddAnimation(int track, std::string_view name, bool loop,
                                                                 float delay) {
  std::shared_ptr<TrackEntry> entry = Make(track, name, loop, "AddAnimation");
  if (!entry) return nullptr;
  Track& t = TrackAt(track);
  // Nothing to wait for but the delay itself: without one the entry starts now, otherwise it waits
  // in the queue while Update counts waitBeforeFirst down.
  if (!t.current && t.queue.empty()) {
    entry->delay_ = std::max(0.0f, delay);
    t.waitBeforeFirst = entry->delay_;
    if (t.waitBeforeFirst <= 0) {
      t.current = entry;
    } else {
      t.queue.push_back(entry);
    }
    return entry;
  }
  const TrackEntry& previous = t.queue.empty() ? *t.current : *t.queue.back();
  // A positive delay counts from the start of the previous entry. Otherwise it is taken from that
  // entry's end: with an end of 2, 0 gives 2, -0.5 gives 1.5 and -3 is raised to 0.
  entry->delay_ = delay > 0 ? delay : std::max(0.0f, previous.animationEnd() + delay);
  t.queue.push_back(entry);
  return entry;
}

void SkeletonAnimationState::SetEmptyAnimation(int track, float mixDuration) {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
  Track& t = tracks_[static_cast<std::size_t>(track)];
  t.queue.clear();
  t.waitBeforeFirst = 0;
  if (!t.current) return;
  // Ending at once also keeps a zero mixDuration_ out of the division in Update.
  if (mixDuration <= 0) {
    Finish(t);
    return;
  }
  t.current->mixingOut_ = true;
  t.current->mixDuration_ = mixDuration;
  t.current->mixTime_ = 0;
}

void SkeletonAnimationState::ClearTracks() {
  for (Track& t : tracks_) {
    t.queue.clear();
    if (t.current) Finish(t);
  }
}

std::shared_ptr<TrackEntry> SkeletonAnimationState::GetCurrent(int track) const {
  return track >= 0 && track < static_cast<int>(tracks_.size()) ? tracks_[static_cast<std::size_t>(track)].current
                                                                : nullptr;
}

// The entry leaves the track before the listeners run, so GetCurrent answers null to them, and old
// keeps it alive until they return.
void SkeletonAnimationState::Finish(Track& track) {
  std::shared_ptr<TrackEntry> old = std::move(track.current);
  track.current.reset();
  if (old) {
    old->End(*old);
    End(*old);
  }
}

void SkeletonAnimationState::RaiseComplete(TrackEntry& entry) {
  entry.Complete(entry);
  Complete(entry);
}

void SkeletonAnimationState::Update(float delta) {
  delta *= timeScale;
  for (Track& track : tracks_) {
    float step = delta;
    if (!track.current && !track.queue.empty()) {
      // The first entry queued on an empty track waits out its own delay.
      track.waitBeforeFirst -= step;
      if (track.waitBeforeFirst > 0) continue;
      track.current = track.queue.front();
      track.queue.erase(track.queue.begin());
      // The wait has gone below 0 by the time overshot: a wait of 0.1 and a step of 0.25 leave
      // -0.15, so the entry starts at 0.15.
      track.current->trackTime_ = -track.waitBeforeFirst;
      track.current->lastTime_ = 0;
      track.waitBeforeFirst = 0;
      step = 0;  // the carried-over time is in trackTime already
    }
    // Held because a listener may replace or clear the track; comparing it with track.current
    // afterwards shows whether that happened.
    std::shared_ptr<TrackEntry> entry = track.current;
    if (!entry) continue;
    entry->lastTime_ = entry->trackTime_;
    entry->trackTime_ += step;
    const float end = entry->animationEnd();
    if (entry->loop_ && end > 0) {
      // One Complete per loop end crossed: with an end of 1, going from 0.9 to 2.1 crosses 1 and 2
      // and raises it twice. The loop stops as soon as a listener changes the current entry.
      const int before = static_cast<int>(std::floor(entry->lastTime_ / end));
      const int after = static_cast<int>(std::floor(entry->trackTime_ / end));
      for (int i = before; i < after && track.current == entry; ++i) RaiseComplete(*entry);
    } else if (!entry->completedOnce_ && entry->trackTime_ >= end) {
      // Set before the call and kept, so a one-shot entry completes once; it stays current and
      // holds its last pose until something follows.
      entry->completedOnce_ = true;
      RaiseComplete(*entry);
    }
    if (track.current != entry) continue;  // a listener replaced it
    if (entry->mixingOut_) {
      entry->mixTime_ += step;
      entry->alpha_ = std::max(0.0f, 1.0f - entry->mixTime_ / entry->mixDuration_);
      if (entry->alpha_ <= 0) {
        Finish(track);
        continue;
      }
    }
    if (!track.queue.empty() && entry->trackTime_ >= track.queue.front()->delay_) {
      std::shared_ptr<TrackEntry> next = track.queue.front();
      track.queue.erase(track.queue.begin());
      // The time past the delay is carried over: a delay of 1.5 reached at 1.6 starts the next
      // entry at 0.1, so chains do not drift with the frame rate.
      next->trackTime_ = entry->trackTime_ - next->delay_;
      next->lastTime_ = 0;
      Finish(track);
      track.current = next;
      // The carried-over time may already cover a short one-shot entry, so its Complete is raised
      // in this same update.
      if (!next->loop_ && next->trackTime_ >= next->animationEnd() && !next->completedOnce_) {
        next->completedOnce_ = true;
        RaiseComplete(*next);
      }
    }
  }
}

void SkeletonAnimationState::Apply(Skeleton& skeleton) const {
  // Starting from the setup pose each time keeps blends from piling up over frames. Tracks are
  // then applied in rising order, each blending over the result of the lower ones.
  skeleton.SetToSetupPose();
  for (const Track& track : tracks_) {
    if (track.current) ApplyEntry(*track.current, skeleton);
  }
}

void SkeletonAnimationState::ApplyEntry(const TrackEntry& entry, Skeleton& skeleton) const {
  const SkeletalAnimation* animation = entry.animation_;
  if (animation == nullptr) return;
  const float end = animation->duration;
  float t = entry.trackTime_;
  // A looping time wraps, 2.5 in an animation of 2 giving 0.5; a one-shot one stays at the end.
  if (entry.loop_ && end > 0)
    t = std::fmod(t, end);
  else
    t = std::min(t, end);
  const float alpha = entry.alpha_;
  for (const BoneTimeline& timeline : animation->bones) {
    Bone& bone = skeleton.bones()[static_cast<std::size_t>(timeline.bone)];
    const BoneData& setup = skeleton.data().bones()[static_cast<std::size_t>(timeline.bone)];
    switch (timeline.kind) {
      case BoneTimeline::Kind::Rotate: {
        // Keys are offsets from the setup angle, blended as plain numbers: going from 350 to 10
        // turns back through 180 rather than across 0.
        const float target = setup.rotation + Sample(timeline.keys, 2, 1, t);
        // alpha moves from the pose so far to the target: 10 towards 30 at 0.5 gives 20.
        bone.rotation += (target - bone.rotation) * alpha;
        break;
      }
      case BoneTimeline::Kind::Translate: {
        const float x = setup.x + Sample(timeline.keys, 3, 1, t), y = setup.y + Sample(timeline.keys, 3, 2, t);
        bone.x += (x - bone.x) * alpha;
        bone.y += (y - bone.y) * alpha;
        break;
      }
      case BoneTimeline::Kind::Scale: {
        // Scale keys multiply the setup scale where rotate and translate keys add, so a key of 1
        // leaves it unchanged.
        const float x = setup.scaleX * Sample(timeline.keys, 3, 1, t),
                    y = setup.scaleY * Sample(timeline.keys, 3, 2, t);
        bone.scaleX += (x - bone.scaleX) * alpha;
        bone.scaleY += (y - bone.scaleY) * alpha;
        break;
      }
    }
  }
  for (const SlotTimeline& timeline : animation->slots) {
    Slot& slot = skeleton.slots()[static_cast<std::size_t>(timeline.slot)];
    if (timeline.kind == SlotTimeline::Kind::Color) {
      // Colour keys are absolute: the setup colour is blended towards them, not multiplied by
      // them.
      const Color target(Sample(timeline.keys, 5, 1, t), Sample(timeline.keys, 5, 2, t), Sample(timeline.keys, 5, 3, t),
                         Sample(timeline.keys, 5, 4, t));
      slot.color = Color::Lerp(slot.color, target, alpha);
    } else {
      // Stepped: the last key at or before t (none yet: the setup one).
      const std::size_t count = timeline.keys.size() / 2;
      // alpha plays no part: an attachment cannot be half shown, so it switches at once even while
      // the entry fades out.
      for (std::size_t i = 0; i < count && timeline.keys[i * 2] <= t; ++i) {
        slot.attachment = static_cast<int>(timeline.keys[i * 2 + 1]);
      }
    }
  }
}

}  // namespace kelvo
