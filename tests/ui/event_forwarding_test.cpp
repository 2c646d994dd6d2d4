// Script event registrations: widget events reach the four class-wide hooks
// with the event ids UITools hands out, driven through the real event camera,
// the controls and 2D physics.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/screen.h"
#include "support/log_capture.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIInput.h"
#include "toolkit/UIProgressBar.h"
#include "toolkit/UIScrollView.h"
#include "toolkit/UISlider.h"
#include "toolkit/UITable.h"
#include "toolkit/UIToggle.h"
#include "toolkit/UITweener.h"
#include "toolkit/ui_world.h"
#include "ui/GuestureCheck.h"
#include "ui/UIEventHandle.h"
#include "ui/UITools.h"

namespace {

using kelvo::BoxCollider;
using kelvo::GameObject;
using kelvo::Input;
using kelvo::Vector2;
using kelvo::Vector3;
namespace gui = kelvo::gui;
using SceneObject = VantorDelegates::SceneObject;
using testing_support::LogCapture;

// A handle whose object is gone prints as "nil", so an expected line can state that no object was
// passed.
std::string Name(const SceneObject& object) { return object.alive() ? object->name() : "nil"; }

// any_cast matches the exact type only, so an int is not read as a float and the order of the
// checks does not matter. A type not listed here prints as "?" and makes the comparison fail
// visibly.
std::string ValueText(const std::any& value) {
  if (!value.has_value()) return "nil";
  if (const auto* b = std::any_cast<bool>(&value)) return *b ? "true" : "false";
  if (const auto* i = std::any_cast<int>(&value)) return std::to_string(*i);
  if (const auto* f = std::any_cast<float>(&value)) {
    // The stream prints 2.0f as "2", where std::to_string would give "2.000000".
    std::ostringstream out;
    out << *f;
    return out.str();
  }
  if (const auto* o = std::any_cast<SceneObject>(&value)) return Name(*o);
  if (const auto* p = std::any_cast<kelvo::Handle<gui::UIPanel>>(&value))
    return p->alive() ? "panel " + (*p)->gameObject()->name() : "nil";
  return "?";
}

// Turns every hook call into one line of text in events_, so a test can compare whole sequences.
// Register remembers which event an id stands for, Label turns the id back into that name inside
// the hooks, and Drive supplies the pointer and key input.
class EventForwardingTest : public testing_support::UIWorld {
 protected:
  void SetUp() override {
    UIWorld::SetUp();
    camera_->gameObject()->AddComponent<gui::UICamera>();
    a_ = Target("A", Vector3(0, 0, 0));
    // The targets are 200 pixels apart and 100 wide, which leaves a gap of 100 between them; a
    // pointer position belongs to one of them at most.
    b_ = Target("B", Vector3(200, 0, 0));
    // The tokens are pushed in the order object, object2, objectVector2, and TearDown removes them
    // by index, so both places must change together.
    tokens_.push_back(UIEventHandle::objectHandle.Add(
        [this](int id, const std::any& value) { events_.push_back(Label(id) + " " + ValueText(value)); }));
    tokens_.push_back(UIEventHandle::object2Handle.Add([this](int id, SceneObject go, const std::any& value) {
      events_.push_back(Label(id) + " " + Name(go) + " " + ValueText(value));
    }));
    tokens_.push_back(UIEventHandle::objectVector2Handle.Add([this](int id, SceneObject go, float x, float y) {
      std::ostringstream out;
      out << Label(id) << " " << Name(go) << " " << x << "," << y;
      events_.push_back(out.str());
    }));
    collisionToken_ =
        UIEventHandle::onCollisionEnter.Add([this](const std::string& name, SceneObject a, SceneObject b) {
          events_.push_back(name + " " + Name(a) + " " + Name(b));
        });
  }
  void TearDown() override {
    // The hooks are static and outlive the fixture, while the lambdas capture this. They have to
    // be removed here, or a later event would call into a destroyed fixture.
    UIEventHandle::objectHandle.Remove(tokens_[0]);
    UIEventHandle::object2Handle.Remove(tokens_[1]);
    UIEventHandle::objectVector2Handle.Remove(tokens_[2]);
    UIEventHandle::onCollisionEnter.Remove(collisionToken_);
    UIWorld::TearDown();
    // The map is shared by all tests of the process, and one of them expects exactly three
    // entries, so leftovers must not carry over.
    UITools::UIEventHandleMap().clear();
  }
  GameObject* Target(const char* name, Vector3 at) {
    auto* widget = Add<gui::UIWidget>(name, nullptr, at);
    widget->SetDimensions(100, 100);
    widget->gameObject()->AddComponent<BoxCollider>();
    return widget->gameObject();
  }
  int Register(GameObject* go, const std::string& event) {
    const int id = UITools::AddEvtArg(go, "label", event);
    // A reused id gets the name of its newest event. Lines recorded before that keep the old name,
    // because the text is built when the event arrives.
    labels_[id] = event;
    return id;
  }
  std::string Label(int id) const {
    const auto found = labels_.find(id);
    // An id that was not made through Register prints as "#7" for id 7, so a stray event shows up
    // in the failure text.
    return found == labels_.end() ? "#" + std::to_string(id) : found->second;
  }
  // Pointer actions: "m x y" move (design pixels from the middle), "d" down,
  // "u" up, "s n" scroll, "k name" key, "w f" wait f frames.
  void Drive(const std::string& script) {
    // Each action ends with a frame of its own, so "m 0 0 d u" steps three frames and the move,
    // press and release are never merged into one.
    std::istringstream in(script);
    std::string action;
    while (in >> action) {
      if (action == "m") {
        float x = 0, y = 0;
        in >> x >> y;
        // (640, 360) is the middle of the 1280x720 screen. "m 20 0" therefore moves to 660,360,
        // the position that the onDragStart case expects.
        Input::QueueMouseMove(Vector2(640 + x, 360 + y));
      } else if (action == "d" || action == "u") {
        Input::QueueMouseButton(0, action == "d");
      } else if (action == "s") {
        float n = 0;
        in >> n;
        Input::QueueScroll(Vector2(0, n));
      } else if (action == "k") {
        std::string key;
        in >> key;
        Input::QueueKey(key, true);
        // The key stays down for a full frame before its release is queued; the shared step at the
        // end of the loop then delivers the release.
        StepFrames(1);
        Input::QueueKey(key, false);
      } else if (action == "w") {
        int frames = 0;
        in >> frames;
        StepFrames(frames);
        // Skips the shared step, so "w 60" is exactly 60 frames and not 61.
        continue;
      }
      StepFrames(1);
    }
  }

