#pragma once
// FrameAnimPlayer: plays a sprite-sheet animation on the sprite of its
// object, described by a small JSON file:
//   {"Name": "win", "width": 128, "height": 128, "LoopInterval": 0.5,
//    "IsLoop": false, "LoopTimes": 2, "EndRemove": false,
//    "Frames": [{"Name": "win_0", "Delta": 0.1}, ...]}
// The frames are sprites of the atlas template "FrameEffect/" + AnimationName
// (loaded when the sprite has no atlas). Loading runs as a routine when the
// component is created; Play before it finishes only asks to play once
// loaded. Each play counts its cycles afresh (the file's LoopTimes is never
// used up); a frame whose Delta is 0 or less lasts one update. At the end
// onFinish gets the player's object and the script event "OnFrameAnimFinish"
// listeners hear it through onFinishEvent. Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/delegate/multicast.h"
#include "engine/routine/routine.h"

namespace kelvo::gui {
class UISprite;
}

struct AnimPerFrameData {
  std::string Name;
  float Delta = 0;
};

struct FrameAnimation {
  std::string Name;
  int width = 0;
  int height = 0;
  float LoopInterval = 0;
  bool IsLoop = false;
  int LoopTimes = 1;
  bool EndRemove = false;
  std::vector<AnimPerFrameData> Frames;
  // Null with the reason in `error` when the text is not such a file.
  static std::shared_ptr<FrameAnimation> Parse(const std::string& text, std::string* error);
};

enum class FrameAnimPlayState { NoReady = 0, Ready = 1, Playing = 2, End = 3 };

class FrameAnimPlayer : public kelvo::Cloneable<FrameAnimPlayer> {
 public:
  std::string AnimationName;
  float StartDelay = 0;
  std::string ConfigText;  // the JSON text of the animation file
  std::function<void(kelvo::GameObject*)> onFinish;
  // Script listeners of "OnFrameAnimFinish" join here (after onFinish).
  kelvo::Multicast<kelvo::GameObject*> onFinishEvent;
  bool IsAutoPlay = true;

  FrameAnimPlayState state = FrameAnimPlayState::NoReady;
  bool IsLoopInterval = false;
  std::shared_ptr<FrameAnimation> anim;
  kelvo::Handle<kelvo::gui::UISprite> sprite;
  float passTime = 0;
  int frameIndex = 0;
  bool isInited = false;

  void Play();
  // Cycles still to play in this play (for tests and tools).
  int loopsLeft() const { return loopsLeft_; }
  void ReadFields(const kelvo::Fields& fields) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  static kelvo::Routine Load(kelvo::Handle<FrameAnimPlayer> self);
  void ShowFrame();
  void StepFrames(float delta);
  void Finish();
  int loopsLeft_ = 0;
};

void RegisterFrameAnimPlayer();
