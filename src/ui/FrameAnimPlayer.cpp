/*
 * Turns JSON text into a FrameAnimation and steps a sprite through its frames by elapsed time.
 * Awake starts the Load routine, which parses the text, finds the sprite and its atlas and then
 * sets isInited; until then Update does nothing and Play only records the wish. Play moves the
 * state to Ready, Update waits out StartDelay and moves it to Playing, and StepFrames advances the
 * frames until Finish sets End. The start delay, the loop pause and the frames share passTime,
 * each subtracting its own length when it is over.
 */
#include "ui/FrameAnimPlayer.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/CoroutineManager.h"
#include "base/Logger.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UISprite.h"

std::shared_ptr<FrameAnimation> FrameAnimation::Parse(const std::string& text, std::string* error) {
  auto fail = [error](const std::string& why) -> std::shared_ptr<FrameAnimation> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  // With exceptions switched off, a syntax error yields a discarded value, which is_object()
  // rejects along with arrays and plain numbers.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return fail("not a JSON object");
  auto anim = std::make_shared<FrameAnimation>();
  // value() falls back to its default only when the key is absent; a key holding the wrong type
  // throws, and the catch below turns that into the error text.
  try {
    anim->Name = json.value("Name", std::string());
    anim->width = json.value("width", 0);
    anim->height = json.value("height", 0);
    anim->LoopInterval = json.value("LoopInterval", 0.0f);
    anim->IsLoop = json.value("IsLoop", false);
    anim->LoopTimes = json.value("LoopTimes", 1);
    anim->EndRemove = json.value("EndRemove", false);
    if (json.contains("Frames")) {
      if (!json["Frames"].is_array()) return fail("\"Frames\" is not a list");
      for (const auto& frame : json["Frames"]) {
        if (!frame.is_object()) return fail("a frame is not an object {\"Name\", \"Delta\"}");
        anim->Frames.push_back({frame.value("Name", std::string()), frame.value("Delta", 0.0f)});
      }
    }
  } catch (const nlohmann::json::exception& e) {
    return fail(std::string("a member has the wrong kind of value (") + e.what() + ")");
  }
  return anim;
}

void FrameAnimPlayer::Awake() {
  if (AnimationName.empty()) {
    kelvo::Log::Error("FrameAnimPlayer.AnimationName must not be empty.");
    return;
  }
  Marlo::CoroutineManager::AddCoroutine(Load(handle<FrameAnimPlayer>()));
}

// Static and working through a handle because the component can be destroyed while the routine is
// suspended; whatever is used after a co_await has to be checked for life first.
kelvo::Routine FrameAnimPlayer::Load(kelvo::Handle<FrameAnimPlayer> self) {
  if (!self.alive()) co_return;
  if (!self->ConfigText.empty()) {
    std::string error;
    self->anim = FrameAnimation::Parse(self->ConfigText, &error);
  }
  if (!self->anim) {
    kelvo::Log::Error("FrameAnimPlayer.Awake. Creating Animation Error.");
    co_return;
  }
  auto* sprite = self->GetComponent<kelvo::gui::UISprite>();
  if (sprite == nullptr) {
    Logger::Error("FrameAnimPlayer.Awake UISprite is not found.");
    co_await kelvo::NextFrame();
    co_return;
  }
  self->sprite = sprite->handle<kelvo::gui::UISprite>();
  if (sprite->atlas() == nullptr) {
    kelvo::gui::UIAtlas* atlas = kelvo::gui::UIAtlas::Load("FrameEffect/" + self->AnimationName);
    if (atlas == nullptr) {
      kelvo::Log::Error("FrameAnimPlayer.Awake 没有打资源。FrameEffect/" + self->AnimationName);
      co_await kelvo::NextFrame();
      // The sprite is checked as well as the player, since it is dereferenced right below. A
      // missing atlas does not stop loading: the player still becomes ready.
      if (!self.alive() || !self->sprite.alive()) co_return;
    } else {
      sprite->setAtlas(atlas);
    }
  }
  self->sprite->SetDimensions(self->anim->width, self->anim->height);
  if (self->anim->Frames.empty()) {
    kelvo::Log::Error("FrameAnimPlayer.Awake Frame is less then 1.");
    co_await kelvo::NextFrame();
    if (!self.alive()) co_return;
  } else {
    self->ShowFrame();
  }
  self->isInited = true;
  if (self->IsAutoPlay) self->Play();
}

void FrameAnimPlayer::ShowFrame() {
  if (!sprite.alive() || !anim || frameIndex < 0 || frameIndex >= static_cast<int>(anim->Frames.size())) return;
  sprite->setSpriteName(anim->Frames[static_cast<std::size_t>(frameIndex)].Name);
}

