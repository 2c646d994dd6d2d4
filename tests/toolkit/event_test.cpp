/*
 * Feeds mouse, touch, scroll and key input to a UICamera and checks which objects are notified and
 * in what order. The fixture places two targets, A and B, side by side; a Recorder on each writes
 * into one shared log, so the order between objects shows as well. Input is queued and then
 * handled by stepping a frame. Further tests call Raycast directly to check picking, or compare an
 * object's listener with the camera's global lists.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

// Writes every notification it gets as "<object> <event>" into a shared log.
class Recorder : public Cloneable<Recorder>, public UIEventReceiver {
 public:
  // Borrowed from the fixture, which owns the vector; while it is null the recorder stays silent.
  std::vector<std::string>* log = nullptr;
  void OnHover(bool over) override { Write(over ? "hover in" : "hover out"); }
  void OnPress(bool down) override { Write(down ? "press down" : "press up"); }
  void OnClick() override { Write("click"); }
  void OnDoubleClick() override { Write("double"); }
  void OnSelect(bool selected) override { Write(selected ? "select" : "deselect"); }
  void OnScroll(float delta) override { Write("scroll " + std::to_string(static_cast<int>(delta))); }
  void OnDragStart() override { Write("drag start"); }
  // The fraction is cut off, so the log holds plain whole numbers such as "drag 6,0".
  void OnDrag(Vector2 delta) override {
    Write("drag " + std::to_string(static_cast<int>(delta.x)) + "," + std::to_string(static_cast<int>(delta.y)));
  }
  void OnDragOver(GameObject* dragged) override { Write("drag over by " + dragged->name()); }
  void OnDragOut(GameObject* dragged) override { Write("drag out by " + dragged->name()); }
  void OnDragEnd() override { Write("drag end"); }
  void OnDrop(GameObject* dragged) override { Write("drop " + dragged->name()); }
  void OnKey(const std::string& key) override { Write("key " + key); }

 private:
  void Write(const std::string& what) {
    if (log != nullptr) log->push_back(gameObject()->name() + " " + what);
  }
};

class EventTest : public testing_support::UIWorld {
 protected:
  // camera_ is made by the base class, so that has to run first. The gap from 50 to 150 between
  // the two targets is empty space, and so is everything right of 250.
  void SetUp() override {
    UIWorld::SetUp();
    eventCamera_ = camera_->gameObject()->AddComponent<UICamera>();
    a_ = Target("A", Vector3(0, 0, 0), 1);    // -50..50 x -50..50 (design pixels)
    b_ = Target("B", Vector3(200, 0, 0), 1);  // 150..250
  }
  // Each target needs its own collider to be hit and its own recorder to be heard. The object's
  // name is what begins its lines in the log.
  GameObject* Target(const char* name, Vector3 at, int depth, Transform* parent = nullptr) {
    auto* widget = Add<UIWidget>(name, parent, at);
    widget->SetDimensions(100, 100);
    widget->setDepth(depth);
    widget->gameObject()->AddComponent<BoxCollider>();
    widget->gameObject()->AddComponent<Recorder>()->log = &log_;
    return widget->gameObject();
  }
  // Design pixels to screen pixels: one to one, the origin in the middle.
  static Vector2 Screen(float x, float y) { return {640 + x, 360 + y}; }
  void MoveTo(float x, float y) {
    Input::QueueMouseMove(Screen(x, y));
    StepFrames(1);
  }
  void Button(bool down) {
    Input::QueueMouseButton(0, down);
    StepFrames(1);
  }

  UICamera* eventCamera_ = nullptr;
  GameObject* a_ = nullptr;
  GameObject* b_ = nullptr;
  // Nothing in the fixture empties it, so a check sees the entries from the start of the test.
  std::vector<std::string> log_;
};

// One pointer script per row: actions, then the notifications in order.
// Actions: "m x y" move, "d" button down, "u" button up, "s n" scroll,
// "k name" key, "w s" wait s seconds of real time.
struct RouteCase {
  const char* name;
  std::vector<std::string> actions;
  std::vector<std::string> expected;
};

class EventRouting : public EventTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(EventRouting, NotificationsReachTheRightObjectsInOrder) {
  // The actions run one after the other and each steps frames or advances time before the next
  // begins. "m 200 0", for example, moves the pointer onto B and steps one frame.
  for (const std::string& action : GetParam().actions) {
    std::istringstream in(action);
    std::string verb;
    in >> verb;
    if (verb == "m") {
      float x = 0, y = 0;
      in >> x >> y;
      MoveTo(x, y);
    } else if (verb == "d" || verb == "u") {
      Button(verb == "d");
    } else if (verb == "s") {
      float n = 0;
      in >> n;
      Input::QueueScroll({0, n});
      StepFrames(1);
    } else if (verb == "k") {
      std::string key;
      in >> key;
      // Down and up are two frames, yet the rows expect a single key notification.
      Input::QueueKey(key, true);
      StepFrames(1);
      Input::QueueKey(key, false);
      StepFrames(1);
    } else if (verb == "w") {
      double seconds = 0;
      in >> seconds;
      // Lets the time allowed for a double click run out without any input.
      AdvanceRealTime(seconds);
    }
  }
  // Compares the whole log, so a surplus or misplaced notification fails as well as a missing one.
  EXPECT_EQ(log_, GetParam().expected);
}

// x = 0 lies on A, 200 on B, 100 and 400 on neither. A select comes with a press only if the
// selection changes, hence none at the second press of a double click. During a drag the hover
// stays with the pressed object: leaving A gives "drag out", and "hover out" follows after the
// release. Each drag reports the movement since the last event, so going to 6 and then 12 gives
// 6,0 twice. A drop goes to whatever lies under the pointer, even the dragged object itself.
INSTANTIATE_TEST_SUITE_P(
    Mouse, EventRouting,
    ::testing::Values(
        RouteCase{"click", {"m 0 0", "d", "u"}, {"A hover in", "A press down", "A select", "A press up", "A click"}},
        RouteCase{"hover_follows_the_pointer",
                  {"m 0 0", "m 200 0", "m 400 0"},
                  {"A hover in", "A hover out", "B hover in", "B hover out"}},
        RouteCase{"jitter_below_the_drag_threshold_still_clicks",
                  {"m 0 0", "d", "m 3 0", "u"},
                  {"A hover in", "A press down", "A select", "A press up", "A click"}},
        RouteCase{"drag_past_the_threshold_and_no_click",
                  {"m 0 0", "d", "m 6 0", "m 12 0", "u"},
                  {"A hover in", "A press down", "A select", "A drag start", "A drag 6,0", "A drag 6,0", "A press up",
                   "A drag end", "A drop A"}},
        RouteCase{
            "drag_onto_another_object_drops_there",
            {"m 0 0", "d", "m 100 0", "m 200 0", "u"},
            {"A hover in", "A press down", "A select", "A drag start", "A drag 100,0", "A drag out by A",
             "A drag 100,0", "B drag over by A", "A press up", "A drag end", "B drop A", "A hover out", "B hover in"}},
        RouteCase{"release_over_another_object_is_no_click",
                  {"m 0 0", "d", "m 200 0", "u"},
                  {"A hover in", "A press down", "A select", "A drag start", "A drag 200,0", "A drag out by A",
                   "B drag over by A", "A press up", "A drag end", "B drop A", "A hover out", "B hover in"}},
        RouteCase{"double_click",
                  {"m 0 0", "d", "u", "d", "u"},
                  {"A hover in", "A press down", "A select", "A press up", "A click", "A press down", "A press up",
                   "A click", "A double"}},
        RouteCase{"slow_second_click_is_single",
                  {"m 0 0", "d", "u", "w 1", "d", "u"},
                  {"A hover in", "A press down", "A select", "A press up", "A click", "A press down", "A press up",
                   "A click"}},
        RouteCase{"pressing_another_object_moves_the_selection",
                  {"m 0 0", "d", "u", "m 200 0", "d", "u"},
                  {"A hover in", "A press down", "A select", "A press up", "A click", "A hover out", "B hover in",
                   "B press down", "A deselect", "B select", "B press up", "B click"}},
        RouteCase{"pressing_empty_space_deselects",
                  {"m 0 0", "d", "u", "m 400 0", "d", "u"},
                  {"A hover in", "A press down", "A select", "A press up", "A click", "A hover out", "A deselect"}},
        RouteCase{"scroll_goes_to_the_hovered_object", {"m 200 0", "s 2"}, {"B hover in", "B scroll 2"}},
        RouteCase{"keys_go_to_the_selected_object",
                  {"m 0 0", "d", "u", "m 400 0", "k return"},
                  {"A hover in", "A press down", "A select", "A press up", "A click", "A hover out", "A key return"}},
        RouteCase{"keys_without_a_selection_go_nowhere", {"k escape"}, {}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(EventTest, IgnoreAllEventsSilencesEverything) {
  // This flag is static, so it has to be reset below or later tests would receive no events.
  UICamera::ignoreAllEvents = true;
  MoveTo(0, 0);
  Button(true);
  Button(false);
  EXPECT_TRUE(log_.empty());
  UICamera::ignoreAllEvents = false;
  // The single entry shows that the input ignored before is not delivered late.
  MoveTo(1, 0);
  EXPECT_EQ(log_, (std::vector<std::string>{"A hover in"}));
}

TEST_F(EventTest, HitsPreferHigherPanelsThenHigherWidgetsAndRespectClipping) {
  // Low covers x from -50 to 50 and High from -30 to 70, so the tested point x = 10 lies on both
  // and depth alone decides.
  GameObject* low = Target("Low", Vector3(0, 200, 0), 9);
  GameObject* high = Target("High", Vector3(20, 200, 0), 10);
  EXPECT_EQ(UICamera::Raycast(Screen(10, 200)), high);
  // Drops below Low's 9, so the same point now hits the other widget.
  high->GetComponent<UIWidget>()->setDepth(1);
  EXPECT_EQ(UICamera::Raycast(Screen(10, 200)), low);

  // A panel of higher depth wins whatever its widgets' depths.
  GameObject* panelObject = Child("Front", root_->transform());
  auto* front = panelObject->AddComponent<UIPanel>();
  front->setDepth(3);
  // Its widget depth of 0 is the lowest at that point, so a hit can come only from the panel's
  // depth.
  GameObject* top = Target("Top", Vector3(0, 200, 0), 0, panelObject->transform());
  EXPECT_EQ(UICamera::Raycast(Screen(10, 200)), top);

  // Outside its clip region the front panel's widget cannot be hit.
  front->setClipping(UIPanel::Clipping::SoftClip);
  front->setBaseClipRegion({0, 0, 100, 100});  // covers -50..50 around the origin only
  // The point at y = 200 is outside the clip region, so the hit falls through to the panel behind.
  EXPECT_EQ(UICamera::Raycast(Screen(10, 200)), low);

  // Invisible widgets and disabled colliders are not hit.
  low->GetComponent<UIWidget>()->setAlpha(0);
  EXPECT_EQ(UICamera::Raycast(Screen(10, 200)), high);
  high->GetComponent<BoxCollider>()->setEnabled(false);
  EXPECT_EQ(UICamera::Raycast(Screen(10, 200)), nullptr);
}

TEST_F(EventTest, CollidersFollowTheirWidgetSize) {
  // The collider was added at 100x100. The new size covers -150 to 150 by -10 to 10, so x = 140 is
  // a hit and y = 15 a miss; with the old size both answers would be the other way round.
  a_->GetComponent<UIWidget>()->SetDimensions(300, 20);
  EXPECT_EQ(UICamera::Raycast(Screen(140, 0)), a_);
  EXPECT_EQ(UICamera::Raycast(Screen(0, 15)), nullptr);
}

// Drag and click thresholds, mouse and touch: total movement -> outcome.
struct ThresholdCase {
  // Distance is the whole sideways movement in pixels, made in a single step between press and
  // release.
  bool touch;
  float distance;
  bool drags;
  bool clicks;
};

class EventThresholds : public EventTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(EventThresholds, MovementDecidesBetweenClickAndDrag) {
  const ThresholdCase& c = GetParam();
  if (c.touch) {
    // One phase per frame; the same finger id ties the three phases into one gesture.
    auto touch = [](Touch::Phase phase, Vector2 at) {
      Touch t;
      t.fingerId = 3;
      t.phase = phase;
      t.position = at;
      Input::QueueTouch(t);
      StepFrames(1);
    };
    // Starts near A's left edge, so even the longest distance, 80, ends at x = 40 and still on A.
    // A lost click is then due to the distance and not to leaving the object.
    touch(Touch::Phase::Began, Screen(-40, 0));
    touch(Touch::Phase::Moved, Screen(-40 + c.distance, 0));
    touch(Touch::Phase::Ended, Screen(-40 + c.distance, 0));
  } else {
    MoveTo(-40, 0);
    Button(true);
    MoveTo(-40 + c.distance, 0);
    Button(false);
  }
  // Looks for single entries instead of comparing the whole log, since the rest differs between
  // mouse and touch.
  const bool dragged = std::find(log_.begin(), log_.end(), "A drag start") != log_.end();
  const bool clicked = std::find(log_.begin(), log_.end(), "A click") != log_.end();
  EXPECT_EQ(dragged, c.drags);
  EXPECT_EQ(clicked, c.clicks);
  // Touches never hover.
  EXPECT_EQ(std::find(log_.begin(), log_.end(), "A hover in") != log_.end(), !c.touch);
}

// For the mouse there are two limits: a drag starts at 5 pixels, but the click is lost only at 10,
// so 5 and 9 give both. For touch the rows show one changeover between 39 and 41, from click to
// drag.
INSTANTIATE_TEST_SUITE_P(Pointers, EventThresholds,
                         ::testing::Values(ThresholdCase{false, 4, false, true}, ThresholdCase{false, 5, true, true},
                                           ThresholdCase{false, 9, true, true}, ThresholdCase{false, 10, true, false},
                                           ThresholdCase{true, 39, false, true}, ThresholdCase{true, 41, true, false},
                                           ThresholdCase{true, 80, true, false}));

TEST_F(EventTest, ListenerCallbacksAndGlobalListsSeeTheSameClick) {
  std::vector<std::string> seen;
  // The first call adds the listener to the object; the second must return the same one and not
  // add another.
  UIEventListener* listener = UIEventListener::Get(b_);
  EXPECT_EQ(UIEventListener::Get(b_), listener);
  listener->onClick.Add([&seen](GameObject* go) { seen.push_back("listener " + go->name()); });
  listener->onSubmit.Add([&seen](GameObject* go) { seen.push_back("submit " + go->name()); });
  const auto token = UICamera::onClick().Add([&seen](GameObject* go) { seen.push_back("global " + go->name()); });
  MoveTo(200, 0);
  Button(true);
  Button(false);
  // The click has selected B, so the key goes there and arrives as a submit.
  Input::QueueKey("return", true);
  StepFrames(1);
  // The global list outlives this test while the callback refers to a local vector, so it must be
  // taken out.
  UICamera::onClick().Remove(token);
  // The object's own listener hears the click before the global list does.
  EXPECT_EQ(seen, (std::vector<std::string>{"listener B", "global B", "submit B"}));
  EXPECT_EQ(UIEventListener::Get(nullptr), nullptr);
}

TEST_F(EventTest, DestroyingThePressedObjectMidGestureIsHarmless) {
  MoveTo(0, 0);
  Button(true);
  // Destroyed while the button is held, so the move and the release that follow belong to an
  // object that is gone.
  Destroy(a_);
  MoveTo(30, 0);
  Button(false);
  MoveTo(200, 0);
  // Reaching B shows that the camera still routes events after the broken gesture; the entries
  // before this one are left open.
  EXPECT_EQ(log_.back(), "B hover in");
}

}  // namespace
}  // namespace kelvo::gui
