#pragma once
// The frame loop.
//
// Player::Step(dt) runs one frame:
//   Log::DeliverPending, the frame systems by name (host messages, window
//   events, web requests, microphone, 2D triggers), onFrameStart, onInput,
//   background scene loads,
//   Start of new behaviours, fixed steps of Time::fixedDeltaTime (scaled time
//   accumulated), Update, routines (next frame, seconds, until, async),
//   LateUpdate, end-of-frame routines, deferred destroys and scene switches,
//   onDraw, onPresent.
// Every hook call and routine resume catches exceptions, logs them
// (LogType::Exception, the exception's message) and the frame goes on.

#include <functional>

#include "engine/delegate/multicast.h"

namespace kelvo {

struct PlayerOptions {
  // Deterministic headless mode when fixedDt > 0: exactly `frames` steps of
  // fixedDt (until quit when frames <= 0), no sleeping, the deterministic
  // clock. Otherwise real time: dt from the clock, sleeping to keep
  // Time::targetFrameRate (60 when unset), `frames` limits the run when > 0.
  int frames = 0;
  double fixedDt = 0.0;
};

// The systems the frame calls by name at its start, in this order (the
// order of the enumeration). Nothing subscribes itself: whoever sets the
// app up fills the slots once (app/FrameSystems.cpp for the player, the
// engine test fixture for the engine's own); an empty slot is skipped.
enum class FrameSystem { HostMessages, WindowEvents, WebRequests, Microphone, Physics2D };
inline constexpr int kFrameSystemCount = 5;
const char* FrameSystemName(FrameSystem system);

class Player {
 public:
  // Puts `step` in the system's slot (an empty function clears it).
  static void SetFrameSystem(FrameSystem system, std::function<void()> step);
  static bool HasFrameSystem(FrameSystem system);
  static void Step(double dt);
  // Runs until Application::isQuitting() (or the frame limit), then
  // broadcasts OnApplicationQuit. Returns the number of frames run.
  static int Run(const PlayerOptions& options);

  // Hooks for pumps and backends; called every frame in Step's order.
  static Multicast<>& onFrameStart();
  static Multicast<>& onInput();
  static Multicast<>& onDraw();
  static Multicast<>& onPresent();

  // Broadcasts to every behaviour of the loaded scenes. The player also
  // forwards Application::pauseChanged / focusChanged here.
  static void SendApplicationPause(bool paused);
  static void SendApplicationFocus(bool focused);
  static void SendApplicationQuit();
  // Asks Run to stop (Application::Quit).
  static void Quit();

  static bool inFrame();
  // Destroys every scene and object (hooks run), clears routines and pending
  // destroys, resets Time (keeps the installed clock). Hook listeners
  // (onFrameStart, ...) are kept.
  static void Reset();
};

}  // namespace kelvo
