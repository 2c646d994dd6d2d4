/*
 * Keeps a table of durations by animation name and advances one current animation against it by
 * frame time. SetAnimation loads the table on first need; Update does the timing and raises
 * Complete.
 */
#include "core/SkeletonAnimation.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/time/time.h"

bool SkeletonAnimation::LoadData() {
  std::ifstream in(dataFile, std::ios::binary);
  if (!in) {
    kelvo::Log::Error("SkeletonAnimation: cannot open the skeleton data " + dataFile);
    return false;
  }
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails the next check.
  const nlohmann::json data = nlohmann::json::parse(in, nullptr, false);
  if (!data.is_object() || !data.contains("animations") || !data["animations"].is_object()) {
    kelvo::Log::Error("SkeletonAnimation: " + dataFile + " holds no \"animations\" object");
    return false;
  }
  durations_.clear();
  for (const auto& [name, animation] : data["animations"].items()) {
    const float duration = animation.is_object() ? animation.value("duration", 0.0f) : 0.0f;
    durations_[name] = duration > 0 ? duration : 0;
  }
  loaded_ = true;
  return true;
}

bool SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loop) {
  if (!loaded_ && !LoadData()) return false;
  if (!durations_.count(name)) {
    kelvo::Log::Error("SkeletonAnimation: no animation \"" + name + "\" in " + dataFile);
    return false;
  }
  track_ = track;
  current_ = name;
  loop_ = loop;
  elapsed_ = 0;
  playing_ = true;
  return true;
}

void SkeletonAnimation::Update() {
  if (!playing_) return;
  elapsed_ += kelvo::Time::deltaTime();
  const float duration = durations_[current_];
  if (elapsed_ < duration) return;
  // A looping animation of zero length ends like a single one; otherwise it would complete on
  // every frame.
  if (loop_ && duration > 0) {
    // Keeping the overshoot avoids drift: 1.05 with a duration of 1.0 goes on from 0.05.
    elapsed_ -= duration;
  } else {
    playing_ = false;
  }
  Complete(track_, current_);
}
