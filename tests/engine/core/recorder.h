#pragma once
// A behaviour that writes every hook it receives into a list owned by the
// test fixture, as "<object>:<Hook>".

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine_core_tests {

using Events = std::vector<std::string>;

class Recorder : public kelvo::Behaviour {
 public:
  explicit Recorder(Events* events) : events_(events) {}

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Note(paused ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationFocus(bool focused) override { Note(focused ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationQuit() override { Note("Quit"); }

  void Note(const char* hook) { events_->push_back(gameObject()->name() + ":" + hook); }

 private:
  Events* events_;
};

// Only the hooks that happen at most once or on state changes.
inline Events WithoutFrameHooks(const Events& events) {
  Events out;
  for (const std::string& e : events) {
    if (e.ends_with(":Update") || e.ends_with(":LateUpdate") || e.ends_with(":FixedUpdate")) continue;
    out.push_back(e);
  }
  return out;
}

}  // namespace engine_core_tests
