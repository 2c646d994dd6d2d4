/*
 * Turns mouse, touch and key input into events on the objects under the pointers. Each frame the
 * front camera's Update runs ProcessInput, which feeds every active pointer to ProcessPointer;
 * that raycasts once and derives hover, press, drag, drop and click from the result. An event goes
 * first to the receivers on the object, through Notify, and then to the matching global list. All
 * cameras share one EventState. Listeners can destroy objects or change the selection, so objects
 * are held as handles and looked up again between calls.
 */
#include "toolkit/UICamera.h"

#include <algorithm>
#include <map>

#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/screen.h"
#include "engine/time/time.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIWidget.h"

namespace kelvo::gui {
namespace {

constexpr double kDoubleClickSeconds = 0.25;
constexpr const char* kNotifiedKeys[] = {"return", "escape", "tab",  "backspace", "space",
                                         "up",     "down",   "left", "right"};

// One instance serves all cameras, so a drag or selection carries on when the pointer crosses from
// one camera's view to another's.
struct EventState {
  std::vector<Handle<UICamera>> cameras;
  Handle<Camera> currentCamera;
  UICamera::MouseOrTouch mouse;
  // Keyed by finger id. Map nodes do not move, so currentTouch stays valid while other fingers are
  // added.
  std::map<int, UICamera::MouseOrTouch> touches;
  // Set only while ProcessPointer runs; null between events.
  UICamera::MouseOrTouch* currentTouch = nullptr;
  // Follows the mouse alone; touches do not change it.
  Handle<GameObject> hovered;
  Handle<GameObject> selected;
  int processedFrame = -1;
  bool mouseSeen = false;

