#pragma once
// The splash scene's start script: plays the skeleton's configured
// animation once and loads the main scene "Game" in the background; the
// main scene is activated once it has loaded and at least 2 seconds of
// splash have passed. Without a skeletal-animation component on its object
// it does nothing.

#include "engine/core/component.h"
#include "engine/routine/routine.h"

class StartGame : public kelvo::Behaviour {
 public:
  static constexpr float kMinimumSplashSeconds = 2.0f;

  float progressValue = 0;  // the main scene's load progress; 1 once it waits for activation
  bool timeCountEnd = false;
  float beginTime = 0;

 protected:
  void Start() override;
  void Update() override;

 private:
  kelvo::Routine LoadGame();
  bool started_ = false;
};

// The scene loader the scripts use.
class SceneUtils {
 public:
  // Loads the named scene at once, replacing the current one.
  static void LoadScene(const std::string& scneneName);
};
