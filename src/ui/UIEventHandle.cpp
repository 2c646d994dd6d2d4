/*
 * Connects named widget events to the script host's hooks. AddEvtArg picks a handle on the object,
 * records it in a shared map under its id and calls Hook, which looks the event name up in a
 * shared table of hookers. The hooker subscribes a closure to the source and returns the function
 * that undoes it, kept in detach_. When the source fires, the closure resolves the handle, an
 * adapter shapes the arguments, and a Send method passes them on if the handle is live. DelEvtArg
 * drops the map entry first, then unhooks.
 */
#include "ui/UIEventHandle.h"

#include <map>
#include <utility>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/game_object.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/UIInput.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIProgressBar.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UISlider.h"
#include "toolkit/UITable.h"
#include "toolkit/UIToggle.h"
#include "toolkit/UITweener.h"
#include "ui/FrameAnimPlayer.h"
#include "ui/MotionWidgets.h"
#include "ui/TweenUtil.h"
#include "ui/UITools.h"

namespace {

using kelvo::GameObject;
using kelvo::Handle;
using kelvo::Vector2;
namespace gui = kelvo::gui;
using SceneObject = VantorDelegates::SceneObject;
using Self = Handle<UIEventHandle>;

SceneObject Weak(GameObject* object) { return object != nullptr ? object->handle<GameObject>() : SceneObject(); }

// Adds `fn` to the list `member` of the source component and returns how to
// take it off again while the source lives.
template <class Source, class List, class Fn>
std::function<void()> Attach(Source* source, List Source::*member, Fn fn) {
  const auto token = (source->*member).Add(std::move(fn));
  Handle<Source> weak = source->template handle<Source>();
  return [weak, member, token] {
    if (Source* alive = weak.get()) (alive->*member).Remove(token);
  };
}

// The closure keeps a plain reference, so the list must outlive the handles hooked to it; a
// component's own list belongs in Attach.
template <class List, class Fn>
std::function<void()> AttachClassWide(List& list, Fn fn) {
  const auto token = list.Add(std::move(fn));
  return [&list, token] { list.Remove(token); };
}

using Hooker = UIEventHandle::Hooker;

// The event listener's notifications (the listener is added when missing).
template <class List, class Fn>
Hooker Listener(List gui::UIEventListener::*member, Fn send) {
  return [member, send](UIEventHandle&, GameObject& go, Self self) {
    // The generic closure takes whatever the chosen list passes, so send must accept the handle
    // followed by those same arguments. It holds a weak handle because the listener may outlive
    // the registration.
    return Attach(gui::UIEventListener::Get(&go), member, [self, send](auto... args) {
      if (const UIEventHandle* handle = self.get()) send(*handle, args...);
    });
  };
}

// The tween-event component's actions (the component is added when missing,
// as the tween reports to whatever object it was started on).
Hooker TweenEvent(kelvo::Multicast<GameObject*> iTweenEvent::*member) {
  return [member](UIEventHandle&, GameObject& go, Self self) {
    auto* events = go.GetComponent<iTweenEvent>();
    if (events == nullptr) events = go.AddComponent<iTweenEvent>();
    return Attach(events, member, [self](GameObject* tweened) {
      if (const UIEventHandle* handle = self.get()) handle->SendObject(tweened);
    });
  };
}

// Built on the first call, so AddSource does not depend on the order of static setup. The
// reference is mutable because AddSource inserts into the table.
std::map<std::string, Hooker>& Hookers() {
  using L = gui::UIEventListener;
  const auto object = [](const UIEventHandle& h, GameObject* o) { h.SendObject(o); };
  // The flag travels in a std::any as a bool; other entries store a float, an int or a handle, so
  // the receiver has to unpack the type its event sends.
  const auto objectFlag = [](const UIEventHandle& h, GameObject* o, bool flag) { h.SendObjectValue(o, flag); };
  const auto own = [](const UIEventHandle& h, auto&&...) { h.SendObject(h.gameObject()); };
  const auto direction = [](const UIEventHandle& h, int edge) { h.SendValue(edge); };
  static std::map<std::string, Hooker> hookers = {
      {"onClick", Listener(&L::onClick, object)},
      {"onDoubleClick", Listener(&L::onDoubleClick, object)},
      {"onHover", Listener(&L::onHover, objectFlag)},
      {"onPress", Listener(&L::onPress, objectFlag)},
      {"onSelect", Listener(&L::onSelect, objectFlag)},
      {"onTooltip", Listener(&L::onTooltip, objectFlag)},
      {"onScroll", Listener(&L::onScroll, [](const UIEventHandle& h, GameObject* o, float amount) {
         h.SendObjectValue(o, amount);
       })},
      // Where the drag began to count: the pointer's screen position.
      {"onDragStart", Listener(&L::onDragStart, [](const UIEventHandle& h, GameObject* o) {
         // The notification carries no position, so it is read from the touch being handled right
         // now; without one, a default Vector2 is sent.
         const gui::UICamera::MouseOrTouch* touch = gui::UICamera::currentTouch();
         const Vector2 at = touch != nullptr ? touch->pos : Vector2();
         h.SendVector(o, at.x, at.y);
       })},
      {"onDrag", Listener(&L::onDrag, [](const UIEventHandle& h, GameObject* o, Vector2 delta) {
         h.SendVector(o, delta.x, delta.y);
       })},
      {"onDragOver", Listener(&L::onDragOver, [](const UIEventHandle& h, GameObject* o, GameObject*) { h.SendObject(o); })},
      {"onDragOut", Listener(&L::onDragOut, [](const UIEventHandle& h, GameObject* o, GameObject*) { h.SendObject(o); })},
      {"onDragEnd", Listener(&L::onDragEnd, object)},
      {"onDrop", Listener(&L::onDrop, [](const UIEventHandle& h, GameObject* o, GameObject* dropped) {
         h.SendObjectValue(o, Weak(dropped));
       })},
      {"onKey", Listener(&L::onKey, [](const UIEventHandle& h, GameObject* o, const std::string& key) {
         h.SendObjectValue(o, UIEventHandle::KeyCodeOf(key));
       })},
      {"onSubmit", UIEventHandle::Component(&gui::UIInput::onSubmit, own)},
      {"onInputChange", UIEventHandle::Component(&gui::UIInput::onChange, own)},
      {"toggleOnChange", UIEventHandle::Component(&gui::UIToggle::onChange, own)},
      {"onProgressBarChange", UIEventHandle::Component(&gui::UIProgressBar::onChange, own)},
      // Only a slider can be dragged: its drag end is the bar's.
      {"onProgressBarDragFinish", UIEventHandle::Component(&gui::UISlider::onDragFinished, own)},
      {"onFinished", UIEventHandle::Component(&gui::UITweener::onFinished, own)},
      {"onCenter", UIEventHandle::Component(&gui::UICenterOnChild::onCenter, object)},
      {"CenterOnChildOnFinish", UIEventHandle::Component(&gui::UICenterOnChild::onFinished, own)},
      {"SpringPanelOnFinish", UIEventHandle::Component(&gui::SpringPanel::onFinished, own)},
      {"OnTableReposition", UIEventHandle::Component(&gui::UITable::onReposition, own)},
      {"ScrollViewOnDragStarted", UIEventHandle::Component(&gui::UIScrollView::onDragStarted, own)},
      {"ScrollViewOnDragFinish", UIEventHandle::Component(&gui::UIScrollView::onDragFinished, own)},
      {"ScrollViewOnStoppedMoving", UIEventHandle::Component(&gui::UIScrollView::onStoppedMoving, own)},
      {"OnMomentumMove", UIEventHandle::Component(&gui::UIScrollView::onMomentumMove, own)},
      {"OnSpringDirectionNotification", UIEventHandle::Component(&gui::UIScrollView::onSpringDirection, direction)},
      {"OnContentGoToEnd", UIEventHandle::Component(&gui::UIScrollView::onContentGoToEnd, direction)},
      {"OnClipMove", UIEventHandle::Component(&gui::UIPanel::onClipMove, [](const UIEventHandle& h, gui::UIPanel& panel) {
         h.SendObjectValue(h.gameObject(), panel.handle<gui::UIPanel>());
       })},
      {"iTweenOnStart", TweenEvent(&iTweenEvent::iTweenOnStart)},
      {"iTweenOnUpdate", TweenEvent(&iTweenEvent::iTweenOnUpdate)},
      {"iTweenOnComplete", TweenEvent(&iTweenEvent::iTweenOnComplete)},
      {"SpineAnimationComplete", UIEventHandle::Component(&kelvo::SkeletonAnimation::Complete, own)},
      {"OnFrameAnimFinish", UIEventHandle::Component(&FrameAnimPlayer::onFinishEvent, object)},
      {"OnTraceAnimFinish", UIEventHandle::Component(&TargetTrace::onFinish, [](const UIEventHandle& h, int reached) {
         h.SendValue(reached);
       })},
      {"OnScreenResize", [](UIEventHandle&, GameObject&, Self self) {
         return AttachClassWide(gui::UICamera::onScreenResize(), [self](int, int) {
           if (const UIEventHandle* handle = self.get()) handle->SendObject(handle->gameObject());
         });
       }},
  };
  return hookers;
}

}  // namespace