  // These lists outlive ResetState, so listeners stay registered.
  Multicast<GameObject*, bool> onHover, onPress, onSelect;
  Multicast<GameObject*> onClick, onDoubleClick, onDragStart, onDragEnd;
  Multicast<GameObject*, float> onScroll;
  Multicast<GameObject*, Vector2> onDrag;
  Multicast<GameObject*, GameObject*> onDragOver, onDragOut, onDrop;
  Multicast<GameObject*, const std::string&> onKey;
  Multicast<GameObject*, bool> onTooltip;
  Handle<GameObject> tooltip;  // the object whose tooltip shows
  double hoverSince = 0;
};

EventState& state() {
  static EventState events;
  return events;
}

// Calls `fn` on every enabled receiver of the object.
template <class Fn>
void Notify(GameObject* target, Fn&& fn) {
  if (target == nullptr) return;
  // Handles are collected before the first call, because a receiver may add or remove components
  // and so upset a walk over the live list.
  const Handle<GameObject> alive = target->handle<GameObject>();
  std::vector<Handle<Component>> receivers;
  for (const auto& component : target->components()) {
    if (dynamic_cast<UIEventReceiver*>(component.get()) != nullptr) receivers.push_back(component->handle<Component>());
  }
  for (const Handle<Component>& receiver : receivers) {
    if (!alive.alive() || !receiver.alive()) return;
    auto* behaviour = dynamic_cast<Behaviour*>(receiver.get());
    // Checked just before each call, so a receiver that an earlier one switched off is passed
    // over.
    if (behaviour != nullptr && !behaviour->isActiveAndEnabled()) continue;
    fn(*dynamic_cast<UIEventReceiver*>(receiver.get()));
  }
}

// Depth of the thing hit: the widget on the object, else its highest child widget.
int WidgetDepth(const GameObject& object) {
  if (const UIWidget* own = object.GetComponent<UIWidget>()) return own->depth();
  int best = 0;
  // Lets negative depths count: children at -5 and -3 give -3, where a plain maximum from 0 would
  // give 0.
  bool any = false;
  for (const UIWidget* child : object.GetComponentsInChildren<UIWidget>()) {
    best = any ? std::max(best, child->depth()) : child->depth();
    any = true;
  }
  return best;
}

// Climbs from the object to the root; the point has to be visible in every enabled panel on the
// way, so nested clip areas combine.
bool InsideClipping(const Transform* transform, const Vector3& world) {
  for (const Transform* t = transform; t != nullptr; t = t->parent()) {
    for (const UIPanel* panel : t->gameObject()->GetComponents<UIPanel>()) {
      if (panel->isActiveAndEnabled() && !panel->IsVisible(world)) return false;
    }
  }
  return true;
}

void HideTooltip() {
  EventState& s = state();
  GameObject* shown = s.tooltip.get();
  // Cleared before anyone is told, so a listener that leads back here finds nothing more to hide.
  s.tooltip = Handle<GameObject>();
  if (shown == nullptr) return;
  const Handle<GameObject> hidden = shown->handle<GameObject>();
  Notify(shown, [](UIEventReceiver& r) { r.OnTooltip(false); });
  if ((shown = hidden.get())) s.onTooltip(shown, false);
}

// Listeners may destroy either object: both are read again after each call.
void SetHovered(GameObject* object) {
  EventState& s = state();
  const Handle<GameObject> left = s.hovered;
  if (left.get() == object) return;
  const Handle<GameObject> entered = object != nullptr ? object->handle<GameObject>() : Handle<GameObject>();
  HideTooltip();
  // Restarts the tooltip delay for the new object.
  s.hoverSince = Time::realtimeSinceStartup();
  if (GameObject* old = left.get()) {
    Notify(old, [](UIEventReceiver& r) { r.OnHover(false); });
    if ((old = left.get())) s.onHover(old, false);
  }
  // Stored between the two notifications: while the old object hears that the hover ended,
  // hoveredObject() still names it.
  s.hovered = entered;
  if (GameObject* now = entered.get()) {
    Notify(now, [](UIEventReceiver& r) { r.OnHover(true); });
    if ((now = entered.get())) s.onHover(now, true);
  }
}

struct PointerInput {
  Vector2 position;
  bool down = false;
  bool held = false;
  bool up = false;
  bool canceled = false;
};

void ProcessPointer(UICamera::MouseOrTouch& p, const PointerInput& in, float dragThreshold, float clickThreshold,
                    bool first) {
  EventState& s = state();
  s.currentTouch = &p;
  // The first sample has no earlier position; using its own makes the delta zero instead of a jump
  // from the origin.
  p.lastPos = first ? in.position : p.pos;
  p.pos = in.position;
  p.delta = p.pos - p.lastPos;
  Camera* camera = nullptr;
  GameObject* hit = UICamera::Raycast(p.pos, &camera);
  s.currentCamera = camera != nullptr ? camera->handle<Camera>() : Handle<Camera>();

  // Hover is frozen while a button is down or changing; the release below brings it up to date.
  if (!p.touch && !in.down && !in.held && !in.up) SetHovered(hit);

  // Listeners may destroy any object they hear of (the pressed one, the
  // dragged one, the one under the pointer): every step below reads the
  // objects again from their handles and skips those that are gone.
  const Handle<GameObject> under = hit != nullptr ? hit->handle<GameObject>() : Handle<GameObject>();
  if (in.down) {
    HideTooltip();
    p.pressed = under;
    p.dragged = Handle<GameObject>();
    p.dragStarted = false;
    p.totalDelta = Vector2();
    if (GameObject* target = under.get()) Notify(target, [](UIEventReceiver& r) { r.OnPress(true); });
    s.onPress(under.get(), true);  // also a press on nothing: screen-wide gestures hear every press
    // The press also moves the selection, and a press on nothing clears it.
    UICamera::setSelectedObject(under.get());
  } else if (in.held && (p.delta.x != 0.0f || p.delta.y != 0.0f)) {
    // Sums vectors, so this is the net distance from the press and not the path length. With a
    // threshold of 10, two steps of (6, 0) sum to 12 and start the drag, while (6, 0) followed by
    // (-6, 0) sums to 0.
    p.totalDelta += p.delta;
    if (GameObject* pressed = p.pressed.get();
        !p.dragStarted && pressed != nullptr && p.totalDelta.magnitude() > dragThreshold) {
      p.dragStarted = true;
      p.dragged = p.pressed;
      Notify(pressed, [](UIEventReceiver& r) { r.OnDragStart(); });
      if ((pressed = p.pressed.get())) s.onDragStart(pressed);
    }
    // A drag that started just above gets its first OnDrag in the same sample, with this step's
    // delta and not the sum.
    const Handle<GameObject> dragging = p.dragStarted ? p.dragged : Handle<GameObject>();
    if (GameObject* dragged = dragging.get()) {
      const Vector2 delta = p.delta;
      Notify(dragged, [delta](UIEventReceiver& r) { r.OnDrag(delta); });
      if ((dragged = dragging.get())) s.onDrag(dragged, delta);
      // The object under the pointer at the previous sample. Comparing with it raises out and over
      // only on a change, with out sent first.
      const Handle<GameObject> before = p.current;
      if (under != before) {
        if (GameObject* left = before.get(); left != nullptr && (dragged = dragging.get())) {
          Notify(left, [dragged](UIEventReceiver& r) { r.OnDragOut(dragged); });
          if ((left = before.get()) && (dragged = dragging.get())) s.onDragOut(left, dragged);
        }
        if (GameObject* entered = under.get(); entered != nullptr && (dragged = dragging.get())) {
          Notify(entered, [dragged](UIEventReceiver& r) { r.OnDragOver(dragged); });
          if ((entered = under.get()) && (dragged = dragging.get())) s.onDragOver(entered, dragged);
        }
      }
    }
  }

  // Separate from the chain above, so a press and a release in the same sample are both delivered.
  // The order is press end, drag end, drop, click, double click and last the hover.
  if (in.up) {
    const Handle<GameObject> released = p.pressed;
    if (GameObject* pressed = released.get()) Notify(pressed, [](UIEventReceiver& r) { r.OnPress(false); });
    s.onPress(released.get(), false);
    const Handle<GameObject> dragging = p.dragStarted ? p.dragged : Handle<GameObject>();
    if (GameObject* dragged = dragging.get()) {
      Notify(dragged, [](UIEventReceiver& r) { r.OnDragEnd(); });
      if ((dragged = dragging.get())) s.onDragEnd(dragged);
      GameObject* target = under.get();
      // A canceled pointer still ends its drag but drops nothing.
      if (target != nullptr && !in.canceled && (dragged = dragging.get())) {
        Notify(target, [dragged](UIEventReceiver& r) { r.OnDrop(dragged); });
        if ((target = under.get()) && (dragged = dragging.get())) s.onDrop(target, dragged);
      }
    }
    // A click needs the press and the release on the same living object and a net movement below
    // the threshold.
    if (!in.canceled && released.alive() && under == released && p.totalDelta.magnitude() < clickThreshold) {
      // Taken before the listeners run, so slow ones do not stretch the time between clicks.
      const double now = Time::realtimeSinceStartup();
      Notify(released.get(), [](UIEventReceiver& r) { r.OnClick(); });
      if (GameObject* clicked = released.get()) s.onClick(clicked);
      // Clicks at 1.00 and 1.20 s are 0.20 apart and make a double click. That clears lastClick,
      // so one at 1.35 is a first click again and does not pair with 1.20.
      if (released.alive() && p.lastClick == released && now - p.lastClickTime < kDoubleClickSeconds) {
        Notify(released.get(), [](UIEventReceiver& r) { r.OnDoubleClick(); });
        if (GameObject* clicked = released.get()) s.onDoubleClick(clicked);
        p.lastClick = Handle<GameObject>();  // a third click starts over
      } else {
        p.lastClick = released;
        p.lastClickTime = now;
      }
    }
    // Cleared only now, so the listeners above could still read which object was pressed.
    p.pressed = Handle<GameObject>();
    p.dragged = Handle<GameObject>();
    p.dragStarted = false;
    if (!p.touch) SetHovered(under.get());
  }
  // Read once more, since a listener may have destroyed the object.
  hit = under.get();
  p.current = hit != nullptr ? hit->handle<GameObject>() : Handle<GameObject>();
  s.currentTouch = nullptr;
}

}  // namespace

bool UICamera::ignoreAllEvents = false;

Camera* UICamera::currentCamera() { return state().currentCamera.get(); }
UICamera::MouseOrTouch* UICamera::currentTouch() { return state().currentTouch; }
GameObject* UICamera::hoveredObject() { return state().hovered.get(); }

bool UICamera::IsPressed(const GameObject* object) {
  if (object == nullptr) return false;
  // Climbs from the pressed object to the root, so a parent counts as pressed while one of its
  // descendants is held.
  const auto below = [object](const MouseOrTouch& pointer) {
    for (const GameObject* at = pointer.pressed.get(); at != nullptr;) {
      if (at == object) return true;
      const Transform* parent = at->transform()->parent();
      at = parent != nullptr ? parent->gameObject() : nullptr;
    }
    return false;
  };
  const EventState& s = state();
  if (below(s.mouse)) return true;
  for (const auto& [id, touch] : s.touches) {
    if (below(touch)) return true;
  }
  return false;
}
GameObject* UICamera::selectedObject() { return state().selected.get(); }

bool UICamera::isDragging() {
  if (state().mouse.dragStarted) return true;
  for (const auto& [id, touch] : state().touches) {
    if (touch.dragStarted) return true;
  }
  return false;
}

void UICamera::setSelectedObject(GameObject* object) {
  EventState& s = state();
  GameObject* old = s.selected.get();
  if (old == object) return;
  // Changed before the listeners run, so they already see the new selection.
  s.selected = object != nullptr ? object->handle<GameObject>() : Handle<GameObject>();
  if (old != nullptr) {
    const Handle<GameObject> deselected = old->handle<GameObject>();
    Notify(old, [](UIEventReceiver& r) { r.OnSelect(false); });
    if ((old = deselected.get())) s.onSelect(old, false);
  }
  // The listeners above may have destroyed the object or selected another.
  if (object != nullptr && s.selected.get() == object) {
    Notify(object, [](UIEventReceiver& r) { r.OnSelect(true); });
    if (s.selected.get() == object) s.onSelect(object, true);
  }
}

// Greatest depth first. The stable sort keeps cameras of equal depth in the order they were
// enabled.
std::vector<UICamera*> UICamera::list() {
  std::vector<UICamera*> out;
  for (const auto& camera : state().cameras) {
    if (camera.alive() && camera->isActiveAndEnabled() && camera->cachedCamera() != nullptr &&
        camera->cachedCamera()->isActiveAndEnabled()) {
      out.push_back(camera.get());
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](UICamera* a, UICamera* b) { return a->cachedCamera()->depth() > b->cachedCamera()->depth(); });
  return out;
}

GameObject* UICamera::Raycast(Vector2 screen, Camera** cameraOut) {
  if (cameraOut != nullptr) *cameraOut = nullptr;
  for (UICamera* eventCamera : list()) {
    Camera* camera = eventCamera->cachedCamera();
    const Vector3 viewport = camera->WorldToViewportPoint(camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0)));
    // Outside this camera's view, so the next camera gets its chance.
    if (viewport.x < 0 || viewport.x > 1 || viewport.y < 0 || viewport.y > 1) continue;
    const Vector3 world = camera->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0));
    // A layer has to be both drawn by the camera and accepted by its event mask.
    const std::uint32_t mask = camera->cullingMask() & eventCamera->eventReceiverMask;
    // Brings automatic colliders up to their widgets' present size before the overlap test, so
    // that hits match the current layout.
    for (BoxCollider* collider : BoxCollider::all()) {
      if (UIWidget* widget = collider->GetComponent<UIWidget>(); widget != nullptr && widget->autoResizeBoxCollider) {
        widget->ResizeCollider();
      }
    }
    GameObject* best = nullptr;
    int bestPanel = 0, bestWidget = 0;
    for (BoxCollider* collider : Physics2D::OverlapPoint(world, mask)) {
      GameObject* object = collider->gameObject();
      // Fully faded widgets take no hits, and a widget with its own hitTest can turn down points
      // inside its collider.
      if (const UIWidget* widget = object->GetComponent<UIWidget>();
          widget != nullptr && (widget->finalAlpha() <= 0.001f || (widget->hitTest && !widget->hitTest(world)))) {
        continue;
      }
      if (!InsideClipping(object->transform(), world)) continue;
      const UIPanel* panel = UIPanel::Find(object->transform());
      const int panelDepth = panel != nullptr ? panel->depth() : 0;
      const int widgetDepth = WidgetDepth(*object);
      // Panel depth decides first and widget depth only breaks ties: panel 2 with widget 0 beats
      // panel 1 with widget 50. On a full tie the first one found stays.
      if (best == nullptr || panelDepth > bestPanel || (panelDepth == bestPanel && widgetDepth > bestWidget)) {
        best = object;
        bestPanel = panelDepth;
        bestWidget = widgetDepth;
      }
    }
    // The first camera with a hit ends the search; cameras behind it are tried only where those in
    // front hit nothing.
    if (best != nullptr) {
      if (cameraOut != nullptr) *cameraOut = camera;
      return best;
    }
  }
  return nullptr;
}

