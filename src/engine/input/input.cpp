/*
 * Turns raw input events into a state that stays fixed for a frame. The Queue* calls only append
 * to a queue; BeginFrame clears the marks of the previous frame, applies the queue in order
 * through Apply and then eases both axes from the keys now held. The readers look at that result,
 * so an event shows up only after the next BeginFrame. Everything lives in one shared State
 * without a lock.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <variant>

namespace kelvo {
namespace {

struct KeyEvent {
  std::string name;
  bool down;
};
struct MouseMove {
  Vector2 position;
};
struct MouseButton {
  int button;
  bool down;
};
struct Scroll {
  Vector2 delta;
};
struct Text {
  std::string utf8;
};
using Event = std::variant<KeyEvent, MouseMove, MouseButton, Scroll, Touch, Text>;

constexpr int kButtons = 3;
// Axis units per second: from rest, a full deflection takes about a third of a second.
constexpr float kAxisSensitivity = 3.0f;

struct AxisState {
  float value = 0.0f;
};

struct State {
  std::vector<Event> queue;
  // The transparent std::less<> lets contains() take a string_view without building a std::string
  // for each query.
  std::set<std::string, std::less<>> held, down, up;
  std::array<bool, kButtons> buttonHeld{}, buttonDown{}, buttonUp{};
  Vector2 mouse;
  Vector2 scroll;
  std::vector<Touch> touches;
  std::string text;
  AxisState horizontal, vertical;
};

State& state() {
  static State s;
  return s;
}

bool Held(std::string_view name) { return state().held.contains(name); }

float RawAxis(std::string_view name) {
  float value = 0.0f;
  // Each direction counts once however many of its keys are held, and opposite ones cancel: "left"
  // with "a" gives -1, "left" with "d" gives 0.
  if (name == "Horizontal") {
    if (Held("left") || Held("a")) value -= 1.0f;
    if (Held("right") || Held("d")) value += 1.0f;
  } else if (name == "Vertical") {
    if (Held("down") || Held("s")) value -= 1.0f;
    if (Held("up") || Held("w")) value += 1.0f;
  }
  return value;
}

// Moves the value towards the target by at most one step, and the min and max stop it from
// overshooting. With value 0.5, target -1 and deltaTime 0.1, the value first drops to 0, the step
// is 0.3 and the result is -0.3.
void Ease(AxisState& axis, float target, float deltaTime) {
  if (target != 0.0f && axis.value != 0.0f && (target > 0) != (axis.value > 0)) axis.value = 0.0f;
  // A negative deltaTime counts as 0; a negative step would move the value away from the target.
  const float step = kAxisSensitivity * std::max(deltaTime, 0.0f);
  if (axis.value < target) {
    axis.value = std::min(target, axis.value + step);
  } else if (axis.value > target) {
    axis.value = std::max(target, axis.value - step);
  }
}

// Guards every index into the button arrays, both when events are applied and when buttons are
// read.
bool ValidButton(int button) { return button >= 0 && button < kButtons; }

// Touches that ended last frame are gone; the rest stand still until moved.
void AgeTouches(std::vector<Touch>& touches) {
  std::erase_if(touches,
                [](const Touch& t) { return t.phase == Touch::Phase::Ended || t.phase == Touch::Phase::Canceled; });
  for (Touch& t : touches) {
    t.phase = Touch::Phase::Stationary;
    t.deltaPosition = {};
  }
}

void Apply(State& s, const Event& event) {
  if (const auto* key = std::get_if<KeyEvent>(&event)) {
    if (key->down) {
      // insert() reports false for a key already held, so repeated down events do not mark it as
      // newly pressed.
      if (s.held.insert(key->name).second) s.down.insert(key->name);
    } else if (s.held.erase(key->name) > 0) {
      // Reached only if the key was held; a release without a press leaves no mark.
      s.up.insert(key->name);
    }
  } else if (const auto* move = std::get_if<MouseMove>(&event)) {
    s.mouse = move->position;
  } else if (const auto* button = std::get_if<MouseButton>(&event)) {
    if (!ValidButton(button->button)) return;
    auto& held = s.buttonHeld[button->button];
    // Both edges are judged against the old held value, so it is overwritten last. A press and
    // release in one frame set both marks and leave the button not held.
    if (button->down && !held) s.buttonDown[button->button] = true;
    if (!button->down && held) s.buttonUp[button->button] = true;
    held = button->down;
  } else if (const auto* scroll = std::get_if<Scroll>(&event)) {
    // Scroll adds up over the frame's events, whereas the mouse position keeps just the last one.
    s.scroll = s.scroll + scroll->delta;
  } else if (const auto* touch = std::get_if<Touch>(&event)) {
    // Matching on fingerId keeps one entry per finger.
    auto same =
        std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& t) { return t.fingerId == touch->fingerId; });
    if (same == s.touches.end()) {
      s.touches.push_back(*touch);
    } else {
      *same = *touch;
    }
  } else if (const auto* text = std::get_if<Text>(&event)) {
    s.text += text->utf8;
  }
}

}  // namespace

bool Input::GetKey(std::string_view name) { return Held(name); }
bool Input::GetKeyDown(std::string_view name) { return state().down.contains(name); }
bool Input::GetKeyUp(std::string_view name) { return state().up.contains(name); }

float Input::GetAxis(std::string_view name) {
  if (name == "Horizontal") return state().horizontal.value;
  if (name == "Vertical") return state().vertical.value;
  return 0.0f;
}

float Input::GetAxisRaw(std::string_view name) { return RawAxis(name); }

Vector2 Input::mousePosition() { return state().mouse; }
bool Input::GetMouseButton(int button) { return ValidButton(button) && state().buttonHeld[button]; }
bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && state().buttonDown[button]; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && state().buttonUp[button]; }
Vector2 Input::mouseScrollDelta() { return state().scroll; }
// Refers to the live list, which BeginFrame and Reset change; copy it to keep touches across
// frames.
const std::vector<Touch>& Input::touches() { return state().touches; }
const std::string& Input::inputString() { return state().text; }

void Input::QueueKey(std::string_view name, bool down) {
  state().queue.emplace_back(KeyEvent{std::string(name), down});
}
void Input::QueueMouseMove(Vector2 position) { state().queue.emplace_back(MouseMove{position}); }
void Input::QueueMouseButton(int button, bool down) { state().queue.emplace_back(MouseButton{button, down}); }
void Input::QueueScroll(Vector2 delta) { state().queue.emplace_back(Scroll{delta}); }
void Input::QueueTouch(const Touch& touch) { state().queue.emplace_back(touch); }
void Input::QueueText(std::string_view utf8) { state().queue.emplace_back(Text{std::string(utf8)}); }

void Input::BeginFrame(float deltaTime) {
  State& s = state();
  // Only the per-frame values are cleared; held keys, held buttons and the mouse position carry
  // over until an event changes them.
  s.down.clear();
  s.up.clear();
  s.buttonDown.fill(false);
  s.buttonUp.fill(false);
  s.scroll = {};
  s.text.clear();
  // Must run before the new events are applied, or a touch that ends in this frame would be erased
  // before anyone could read it.
  AgeTouches(s.touches);
  std::vector<Event> events;
  // The swap leaves the queue empty, so each event is applied once.
  events.swap(s.queue);
  for (const Event& event : events) Apply(s, event);
  Ease(s.horizontal, RawAxis("Horizontal"), deltaTime);
  Ease(s.vertical, RawAxis("Vertical"), deltaTime);
}

void Input::Reset() { state() = State{}; }

}  // namespace kelvo