// A handle hooked earlier under this name is not tried again, so a layer has to add its names
// before registrations use them.
void UIEventHandle::AddSource(const std::string& evtStr, Hooker hooker) {
  Hookers().emplace(evtStr, std::move(hooker));
}

// Unhook runs first so that a handle hooked again drops its old subscription instead of firing for
// both. live_ is set before the lookup, so even a name without a source occupies the handle, and
// AddEvtArg will not reuse it until it is unhooked.
bool UIEventHandle::Hook(const std::string& evtStr) {
  Unhook();
  live_ = true;
  setEnabled(true);
  const auto& hookers = Hookers();
  const auto found = hookers.find(evtStr);
  if (found == hookers.end()) return false;
  detach_ = found->second(*this, *gameObject(), handle<UIEventHandle>());
  return static_cast<bool>(detach_);
}

void UIEventHandle::Unhook() {
  if (detach_) {
    // Moved out and cleared before the call, so a nested Unhook during the detach finds nothing to
    // run and the token is removed once.
    auto detach = std::move(detach_);
    detach_ = nullptr;
    detach();
  }
  live_ = false;
  setEnabled(false);
}

// The live check keeps a freed handle quiet should its closure still run. A null object reaches
// the hook as an empty handle.
void UIEventHandle::SendObject(GameObject* object) const {
  if (live_) objectHandle(EvtID(), std::any(Weak(object)));
}

