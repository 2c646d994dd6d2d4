#pragma once
// UICamera: turns pointer, scroll and key input into notifications for the
// objects under the pointer. Put it on a camera's object; the first enabled
// UICamera handles the input of all of them once per frame (in its Update).
//
// Hit test: cameras with higher depth first; on a camera, the BoxColliders
// under the point on layers its culling mask and eventReceiverMask share,
// outside no clipping panel's region and not on an invisible widget (nor
// where a widget's hitTest refuses the point); the hit
// is the one with the highest panel depth, then the highest widget depth.
//
// Notifications go to every enabled UIEventReceiver on the target object
// and to the class-wide lists below:
//   hover (in/out), press (down/up), click, double-click (a second click on
//   the same object within 0.25 s of real time), select (the pressed object
//   becomes selected), scroll, drag start / drag / drag over / drag out /
//   drag end, drop (on the object under the pointer when a drag ends), key
//   (keys that went down, to the selected object), tooltip (shown once the
//   mouse has rested on an object for tooltipDelay seconds of real time,
//   hidden when it moves off, presses or the object goes).
// The class-wide press list hears presses on nothing too (a null object).
// onScreenResize() repeats the screen's size changes for UI code.
// A press turns into a drag once the pointer moved more than the drag
// threshold from where it went down (mouse 4 px, touch 40 px); a release
// is a click only on the pressed object and only if the pointer moved less
// than the click threshold (mouse 10 px, touch 40 px) in all. With
// ignoreAllEvents set nothing is raycast or sent. Main thread.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/delegate/multicast.h"
#include "engine/math/vector2.h"
#include "engine/render/camera.h"

namespace kelvo::gui {

// Implemented by components that react to pointer and key notifications.
class UIEventReceiver {
 public:
  virtual ~UIEventReceiver() = default;
  virtual void OnHover(bool isOver) {}
  virtual void OnPress(bool isPressed) {}
  virtual void OnClick() {}
  virtual void OnDoubleClick() {}
  virtual void OnSelect(bool selected) {}
  virtual void OnScroll(float delta) {}
  virtual void OnDragStart() {}
  virtual void OnDrag(Vector2 delta) {}
  virtual void OnDragOver(GameObject* dragged) {}
  virtual void OnDragOut(GameObject* dragged) {}
  virtual void OnDragEnd() {}
  virtual void OnDrop(GameObject* dragged) {}
  virtual void OnKey(const std::string& key) {}
  virtual void OnTooltip(bool show) {}
};

class UICamera : public Cloneable<UICamera> {
 public:
  // One pointer: the mouse or a finger.
  struct MouseOrTouch {
    int id = -1;  // -1 the mouse, else the finger id
    Vector2 pos;  // screen pixels, bottom-left origin
    Vector2 lastPos;
    Vector2 delta;               // this frame
    Vector2 totalDelta;          // since the press
    Handle<GameObject> current;  // under the pointer
    Handle<GameObject> pressed;
    Handle<GameObject> dragged;
    Handle<GameObject> lastClick;
    double lastClickTime = -1e9;
    bool dragStarted = false;
    bool touch = false;
  };

  UICamera() = default;
  UICamera(const UICamera&) = default;

  std::uint32_t eventReceiverMask = 0xFFFFFFFFu;
  bool useMouse = true;
  bool useTouch = true;
  bool useKeyboard = true;
  float mouseDragThreshold = 4.0f;
  float mouseClickThreshold = 10.0f;
  float touchDragThreshold = 40.0f;
  float touchClickThreshold = 40.0f;
  float tooltipDelay = 1.0f;

  Camera* cachedCamera() const { return GetComponent<Camera>(); }

  // Class-wide state.
  static bool ignoreAllEvents;
  static Camera* currentCamera();       // the camera of the last hit
  static MouseOrTouch* currentTouch();  // the pointer being handled, or null
  static GameObject* hoveredObject();
  static GameObject* selectedObject();
  // Moves the selection (OnSelect(false) to the old, OnSelect(true) to the new).
  static void setSelectedObject(GameObject* object);
  static bool isDragging();
  // Whether a pointer is held down on the object or on something below it.
  static bool IsPressed(const GameObject* object);
  // What is under a screen point, or null; `camera` receives its camera.
  static GameObject* Raycast(Vector2 screen, Camera** camera = nullptr);
  // Enabled UICameras, highest camera depth first.
  static std::vector<UICamera*> list();

  // Every notification, for whoever listens to all (script event hubs).
  static Multicast<GameObject*, bool>& onHover();
  static Multicast<GameObject*, bool>& onPress();
  static Multicast<GameObject*>& onClick();
  static Multicast<GameObject*>& onDoubleClick();
  static Multicast<GameObject*, bool>& onSelect();
  static Multicast<GameObject*, float>& onScroll();
  static Multicast<GameObject*>& onDragStart();
  static Multicast<GameObject*, Vector2>& onDrag();
  static Multicast<GameObject*, GameObject*>& onDragOver();
  static Multicast<GameObject*, GameObject*>& onDragOut();
  static Multicast<GameObject*>& onDragEnd();
  static Multicast<GameObject*, GameObject*>& onDrop();
  static Multicast<GameObject*, const std::string&>& onKey();
  static Multicast<GameObject*, bool>& onTooltip();
  // The screen's new size (width, height in pixels) after every change.
  static Multicast<int, int>& onScreenResize();

  // Handles this frame's input (the first UICamera's Update calls it).
  static void ProcessInput();
  // Forgets pointers, hover and selection (a fresh run).
  static void ResetState();

  void ReadFields(const Fields& fields) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
};

}  // namespace kelvo::gui
