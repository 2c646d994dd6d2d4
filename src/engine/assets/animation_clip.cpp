/*
 * Turns the JSON text of a clip into curves, events and timing, and maps play time into the clip's
 * length. FromJson checks a value's JSON type before converting it, and on the first bad one it
 * reports a reason and returns null, so callers never see a half-filled clip. While reading keys
 * it tracks the latest key time, which becomes the length unless the text gives one. WrapTime
 * later feeds that length and the wrap mode to WrapClipTime.
 */
#include "engine/assets/animation_clip.h"
#include "engine/log/json_excerpt.h"

#include <algorithm>
#include <cmath>

namespace kelvo {
namespace {

// Accepts both key forms; tangents that are not given keep the Keyframe defaults. An empty result
// means the key is malformed, and FromJson then rejects the whole clip.
std::optional<Keyframe> ReadKey(const nlohmann::json& key) {
  Keyframe out;
  if (key.is_array()) {
    if (key.size() < 2) return std::nullopt;
    for (const nlohmann::json& part : key) {
      if (!part.is_number()) return std::nullopt;
    }
    out.time = key[0].get<float>();
    out.value = key[1].get<float>();
    if (key.size() >= 4) {
      out.inTangent = key[2].get<float>();
      out.outTangent = key[3].get<float>();
    }
  } else if (key.is_object()) {
    // A missing field counts as success and leaves the default in place; only a value of the wrong
    // type fails. That is why "time" and "value" need their own presence check below.
    auto number = [&](const char* field, float& into) {
      auto it = key.find(field);
      if (it == key.end()) return true;
      if (!it->is_number()) return false;
      into = it->get<float>();
      return true;
    };
    if (!key.contains("time") || !key.contains("value")) return std::nullopt;
    if (!number("time", out.time) || !number("value", out.value) || !number("inTangent", out.inTangent) ||
        !number("outTangent", out.outTangent)) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  // A number such as 1e39 is valid JSON and fits a double but becomes infinity as a float, which
  // would spoil the clip's length and curve.
  if (!std::isfinite(out.time) || !std::isfinite(out.value)) return std::nullopt;
  return out;
}

// A missing field and one that is not a string both give "", so a single empty() test covers both
// cases.
std::string TextField(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::FromJson(std::string name, std::string_view text, std::string* error) {
  // With exceptions turned off, malformed text yields a discarded value instead of a throw.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Fail(error, "an animation clip is a JSON object");
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>(std::move(name));
  if (auto it = doc.find("frameRate"); it != doc.end()) {
    if (!it->is_number() || it->get<float>() <= 0) {
      Fail(error, "\"frameRate\" must be a positive number");
      return nullptr;
    }
    clip->frameRate_ = it->get<float>();
  }
  if (auto it = doc.find("wrapMode"); it != doc.end()) {
    const auto mode = it->is_string() ? kWrapModeNames.FromName(it->get<std::string>()) : std::nullopt;
    if (!mode) {
      Fail(error, "\"wrapMode\" must be " + kWrapModeNames.NameList());
      return nullptr;
    }
    clip->wrapMode_ = *mode;
  }
  // Spans all curves: one ending at 0.5 and another at 2 give 2. Starting from 0 keeps the length
  // from going negative when every key lies before 0.
  float lastKey = 0;
  if (auto it = doc.find("curves"); it != doc.end()) {
    if (!it->is_array()) {
      Fail(error, "\"curves\" must be an array");
      return nullptr;
    }
    for (const nlohmann::json& entry : *it) {
      auto keys = entry.is_object() ? entry.find("keys") : entry.end();
      // The object test comes first so that keys is dereferenced only when it points at a real
      // member. "path" and "type" may be absent and are then stored empty.
      if (!entry.is_object() || keys == entry.end() || !keys->is_array() || TextField(entry, "property").empty()) {
        Fail(error, "a curve needs a \"property\" and an array of \"keys\"");
        return nullptr;
      }
      std::vector<Keyframe> frames;
      for (const nlohmann::json& key : *keys) {
        const auto frame = ReadKey(key);
        if (!frame) {
          Fail(error, "a key is [time, value] or [time, value, inTangent, outTangent]: " + JsonExcerpt(key));
          return nullptr;
        }
        frames.push_back(*frame);
        lastKey = std::max(lastKey, frame->time);
      }
      clip->curves_.push_back({TextField(entry, "path"), TextField(entry, "type"), TextField(entry, "property"),
                               AnimationCurve(std::move(frames))});
    }
  }
  if (auto it = doc.find("events"); it != doc.end() && it->is_array()) {
    for (const nlohmann::json& entry : *it) {
      if (!entry.is_object() || !entry.contains("time") || !entry["time"].is_number()) {
        Fail(error, "an event needs a numeric \"time\"");
        return nullptr;
      }
      // Only "time" is required. Other fields of the wrong type keep their defaults, so an "int"
      // of 2.5 leaves intParameter at 0. Event times do not extend the clip's length.
      AnimationEvent event;
      event.time = entry["time"].get<float>();
      event.functionName = TextField(entry, "function");
      event.stringParameter = TextField(entry, "string");
      if (auto f = entry.find("float"); f != entry.end() && f->is_number()) event.floatParameter = f->get<float>();
      if (auto n = entry.find("int"); n != entry.end() && n->is_number_integer()) event.intParameter = n->get<int>();
      clip->events_.push_back(std::move(event));
    }
  }
  clip->length_ = lastKey;
  // An explicit length wins over the last key, whether it is shorter or longer.
  if (auto it = doc.find("length"); it != doc.end()) {
    if (!it->is_number() || it->get<float>() < 0) {
      Fail(error, "\"length\" must be a number of seconds, 0 or more");
      return nullptr;
    }
    clip->length_ = it->get<float>();
  }
  return clip;
}

float WrapClipTime(WrapMode mode, float time, float length) {
  // Also guards the code below: fmod by 0 gives NaN, and clamp needs its upper bound to be no less
  // than its lower one.
  if (length <= 0) return 0;
  switch (mode) {
    case WrapMode::Loop: {
      // fmod keeps the sign of time, so negative results are shifted up. With length 2, time 5
      // gives 1 and time -0.5 gives 1.5; time 2 itself wraps to 0.
      const float wrapped = std::fmod(time, length);
      return wrapped < 0 ? wrapped + length : wrapped;
    }
    case WrapMode::PingPong: {
      // One cycle runs forward and back, hence twice the length. With length 2, time 3 has phase 3
      // and returns 1; time -1 becomes phase 3 and also returns 1.
      float phase = std::fmod(time, 2 * length);
      if (phase < 0) phase += 2 * length;
      return phase <= length ? phase : 2 * length - phase;
    }
    default:
      return std::clamp(time, 0.0f, length);
  }
}

float AnimationClip::WrapTime(float time) const { return WrapClipTime(wrapMode_, time, length_); }

}  // namespace kelvo