void UICamera::ProcessInput() {
  EventState& s = state();
  // Allows one pass per frame, however often this is called.
  if (s.processedFrame == Time::frameCount()) return;
  // Marked before the early returns, so clearing ignoreAllEvents later in a frame takes effect in
  // the next one.
  s.processedFrame = Time::frameCount();
  if (ignoreAllEvents) return;
  const std::vector<UICamera*> cameras = list();
  if (cameras.empty()) return;
  // The front camera's switches and thresholds apply to all pointers, even when a camera behind it
  // receives the hit.
  const UICamera& settings = *cameras.front();

  if (settings.useMouse) {
    PointerInput in;
    in.position = Input::mousePosition();
    in.down = Input::GetMouseButtonDown(0);
    in.up = Input::GetMouseButtonUp(0);
    in.held = Input::GetMouseButton(0) && !in.down;
    // A still mouse with no button activity skips the raycast and keeps its hover.
    const bool moved = !s.mouseSeen || !(in.position == s.mouse.pos);
    if (moved || in.down || in.up || in.held) {
      ProcessPointer(s.mouse, in, settings.mouseDragThreshold, settings.mouseClickThreshold, !s.mouseSeen);
      s.mouseSeen = true;
    }
    GameObject* hovered = hoveredObject();
    // No tooltip starts during a press or without a hovered object. Otherwise, with a delay of 1
    // and a hover since 10.0, it shows in the first pass at or after 11.0; the live handle then
    // keeps it from being raised again each frame.
    if (hovered == nullptr || s.mouse.pressed.alive()) {
      if (s.tooltip.get() != hovered || hovered == nullptr) HideTooltip();
    } else if (!s.tooltip.alive() && Time::realtimeSinceStartup() - s.hoverSince >= settings.tooltipDelay) {
      s.tooltip = hovered->handle<GameObject>();
      Notify(hovered, [](UIEventReceiver& r) { r.OnTooltip(true); });
      s.onTooltip(hovered, true);
    }
    const Vector2 scroll = Input::mouseScrollDelta();
    if (scroll.y != 0.0f) {
      // Scrolling prefers the hovered object and raycasts only when there is none.
      if (GameObject* target = hoveredObject() != nullptr ? hoveredObject() : Raycast(in.position)) {
        Notify(target, [y = scroll.y](UIEventReceiver& r) { r.OnScroll(y); });
        s.onScroll(target, scroll.y);
      }
    }
  }

  if (settings.useTouch) {
    for (const Touch& touch : Input::touches()) {
      // fresh is true when this finger id has no entry yet, which makes ProcessPointer start with
      // a zero delta.
      auto [it, fresh] = s.touches.try_emplace(touch.fingerId);
      UICamera::MouseOrTouch& p = it->second;
      p.id = touch.fingerId;
      p.touch = true;
      PointerInput in;
      in.position = touch.position;
      in.down = touch.phase == Touch::Phase::Began;
      in.up = touch.phase == Touch::Phase::Ended || touch.phase == Touch::Phase::Canceled;
      in.canceled = touch.phase == Touch::Phase::Canceled;
      in.held = !in.down && !in.up;
      ProcessPointer(p, in, settings.touchDragThreshold, settings.touchClickThreshold, fresh);
      // Removed when the finger lifts or is canceled, so a reused id begins with clean state.
      if (in.up) s.touches.erase(it);
    }
  }

  if (settings.useKeyboard) {
    // Keys go to the selected object; without one nobody is told.
    if (GameObject* target = selectedObject()) {
      for (const char* key : kNotifiedKeys) {
        if (!Input::GetKeyDown(key)) continue;
        const std::string name = key;
        Notify(target, [&name](UIEventReceiver& r) { r.OnKey(name); });
        s.onKey(target, name);
      }
    }
  }
}