  GameObject* a_ = nullptr;
  GameObject* b_ = nullptr;
  std::vector<std::uint64_t> tokens_;
  std::uint64_t collisionToken_ = 0;
  std::map<int, std::string> labels_;
  std::vector<std::string> events_;
};

// Only one event is registered at a time, so a row's expected list also proves that the other
// events of the same script stay silent.
TEST_F(EventForwardingTest, PointerAndKeyEventsReachTheHooksWithTheirArguments) {
  struct Case {
    const char* event;
    const char* on;  // "A" or "B"
    const char* script;
    std::vector<std::string> expected;
  };
  // The expected lines show what each hook carries. In the onDrag row the pointer goes from 0,0 to
  // 20,0 and on to 30,5, so the steps are 20,0 and then 10,5, while onDragStart reports the screen
  // position. A press on B ends A's selection, which gives the second onSelect line. The onKey
  // rows carry the key codes 13 for return and 27 for escape.
  const Case cases[] = {
      {"onClick", "A", "m 0 0 d u m 200 0 d u", {"onClick A"}},
      {"onDoubleClick", "A", "m 0 0 d u d u", {"onDoubleClick A"}},
      {"onPress", "A", "m 0 0 d u", {"onPress A true", "onPress A false"}},
      {"onHover", "A", "m 0 0 m 200 0", {"onHover A true", "onHover A false"}},
      {"onSelect", "A", "m 0 0 d u m 200 0 d u", {"onSelect A true", "onSelect A false"}},
      {"onTooltip", "A", "m 0 0 w 60 m 200 0", {"onTooltip A true", "onTooltip A false"}},
      {"onScroll", "A", "m 0 0 s 2", {"onScroll A 2"}},
      {"onDragStart", "A", "m 0 0 d m 20 0 u", {"onDragStart A 660,360"}},
      {"onDrag", "A", "m 0 0 d m 20 0 m 30 5 u", {"onDrag A 20,0", "onDrag A 10,5"}},
      {"onDragOver", "B", "m 0 0 d m 20 0 m 200 0 u", {"onDragOver B"}},
      {"onDragOut", "B", "m 0 0 d m 20 0 m 200 0 m 400 0 u", {"onDragOut B"}},
      {"onDragEnd", "A", "m 0 0 d m 20 0 u", {"onDragEnd A"}},
      {"onDrop", "B", "m 0 0 d m 20 0 m 200 0 u", {"onDrop B A"}},
      {"onKey", "A", "m 0 0 d u k return k escape", {"onKey A 13", "onKey A 27"}},
  };
  for (const Case& c : cases) {
    // The pointer state is class-wide. Without the reset, the clicks or selection of one row could
    // change what the next one sees.
    gui::UICamera::ResetState();
    events_.clear();
    // Wrapped in std::string so that the text is compared and not the two pointers.
    GameObject* target = std::string(c.on) == "A" ? a_ : b_;
    const int id = Register(target, c.event);
    EXPECT_GT(id, 0) << c.event;
    Drive(c.script);
    EXPECT_EQ(events_, c.expected) << c.event;
    UITools::DelEvtArg(id);
    // Parks the pointer away from both targets, so the next row's first move enters its target
    // afresh. The registration is already gone, so leaving the target is not reported.
    Drive("m 500 300 w 2");
  }
}

// These events are fired by calling the controls directly. Each trigger runs twice, once
// registered and once after removal, to show that DelEvtArg really detaches the source.
TEST_F(EventForwardingTest, ControlAndLayoutSourcesReachTheHooks) {
  GameObject* view = Child("View");
  auto* viewPanel = view->AddComponent<gui::UIPanel>();
  viewPanel->setClipping(gui::UIPanel::Clipping::SoftClip);
  viewPanel->setBaseClipRegion(gui::Vector4(0, 0, 200, 200));
  auto* scroll = view->AddComponent<gui::UIScrollView>();
  scroll->movement = gui::UIScrollView::Movement::Vertical;
  auto* content = Add<gui::UIWidget>("Content", view->transform());
  // The content is 1000 high in a view of 200, which leaves 800 pixels to scroll and gives the
  // movement rows below something to act on.
  content->SetDimensions(200, 1000);

  struct Case {
    const char* event;
    GameObject* object;
    std::function<void()> trigger;
    std::vector<std::string> expected;
  };
  GameObject* toggleObject = Child("Toggle");
  auto* toggle = toggleObject->AddComponent<gui::UIToggle>();
  GameObject* barObject = Child("Bar");
  auto* bar = barObject->AddComponent<gui::UIProgressBar>();
  GameObject* inputObject = Child("Input");
  auto* input = inputObject->AddComponent<gui::UIInput>();
  GameObject* tableObject = Child("Table");
  auto* table = tableObject->AddComponent<gui::UITable>();
  GameObject* tweenObject = Add<gui::UIWidget>("Tweened")->gameObject();
  gui::TweenAlpha* tween = gui::TweenAlpha::Begin(tweenObject, 0.1f, 0.5f);
  GameObject* resizeObject = Child("Resized");
  GameObject* sliderObject = Child("Slider");
  auto* slider = sliderObject->AddComponent<gui::UISlider>();
  auto* centre = Child("Rows", view->transform())->AddComponent<gui::UICenterOnChild>();
  GameObject* row = Add<gui::UIWidget>("Row 7", centre->transform(), Vector3(0, -300, 0))->gameObject();
  // Lets the new components go through their first frames before anything is registered, so
  // start-up notices do not reach events_.
  StepFrames(2);

  // The order of the rows matters, because the scroll rows share one view. OnContentGoToEnd pulls
  // it past its edge, RestrictWithinBounds in the next row starts the way back without jumping,
  // and SpringPanelOnFinish merely waits 120 frames for that spring to end. A row inserted among
  // them can change what the later ones find.
  const Case cases[] = {
      {"toggleOnChange", toggleObject, [&] { toggle->setValue(!toggle->value()); }, {"toggleOnChange Toggle"}},
      {"onProgressBarChange", barObject, [&] { bar->setValue(0.25f); }, {"onProgressBarChange Bar"}},
      {"onInputChange", inputObject, [&] { input->setValue("typed"); }, {"onInputChange Input"}},
      {"onSubmit", inputObject, [&] { input->onSubmit(*input); }, {"onSubmit Input"}},
      {"OnTableReposition", tableObject, [&] { table->Reposition(); }, {"OnTableReposition Table"}},
      {"onFinished",
       tweenObject,
       [&] {
         // Rewinding lets the tween play through again, although it may already have run or be at
         // its end from an earlier trigger.
         tween->ResetToBeginning();
         tween->PlayForward();
         StepFrames(10);
       },
       {"onFinished Tweened"}},
      {"onProgressBarDragFinish", sliderObject, [&] { slider->OnPress(false); }, {"onProgressBarDragFinish Slider"}},
      {"onCenter", centre->gameObject(), [&] { centre->CenterOn(row->transform()); }, {"onCenter Row 7"}},
      {"CenterOnChildOnFinish",
       centre->gameObject(),
       [&] {
         centre->CenterOn(row->transform());
         StepFrames(120);
       },
       {"CenterOnChildOnFinish Rows"}},
      {"OnScreenResize", resizeObject, [&] { kelvo::Screen::SetSize(1024, 768); }, {"OnScreenResize Resized"}},
      {"OnClipMove", view, [&] { scroll->MoveRelative(Vector3(0, 10, 0)); }, {"OnClipMove View panel View"}},
      // Pulled down past its top edge: the start of the content shows.
      {"OnContentGoToEnd", view, [&] { scroll->MoveRelative(Vector3(0, -800, 0)); }, {"OnContentGoToEnd 1"}},
      {"OnSpringDirectionNotification",
       view,
       [&] { scroll->RestrictWithinBounds(false); },
       {"OnSpringDirectionNotification 1"}},
      {"SpringPanelOnFinish", view, [&] { StepFrames(120); }, {"SpringPanelOnFinish View"}},
  };
  for (const Case& c : cases) {
    events_.clear();
    const int id = Register(c.object, c.event);
    c.trigger();
    EXPECT_EQ(events_, c.expected) << c.event;
    UITools::DelEvtArg(id);
    // Drops what the first trigger sent, so only events arriving after the removal count.
    events_.clear();
    c.trigger();
    EXPECT_TRUE(events_.empty()) << c.event << ": removed, it sends nothing";
  }
}

// Press and Drag are called on the scroll view itself, without the event camera. Once released,
// the view coasts on its momentum, and the 200 frames give it time to come to rest.
TEST_F(EventForwardingTest, ScrollViewDragNoticesReachTheHooks) {
  GameObject* view = Child("View");
  auto* viewPanel = view->AddComponent<gui::UIPanel>();
  viewPanel->setClipping(gui::UIPanel::Clipping::SoftClip);
  viewPanel->setBaseClipRegion(gui::Vector4(0, 0, 300, 300));
  auto* scroll = view->AddComponent<gui::UIScrollView>();
  scroll->movement = gui::UIScrollView::Movement::Vertical;
  Add<gui::UIWidget>("Content", view->transform())->SetDimensions(300, 3000);
  for (const char* event :
       {"ScrollViewOnDragStarted", "ScrollViewOnDragFinish", "ScrollViewOnStoppedMoving", "OnMomentumMove"}) {
    Register(view, event);
  }
  StepFrames(1);
  scroll->Press(true);
  scroll->Drag(Vector2(0, 40));
  scroll->Drag(Vector2(0, 40));
  scroll->Press(false);
  StepFrames(200);
  // An assertion and not an expectation, since the indexing below would read past the end of a
  // shorter list. The number of OnMomentumMove lines depends on how long the view coasts, so only
  // the first three lines and the last one are fixed.
  ASSERT_GE(events_.size(), 4u);
  EXPECT_EQ(events_[0], "ScrollViewOnDragStarted View");
  EXPECT_EQ(events_[1], "ScrollViewOnDragFinish View");
  EXPECT_EQ(events_[2], "OnMomentumMove View");
  EXPECT_EQ(events_.back(), "ScrollViewOnStoppedMoving View");
}

// Each registration has a UIEventHandle component of its own, even for the same event on the same
// object, and the id belongs to that component.
TEST_F(EventForwardingTest, HandlesAreReusedAndIdsStayStable) {
  LogCapture log;
  const int first = Register(a_, "onClick");
  const int second = Register(a_, "onClick");
  EXPECT_NE(first, second);
  EXPECT_EQ(a_->GetComponents<UIEventHandle>().size(), 2u);
  UITools::DelEvtArg(first);
  // The component count stays at two, so the freed handle was taken again and no third one was
  // added. Its id now stands for onPress, which is why the click further down yields a single
  // onClick line.
  EXPECT_EQ(Register(a_, "onPress"), first) << "the freed handle is reused with its id";
  EXPECT_EQ(a_->GetComponents<UIEventHandle>().size(), 2u);

  // An unknown event name still gets a handle, an id and a map entry, but nothing ever fires it.
  const int unknown = Register(a_, "NoSuchEvent");
  EXPECT_GT(unknown, 0);
  EXPECT_EQ(UITools::UIEventHandleMap().count(unknown), 1u);
  Drive("m 0 0 d u");
  EXPECT_EQ(events_, (std::vector<std::string>{"onPress A true", "onPress A false", "onClick A"}));

  UITools::DelEvtArg(123456789);  // not registered: nothing
  // A child path that leads nowhere returns 0 and logs a warning. Real ids are above 0, so callers
  // can use 0 to detect the failure.
  EXPECT_EQ(UITools::AddEvtArg(panel_->gameObject(), "No/Such", "x", "onClick"), 0);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "[UITools.AddEvtArg] the gameobject is not found! (No/Such)"))
      << log.Dump();
}

