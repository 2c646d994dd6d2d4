#pragma once
// A small stand-in for a skeletal-animation runtime: the animations of a
// skeleton are read from a data file ({"animations": {"<name>": {"duration":
// seconds}}}); an animation set on a track plays for its duration in game
// time and then raises Complete once (looping ones raise it at every loop
// end). Enough for the splash scene; the bones themselves are not animated.
// Main thread only.

#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/delegate/multicast.h"

class SkeletonAnimation : public kelvo::Behaviour {
 public:
  // The skeleton's data file and the animation the object is configured with.
  std::string dataFile;
  std::string AnimationName;

  // Reads the data file; false (and an error line) when it is missing or bad.
  bool LoadData();
  // Starts `name` on `track`; false (and an error line) for an unknown name.
  bool SetAnimation(int track, const std::string& name, bool loop);

  bool playing() const { return playing_; }
  float elapsed() const { return elapsed_; }
  // (track, animation name) when a play-through ended.
  kelvo::Multicast<int, const std::string&> Complete;

 protected:
  void Update() override;

 private:
  std::map<std::string, float> durations_;
  bool loaded_ = false;
  bool playing_ = false;
  bool loop_ = false;
  int track_ = 0;
  std::string current_;
  float elapsed_ = 0;
};