void UIEventHandle::SendValue(std::any value) const {
  if (live_) objectHandle(EvtID(), value);
}

void UIEventHandle::SendObjectValue(GameObject* object, std::any value) const {
  if (live_) object2Handle(EvtID(), Weak(object), value);
}

void UIEventHandle::SendVector(GameObject* object, float x, float y) const {
  if (live_) objectVector2Handle(EvtID(), Weak(object), x, y);
}

// Reported for a live handle whatever event it was registered for, with a fixed name in place of
// the id. The other object is passed as an empty handle.
void UIEventHandle::HandleCollisionEnter() {
  if (live_) onCollisionEnter("OnCollisionEnter", Weak(gameObject()), SceneObject());
}

void UIEventHandle::OnTriggerEnter2D(kelvo::BoxCollider*) { HandleCollisionEnter(); }

void UIEventHandle::OnDestroy() {
  // Must come before Unhook: DelGameEvtArg collects handles that are still live, so freeing this
  // one first would leave its map entry behind. The Unhook afterwards covers the case where
  // DelEvtArg returns early because a weak handle no longer resolves.
  UITools::DelGameEvtArg(gameObject());
  Unhook();
}

// ---- UITools: the registrations --------------------------------------------

std::map<int, EvtData>& UITools::UIEventHandleMap() {
  static std::map<int, EvtData> map;
  return map;
}