// Drops the state silently: no hover end, release or deselect event is sent. Registered cameras
// stay.
void UICamera::ResetState() {
  EventState& s = state();
  s.mouse = MouseOrTouch{};
  s.touches.clear();
  s.hovered = Handle<GameObject>();
  s.selected = Handle<GameObject>();
  s.currentCamera = Handle<Camera>();
  s.currentTouch = nullptr;
  s.processedFrame = -1;
  s.mouseSeen = false;
  s.tooltip = Handle<GameObject>();
  ignoreAllEvents = false;
}

void UICamera::OnEnable() { state().cameras.push_back(handle<UICamera>()); }

void UICamera::OnDisable() {
  auto& cameras = state().cameras;
  // Also sweeps out handles of cameras that no longer exist.
  cameras.erase(std::remove_if(cameras.begin(), cameras.end(),
                               [this](const Handle<UICamera>& h) { return !h.alive() || h.get() == this; }),
                cameras.end());
}

void UICamera::Update() {
  const std::vector<UICamera*> cameras = list();
  // Each enabled camera gets here, but only the front one processes input.
  if (!cameras.empty() && cameras.front() == this) ProcessInput();
}

void UICamera::ReadFields(const Fields& fields) {
  fields.Read("eventReceiverMask", eventReceiverMask);
  fields.Read("useMouse", useMouse);
  fields.Read("useTouch", useTouch);
  fields.Read("useKeyboard", useKeyboard);
  fields.Read("mouseDragThreshold", mouseDragThreshold);
  fields.Read("mouseClickThreshold", mouseClickThreshold);
  fields.Read("touchDragThreshold", touchDragThreshold);
  fields.Read("touchClickThreshold", touchClickThreshold);
  fields.Read("tooltipDelay", tooltipDelay);
}

