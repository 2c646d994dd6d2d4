#pragma once
// Input as the game reads it: keys by name, the axes "Horizontal" and
// "Vertical", pointers (mouse and touches) and typed text. Main thread only.
//
// A backend (the window, a scripted source in tests) queues raw events with
// the Queue* calls; the frame loop calls Input::BeginFrame() once at the start
// of every frame, which applies the queued events, so a key pressed and
// released between two frames is seen as down and up in the same frame.
// Key names follow the engine's input settings: "a".."z", "0".."9", "space",
// "return", "escape", "backspace", "tab", "left", "right", "up", "down",
// "left shift", "right shift", "left ctrl", "right ctrl", "f1".."f12".

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector2.h"

namespace kelvo {

struct Touch {
  enum class Phase { Began, Moved, Stationary, Ended, Canceled };
  int fingerId = 0;
  Vector2 position;  // pixels, origin bottom-left
  Vector2 deltaPosition;
  Phase phase = Phase::Began;
};

class Input {
 public:
  // Reading (what BeginFrame last applied).
  static bool GetKey(std::string_view name);      // held this frame
  static bool GetKeyDown(std::string_view name);  // went down this frame
  static bool GetKeyUp(std::string_view name);    // was released this frame
  // -1..1: "Horizontal" from left/a and right/d, "Vertical" from down/s and
  // up/w. GetAxis eases towards the target (sensitivity 3 units per second,
  // snapping to 0 when the direction reverses); GetAxisRaw is -1, 0 or 1.
  // An unknown axis name reads 0.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);

  static Vector2 mousePosition();          // pixels, origin bottom-left
  static bool GetMouseButton(int button);  // 0 left, 1 right, 2 middle
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mouseScrollDelta();
  static const std::vector<Touch>& touches();
  static int touchCount() { return static_cast<int>(touches().size()); }
  static const std::string& inputString();  // text typed this frame (UTF-8)

  // Feeding (backends, tests).
  static void QueueKey(std::string_view name, bool down);
  static void QueueMouseMove(Vector2 position);
  static void QueueMouseButton(int button, bool down);
  static void QueueScroll(Vector2 delta);
  static void QueueTouch(const Touch& touch);
  static void QueueText(std::string_view utf8);

  // Frame loop: applies queued events; `deltaTime` drives the axis easing.
  static void BeginFrame(float deltaTime);
  // Forgets every key, button, touch and queued event (tests, a fresh run).
  static void Reset();
};

}  // namespace kelvo