void FrameAnimPlayer::Play() {
  if (!isInited) {
    IsAutoPlay = true;
    return;
  }
  frameIndex = 0;
  if (!anim || anim->Frames.empty()) {
    kelvo::Log::Error("FrameAnimPlayer.Awake Frame is less then 1.");
  } else {
    ShowFrame();
  }
  loopsLeft_ = anim ? anim->LoopTimes : 0;
  state = FrameAnimPlayState::Ready;
}

void FrameAnimPlayer::Update() {
  if (!isInited || !anim || anim->Frames.empty()) return;
  const float delta = kelvo::Time::deltaTime();
  if (state == FrameAnimPlayState::Ready) {
    // Time beyond the delay is carried into the first frame. With StartDelay 0, the first update
    // with a positive delta already starts playing.
    passTime += delta;
    if (passTime <= StartDelay) return;
    passTime -= StartDelay;
    state = FrameAnimPlayState::Playing;
  }
  if (state == FrameAnimPlayState::Playing) StepFrames(delta);
}

// Needs a loaded animation with at least one frame, which Update checks before calling; frameIndex
// stays within the list because it wraps to 0 at the end.
void FrameAnimPlayer::StepFrames(float delta) {
  passTime += delta;
  if (IsLoopInterval) {
    if (passTime < anim->LoopInterval) return;
    passTime -= anim->LoopInterval;
    IsLoopInterval = false;
  }
  const int count = static_cast<int>(anim->Frames.size());
  // One long update can pass several frames. With frames of 0.1 and passTime 0.25, two frames are
  // used up, 0.05 remains and the third is shown.
  while (true) {
    const float frameDelta = anim->Frames[static_cast<std::size_t>(frameIndex)].Delta;
    // A frame of no length lasts one update instead of spinning the loop.
    if (frameDelta > 0 && passTime <= frameDelta) break;
    if (frameDelta > 0) passTime -= frameDelta;
    ++frameIndex;
    if (frameIndex >= count) {
      if (anim->LoopInterval > 0) IsLoopInterval = true;
      frameIndex = 0;
      // Counts down after every full cycle, though IsLoop makes the count irrelevant. LoopTimes 2
      // goes 2, 1, 0 and ends after the second cycle; 0 and 1 both play one cycle.
      --loopsLeft_;
      if (!anim->IsLoop && loopsLeft_ <= 0) {
        Finish();
        return;
      }
    }
    if (!IsLoopInterval) ShowFrame();
    if (IsLoopInterval || frameDelta <= 0) break;
  }
}

void FrameAnimPlayer::Finish() {
  frameIndex = 0;
  // Set before the callbacks run, so a listener that calls Play again leaves the state at Ready
  // instead of having it overwritten with End.
  state = FrameAnimPlayState::End;
  if (anim->EndRemove && sprite.alive()) sprite->setAtlas(nullptr);
  // onFinish may destroy the object, so a weak handle decides whether the event can still be
  // raised on this component.
  kelvo::Handle<kelvo::GameObject> object = gameObject()->handle<kelvo::GameObject>();
  if (onFinish) onFinish(object.get());
  if (object.alive()) onFinishEvent(object.get());
}

void FrameAnimPlayer::ReadFields(const kelvo::Fields& fields) {
  fields.Read("AnimationName", AnimationName);
  fields.Read("StartDelay", StartDelay);
  fields.Read("IsAutoPlay", IsAutoPlay);
  if (const nlohmann::json* config = fields.Get("ConfigText")) {
    if (config->is_string()) {
      ConfigText = config->get<std::string>();
    } else if (config->is_object() && config->contains("asset")) {
      const std::string path = config->value("asset", std::string());
      std::optional<std::filesystem::path> file = kelvo::Resources::Resolve(path, ".json");
      // An unresolved path opens an empty file name, which fails, so it ends in the same error
      // branch as an unreadable file; ConfigText then keeps its earlier value.
      std::ifstream in(file ? file->string() : std::string(), std::ios::binary);
      if (!in) {
        kelvo::Log::Error(fields.where() + ": no frame animation file \"" + path + "\"");
      } else {
        std::stringstream text;
        text << in.rdbuf();
        ConfigText = text.str();
      }
    }
  }
}

void RegisterFrameAnimPlayer() {
  if (!kelvo::ComponentRegistry::IsRegistered("FrameAnimPlayer")) {
    kelvo::ComponentRegistry::Register<FrameAnimPlayer>("FrameAnimPlayer");
  }
}