int UITools::AddEvtArg(kelvo::Object* root, const std::string& path, const std::string& id, const std::string& evtStr) {
  GameObject* go = path.empty() ? GetGameObject(root) : GetGameObject(path, root);
  if (go == nullptr) {
    Logger::Warning("[UITools.AddEvtArg] the gameobject is not found! (" + path + ")");
    return 0;
  }
  return AddEvtArg(go, id, evtStr);
}

int UITools::AddEvtArg(kelvo::Object* target, const std::string& id, const std::string& evtStr) {
  GameObject* go = GetGameObject(target);
  if (go == nullptr) {
    Logger::Warning("[UITools.AddEvtArg] the gameobject is not found! ()");
    return 0;
  }
  UIEventHandle* handle = nullptr;
  // Live handles are passed over, so one object can carry several registrations, each with its own
  // handle and id.
  for (UIEventHandle* candidate : go->GetComponents<UIEventHandle>()) {
    if (!candidate->isLive()) {
      handle = candidate;
      break;
    }
  }
  if (handle == nullptr) handle = go->AddComponent<UIEventHandle>();
  const int evtId = handle->EvtID();
  if (UIEventHandleMap().count(evtId)) {
    Logger::Warning("(UIToools.AddEvtArg)repeat id =" + id + "!");
    // Reached when a handle was freed by a direct Unhook, which leaves its entry in the map. The
    // old entry has to go before the new one is written under the same id, or this call would
    // erase the new one.
    DelEvtArg(evtId);
  }
  UIEventHandleMap()[evtId] = EvtData{go->handle<GameObject>(), evtStr, handle->handle<UIEventHandle>()};
  handle->Hook(evtStr);
  return evtId;
}

void UITools::DelEvtArg(int id) {
  auto& map = UIEventHandleMap();
  const auto entry = map.find(id);
  if (entry == map.end()) return;
  // Copied because erasing destroys the entry. The entry goes even when the handle is already
  // dead, so the map does not collect stale ids.
  const EvtData data = entry->second;
  map.erase(entry);
  UIEventHandle* handle = data.evtHandle.get();
  if (handle == nullptr || !data.go.alive()) {
    Logger::Warning("(UITools.DelEvtArg) the uieventhandler is nulll! id = " + std::to_string(id));
    return;
  }
  handle->Unhook();
}

void UITools::DelGameEvtArg(kelvo::Object* target) {
  GameObject* go = GetGameObject(target);
  if (go == nullptr) return;
  // Ids are gathered before anything is removed, as DelEvtArg changes the liveness this loop tests
  // and runs the sources' detach code.
  std::vector<int> ids;
  for (UIEventHandle* handle : go->GetComponents<UIEventHandle>()) {
    if (handle->isLive()) ids.push_back(handle->EvtID());
  }
  for (int id : ids) DelEvtArg(id);
}

int UIEventHandle::KeyCodeOf(const std::string& key) {
  static const std::map<std::string, int> codes = {
      {"return", 13},     {"escape", 27},       {"tab", 9},           {"backspace", 8},      {"space", 32},
      {"up", 1073741906}, {"down", 1073741905}, {"left", 1073741904}, {"right", 1073741903},
  };
  const auto found = codes.find(key);
  if (found != codes.end()) return found->second;
  // A single character is its own code: "a" gives 97. The cast keeps bytes above 127 positive
  // where char is signed, so 0xE9 gives 233. An empty name, or an unlisted longer one such as
  // "f1", gives 0.
  return key.size() == 1 ? static_cast<unsigned char>(key[0]) : 0;
}
