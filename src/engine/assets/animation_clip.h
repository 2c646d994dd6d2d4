#pragma once
// AnimationClip: keyframed property curves read from JSON, for the legacy
// animation component and the UI's frame-stepped drivers. Main thread only.
//
//   {"length": 1.0, "frameRate": 30, "wrapMode": "Loop",
//    "curves": [{"path": "Icon", "type": "Transform", "property": "localScale.x",
//                "keys": [[0, 1], [0.5, 1.2, 0, 0], {"time": 1, "value": 1}]}],
//    "events": [{"time": 0.5, "function": "OnHalf", "string": "x"}]}
// A key is [time, value] or [time, value, inTangent, outTangent] or the
// object form; keys are sorted by time. "length" defaults to the last key.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/asset.h"
#include "engine/core/enum_names.h"
#include "engine/math/animation_curve.h"

namespace kelvo {

enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };
// The names clip files and scripts use.
inline constexpr auto kWrapModeNames = DescribeEnum<WrapMode>({{"Default", WrapMode::Default},
                                                               {"Once", WrapMode::Once},
                                                               {"Loop", WrapMode::Loop},
                                                               {"PingPong", WrapMode::PingPong},
                                                               {"ClampForever", WrapMode::ClampForever}});

// `time` brought into [0, length] by the wrap mode: Loop repeats, PingPong
// runs back and forth, every other mode clamps. 0 for a length of 0 or less.
float WrapClipTime(WrapMode mode, float time, float length);

struct CurveBinding {
  std::string path;      // relative object path from the animated root ("" = the root)
  std::string type;      // component type ("Transform", "UIWidget", ...)
  std::string property;  // "localPosition.x", "alpha", ...
  AnimationCurve curve;
};

struct AnimationEvent {
  float time = 0;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0;
  int intParameter = 0;
};

class AnimationClip final : public Asset {
 public:
  static constexpr const char* kTypeName = "AnimationClip";
  explicit AnimationClip(std::string name) : Asset(std::move(name), kTypeName) {}

  // A clip from its JSON text; null with the reason in `error` when the text
  // is not a clip.
  static std::shared_ptr<AnimationClip> FromJson(std::string name, std::string_view text, std::string* error);

  float length() const { return length_; }
  float frameRate() const { return frameRate_; }
  WrapMode wrapMode() const { return wrapMode_; }
  const std::vector<CurveBinding>& curves() const { return curves_; }
  const std::vector<AnimationEvent>& events() const { return events_; }
  // The clip time `time` maps to under the wrap mode.
  float WrapTime(float time) const;

 private:
  void ReleaseContents() override {
    curves_.clear();
    events_.clear();
  }
  float length_ = 0;
  float frameRate_ = 60;
  WrapMode wrapMode_ = WrapMode::Default;
  std::vector<CurveBinding> curves_;
  std::vector<AnimationEvent> events_;
};

}  // namespace kelvo