TEST_F(EventForwardingTest, DestroyingAnObjectEndsItsRegistrationsAndClassWideSources) {
  GameObject* doomed = Child("Doomed");
  auto* toggle = doomed->AddComponent<gui::UIToggle>();
  (void)toggle;
  Register(doomed, "toggleOnChange");
  Register(doomed, "OnScreenResize");
  Register(doomed, "onClick");
  EXPECT_EQ(UITools::UIEventHandleMap().size(), 3u);
  // Three kinds of source are attached: a control, the screen and the pointer. Destroy is given a
  // frame to take effect before the map is checked.
  kelvo::Object::Destroy(doomed);
  StepFrames(1);
  EXPECT_TRUE(UITools::UIEventHandleMap().empty());
  // The next resize calls nothing that died with the object.
  kelvo::Screen::SetSize(800, 600);
  EXPECT_TRUE(events_.empty());

  // A handle destroyed alone ends every registration of its object.
  const int kept = Register(a_, "onClick");
  Register(a_, "OnScreenResize");
  // Only one handle component goes and a_ itself stays alive. The onClick registration was made
  // before it on another component, yet its id must vanish too.
  kelvo::Object::Destroy(a_->GetComponents<UIEventHandle>().back());
  StepFrames(1);
  EXPECT_EQ(UITools::UIEventHandleMap().count(kept), 0u);
  // The size differs from the 800x600 set above, so this is a real change that a surviving resize
  // listener would report.
  kelvo::Screen::SetSize(640, 480);
  EXPECT_TRUE(events_.empty());
}

