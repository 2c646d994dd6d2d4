/*
 * Runs the engine's frames: Step carries one frame through systems, hooks, lifecycle passes,
 * routines and scene changes in a fixed sequence, and Run repeats Step until quit or a frame
 * limit. The static methods of Player share one Loop object, reached through loop(). Its inFrame
 * flag makes Step and Reset refuse calls made from inside a frame. Pause, focus and quit messages
 * take a separate path through Broadcast, which may run inside or outside a frame.
 */
#include "engine/core/player.h"

#include <algorithm>
#include <array>

#include "engine/app/application.h"
#include "engine/core/internal.h"
#include "engine/core/scene_manager.h"
#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/routine/scheduler.h"
#include "engine/time/time.h"

namespace kelvo {
namespace {

constexpr int kDefaultFrameRate = 60;

struct Loop {
  std::array<std::function<void()>, kFrameSystemCount> systems;
  Multicast<> frameStart;
  Multicast<> input;
  Multicast<> draw;
  Multicast<> present;
  // Scaled time not yet used up by fixed steps; the remainder carries over to the next frame.
  double fixedAccumulator = 0.0;
  bool inFrame = false;
  bool subscribed = false;
};

Loop& loop() {
  static auto* instance = new Loop();  // never destroyed: objects may outlive main
  return *instance;
}

// An exception that left Step would skip the rest of the frame and leave inFrame set, so later
// Steps would be refused; this logs it and returns instead.
template <class Fn>
void GuardEdge(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& error) {
    Log::Exception(error);
  } catch (...) {
    Log::Exception("unknown exception at the frame edge");
  }
}

// A throwing listener ends that hook's call for this frame; the frame goes on.
void CallHooks(const Multicast<>& hooks) {
  GuardEdge([&] { hooks(); });
}

// Step and Run both call this, so the flag keeps the listeners single; a second pair would send
// each message twice. Player::Reset leaves the flag set because the listeners stay subscribed.
void SubscribeToApplication() {
  Loop& l = loop();
  if (l.subscribed) return;
  l.subscribed = true;
  Application::pauseChanged().Add([](bool paused) { Player::SendApplicationPause(paused); });
  Application::focusChanged().Add([](bool focused) { Player::SendApplicationFocus(focused); });
}

template <class Send>
void Broadcast(Send send) {
  std::vector<Handle<Behaviour>> targets;
  for (GameObject* object : GameObject::AllObjects(true)) {
    for (const auto& component : object->components()) {
      if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) targets.emplace_back(behaviour);
    }
  }
  // Handles are collected before the first send because a hook may create or destroy objects and
  // so change the lists walked above. Each one is resolved just before its call, and a behaviour
  // that is gone by then is skipped.
  for (const Handle<Behaviour>& target : targets) {
    if (Behaviour* behaviour = target.get()) Lifecycle::Guard(behaviour->gameObject(), [&] { send(behaviour); });
  }
}

void RunFixedSteps() {
  Loop& l = loop();
  const double fixedDelta = Time::fixedDeltaTime();
  // The cap applies before the scale, so after a long stall the backlog grows by at most
  // maximumDeltaTime times timeScale. With fixedDelta 0.02, 0.005 left over and a 0.05 frame at
  // scale 1, the sum 0.055 gives two steps and leaves 0.015.
  l.fixedAccumulator += std::min<double>(Time::unscaledDeltaTime(), Time::maximumDeltaTime()) * Time::timeScale();
  // The small tolerance lets a sum that rounding left a hair below fixedDelta still count as a
  // full step.
  while (l.fixedAccumulator + 1e-9 >= fixedDelta) {
    l.fixedAccumulator -= fixedDelta;
    Time::BeginFixedStep();
    Lifecycle::RunPass(Lifecycle::Pass::FixedUpdate);
    Time::EndFixedStep();
  }
}

}  // namespace

// Hook access for the broadcasts (the hooks are protected in Behaviour).
struct ApplicationHooks {
  static void Pause(Behaviour* b, bool paused) { b->OnApplicationPause(paused); }
  static void Focus(Behaviour* b, bool focused) { b->OnApplicationFocus(focused); }
  static void Quit(Behaviour* b) { b->OnApplicationQuit(); }
};