Multicast<int, int>& UICamera::onScreenResize() {
  static Multicast<int, int> list;
  // The static initializer hooks into Screen::resized once, on the first call, and passes later
  // resizes on to this list.
  static const bool hooked = [] {
    Screen::resized().Add([](int width, int height) { list(width, height); });
    return true;
  }();
  (void)hooked;
  return list;
}

// Defines the accessor for one event list. The name has to match an EventState field and the types
// have to match its Multicast; they are variadic because they contain commas.
#define KELVO_UI_EVENT_LIST(name, ...) \
  Multicast<__VA_ARGS__>& UICamera::name() { return state().name; }
KELVO_UI_EVENT_LIST(onHover, GameObject*, bool)
KELVO_UI_EVENT_LIST(onPress, GameObject*, bool)
KELVO_UI_EVENT_LIST(onClick, GameObject*)
KELVO_UI_EVENT_LIST(onDoubleClick, GameObject*)
KELVO_UI_EVENT_LIST(onSelect, GameObject*, bool)
KELVO_UI_EVENT_LIST(onScroll, GameObject*, float)
KELVO_UI_EVENT_LIST(onDragStart, GameObject*)
KELVO_UI_EVENT_LIST(onDrag, GameObject*, Vector2)
KELVO_UI_EVENT_LIST(onDragOver, GameObject*, GameObject*)
KELVO_UI_EVENT_LIST(onDragOut, GameObject*, GameObject*)
KELVO_UI_EVENT_LIST(onDragEnd, GameObject*)
KELVO_UI_EVENT_LIST(onDrop, GameObject*, GameObject*)
KELVO_UI_EVENT_LIST(onKey, GameObject*, const std::string&)
KELVO_UI_EVENT_LIST(onTooltip, GameObject*, bool)
#undef KELVO_UI_EVENT_LIST

}  // namespace kelvo::gui