TEST_F(EventForwardingTest, CollisionsThroughTwoDimensionalPhysicsReachTheHook) {
  kelvo::Physics2D::Install();
  // The event is not used here. Registering is what puts a UIEventHandle on A, and that class owns
  // the collision hook.
  Register(a_, "onClick");
  b_->transform()->setLocalPosition(Vector3(400, 0, 0));
  StepFrames(2);
  EXPECT_TRUE(events_.empty());
  // With sides of 100, the boxes are clear of each other at a distance of 400 and overlap by 70 at
  // 30. The overlap lasts two frames but is reported once, as it is an enter event.
  b_->transform()->setLocalPosition(Vector3(30, 0, 0));
  StepFrames(2);
  EXPECT_EQ(events_, std::vector<std::string>{"OnCollisionEnter A nil"});
}

// GuestureCheck needs no registration per object. A press over empty space is reported too, with
// "nil" as its object, and a release comes before the end of the drag it finishes.
TEST_F(EventForwardingTest, ScreenWideGesturesHearEveryPressAndDrag) {
  std::vector<std::string> gestures;
  const auto press = GuestureCheck::pressNotify.Add([&](const std::string& name, bool state, SceneObject go) {
    gestures.push_back(name + " " + (state ? "true" : "false") + " " + Name(go));
  });
  const auto drag = GuestureCheck::dragNotify.Add(
      [&](const std::string& name, SceneObject go) { gestures.push_back(name + " " + Name(go)); });
  ASSERT_NE(GuestureCheck::Instance(), nullptr);
  Drive("m 500 300 d u m 0 0 d m 30 0 u");
  EXPECT_EQ(gestures, (std::vector<std::string>{"GuestureEvent.OnPress true nil", "GuestureEvent.OnPress false nil",
                                                "GuestureEvent.OnPress true A", "GuestureEvent.OnDragStart A",
                                                "GuestureEvent.OnPress false A", "GuestureEvent.OnDragEnd A"}));
  // The subscribers below stay added, so the silence afterwards shows that the notices come from
  // this object.
  kelvo::Object::Destroy(GuestureCheck::Instance()->gameObject());
  StepFrames(1);
  gestures.clear();
  Drive("m 500 300 d u");
  EXPECT_TRUE(gestures.empty());
  // The lambdas hold references to the local list, so they must be gone before the function
  // returns.
  GuestureCheck::pressNotify.Remove(press);
  GuestureCheck::dragNotify.Remove(drag);
}

}  // namespace