void Player::Step(double dt) {
  Loop& l = loop();
  if (l.inFrame) {
    Log::Error("Player::Step called from inside a frame; ignored");
    return;
  }
  SubscribeToApplication();
  l.inFrame = true;
  Time::BeginFrame(dt);
  GuardEdge([] { Log::DeliverPending(); });
  for (const auto& system : l.systems) {
    if (system) GuardEdge(system);
  }
  CallHooks(l.frameStart);
  GuardEdge([dt] { Input::BeginFrame(static_cast<float>(dt)); });
  CallHooks(l.input);
  GuardEdge([] { SceneManager::UpdateLoads(); });
  Lifecycle::RunPass(Lifecycle::Pass::Start);
  RunFixedSteps();
  Lifecycle::RunPass(Lifecycle::Pass::Update);
  RoutineScheduler::ResumeWaiting();
  Lifecycle::RunPass(Lifecycle::Pass::LateUpdate);
  RoutineScheduler::ResumeEndOfFrame();
  // Destroys and the scene switch wait until the last routines have run, and come before drawing,
  // so onDraw already works with the new scene.
  GuardEdge([] { DestroyQueue::Flush(); });
  GuardEdge([] { SceneManager::ApplyPendingSwitch(); });
  CallHooks(l.draw);
  CallHooks(l.present);
  l.inFrame = false;
}

int Player::Run(const PlayerOptions& options) {
  SubscribeToApplication();
  const bool deterministic = options.fixedDt > 0;
  // A deterministic clock that is already installed is kept, along with its current time.
  if (deterministic && !Time::deterministic()) Time::UseDeterministicClock();
  Clock& clock = Time::clock();
  int frames = 0;
  double last = clock.Now();
  // Quit is checked between frames, so the frame that asks for it still runs to its end.
  while (!Application::isQuitting() && (options.frames <= 0 || frames < options.frames)) {
    if (deterministic) {
      Step(options.fixedDt);
    } else {
      const int fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : kDefaultFrameRate;
      const double frameStart = clock.Now();
      Step(frameStart - last);
      // Taking the frame's start, not its end, makes the next dt cover both work and sleep: at 60
      // fps, 5 ms of work and about 11.7 ms of sleep give about 16.7 ms.
      last = frameStart;
      const double spare = 1.0 / fps - (clock.Now() - frameStart);
      // A frame that overran its share is not followed by a sleep, and the lost time is not made
      // up later.
      if (spare > 0) clock.SleepFor(spare);
    }
    ++frames;
  }
  SendApplicationQuit();
  return frames;
}

const char* FrameSystemName(FrameSystem system) {
  switch (system) {
    case FrameSystem::HostMessages:
      return "host messages";
    case FrameSystem::WindowEvents:
      return "window events";
    case FrameSystem::WebRequests:
      return "web requests";
    case FrameSystem::Microphone:
      return "microphone";
    case FrameSystem::Physics2D:
      return "2D triggers";
  }
  return "?";
}

// A value outside the enumeration makes at() throw std::out_of_range, so kFrameSystemCount must
// grow with FrameSystem.
void Player::SetFrameSystem(FrameSystem system, std::function<void()> step) {
  loop().systems.at(static_cast<std::size_t>(system)) = std::move(step);
}

bool Player::HasFrameSystem(FrameSystem system) {
  return static_cast<bool>(loop().systems.at(static_cast<std::size_t>(system)));
}

Multicast<>& Player::onFrameStart() { return loop().frameStart; }
Multicast<>& Player::onInput() { return loop().input; }
Multicast<>& Player::onDraw() { return loop().draw; }
Multicast<>& Player::onPresent() { return loop().present; }

void Player::SendApplicationPause(bool paused) {
  Broadcast([paused](Behaviour* b) { ApplicationHooks::Pause(b, paused); });
}
void Player::SendApplicationFocus(bool focused) {
  Broadcast([focused](Behaviour* b) { ApplicationHooks::Focus(b, focused); });
}
void Player::SendApplicationQuit() {
  Broadcast([](Behaviour* b) { ApplicationHooks::Quit(b); });
}

void Player::Quit() { Application::Quit(); }

bool Player::inFrame() { return loop().inFrame; }

void Player::Reset() {
  Loop& l = loop();
  if (l.inFrame) {
    Log::Error("Player::Reset called from inside a frame; ignored");
    return;
  }
  // Scenes go first because the hooks run by their teardown may queue destroys or start routines,
  // which the next calls then drop. The frame systems stay in their slots.
  SceneManager::Reset();
  DestroyQueue::Clear();
  RoutineScheduler::Clear();
  Lifecycle::ClearLive();
  Time::Reset();
  Input::Reset();
  l.fixedAccumulator = 0.0;
  l.inFrame = false;
}

}  // namespace kelvo
