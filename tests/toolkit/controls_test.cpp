/*
 * Exercises buttons, tints, toggles, progress bars, sliders and text fields, partly through queued
 * mouse, key and text input and partly through their setters, and checks the resulting state,
 * colours, values and notifications. Pointer tests go through the UICamera that the base fixture
 * adds to the world's camera; its helpers queue an event and then step a frame, so the control has
 * reacted when they return. The slider and text field fixtures add one control at the screen's
 * middle. Positions are design pixels measured from that middle.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/instantiate.h"
#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "support/log_capture.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIButtonTint.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIInput.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIProgressBar.h"
#include "toolkit/UISlider.h"
#include "toolkit/UISprite.h"
#include "toolkit/UIToggle.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/ui_world.h"

namespace kelvo::gui {
namespace {

class ControlsTest : public testing_support::UIWorld {
 protected:
  // The base class has to run first, since camera_ comes from it. The UICamera added here turns
  // queued input into notifications for the widgets.
  void SetUp() override {
    UIWorld::SetUp();
    camera_->gameObject()->AddComponent<UICamera>();
  }
  // Pairs a widget with a BoxCollider, which the pointer needs in order to hit it.
  UIWidget* Box(const char* name, Vector3 at, int w, int h, Transform* parent = nullptr) {
    auto* widget = Add<UIWidget>(name, parent, at);
    widget->SetDimensions(w, h);
    widget->gameObject()->AddComponent<BoxCollider>();
    return widget;
  }
  // Design pixels to screen pixels, one to one, with the origin at (640, 360): x = -300 lands on
  // screen x 340.
  static Vector2 Screen(float x, float y) { return {640 + x, 360 + y}; }
  void MoveTo(float x, float y) {
    Input::QueueMouseMove(Screen(x, y));
    StepFrames(1);
  }
  // Press and release take separate frames, so a test can look at the control while the button is
  // held.
  void Button(bool down) {
    Input::QueueMouseButton(0, down);
    StepFrames(1);
  }
  // Takes three frames: move, press, release. The pointer stays at the place afterwards, which
  // matters to steps that follow without a move.
  void ClickAt(float x, float y) {
    MoveTo(x, y);
    Button(true);
    Button(false);
  }
};

TEST_F(ControlsTest, ButtonTintsByStateAndClicksOnlyWhileEnabled) {
  UIWidget* widget = Box("button", {}, 100, 40);
  widget->setColor(Color(0.2f, 0.4f, 0.6f, 1));
  auto* button = widget->gameObject()->AddComponent<UIButton>();
  int clicks = 0;
  UIButton* seen = nullptr;
  button->onClick.Add([&](UIButton&) {
    ++clicks;
    // current() is read inside the callback because it names the button just while its listeners
    // run; after the release it must be null again.
    seen = UIButton::current();
  });
  StepFrames(1);
  MoveTo(0, 0);
  EXPECT_EQ(button->state(), UIButton::State::Hover);
  EXPECT_EQ(widget->color(), button->hover);
  Button(true);
  EXPECT_EQ(widget->color(), button->pressed);
  Button(false);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(seen, button);
  EXPECT_EQ(UIButton::current(), nullptr);
  EXPECT_EQ(widget->color(), button->hover);
  MoveTo(300, 0);
  EXPECT_EQ(widget->color(), Color(0.2f, 0.4f, 0.6f, 1));

  button->setIsEnabled(false);
  EXPECT_EQ(widget->color(), button->disabledColor);
  // The pointer is on the disabled button, and the click must not reach the listeners: the count
  // stays at 1.
  ClickAt(0, 0);
  EXPECT_EQ(clicks, 1);
  button->setIsEnabled(true);
  // The pointer still rests on the button, yet enabling shows the widget's own colour and not the
  // hover colour. Hover returns with the next pointer event.
  EXPECT_EQ(widget->color(), Color(0.2f, 0.4f, 0.6f, 1));
  ClickAt(1, 0);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsTest, ButtonSwapsStateSprites) {
  auto* sprite = Add<UISprite>("button");
  sprite->SetDimensions(100, 40);
  sprite->setSpriteName("btn_normal");
  sprite->gameObject()->AddComponent<BoxCollider>();
  auto* button = sprite->gameObject()->AddComponent<UIButton>();
  // Just the pressed sprite is set. The name the sprite already carries serves as the normal one,
  // and the release must bring it back.
  button->pressedSprite = "btn_down";
  StepFrames(1);
  MoveTo(0, 0);
  EXPECT_EQ(sprite->spriteName(), "btn_normal");  // no hover sprite: the normal one
  Button(true);
  EXPECT_EQ(sprite->spriteName(), "btn_down");
  Button(false);
  EXPECT_EQ(sprite->spriteName(), "btn_normal");
}

// The tint follows the pointer and the enabled state the same way on a
// button and on a plain widget that carries only the tint, on its own
// widget or on a target object: every step of one script of events is
// checked against the state and the colour it must show.
TEST_F(ControlsTest, TintFollowsHoverPressAndDisableOnButtonsAndPlainWidgets) {
  struct Case {
    const char* name;
    bool button;    // a UIButton, else a UIButtonTint alone
    bool onTarget;  // tints a child widget named by tweenTarget
  };
  using State = UIButtonTint::State;
  const Color own(0.2f, 0.4f, 0.6f, 1);
  const Color boxColour(0.9f, 0.1f, 0.1f, 1);
  // The four cases are the combinations of component and target, and all run the same steps.
  for (const Case& c : {Case{"button, own widget", true, false}, Case{"tint alone, own widget", false, false},
                        Case{"tint alone, target widget", false, true}, Case{"button, target widget", true, true}}) {
    SCOPED_TRACE(c.name);
    UIWidget* box = Box("control", {}, 100, 40);
    UIWidget* target = box;
    if (c.onTarget) {
      box->setColor(boxColour);
      target = Add<UIWidget>("art", box->transform());
    }
    target->setColor(own);
    // Both branches end up as a UIButtonTint pointer, since a button is a tint too; that lets one
    // script drive either.
    UIButtonTint* tint =
        c.button ? box->gameObject()->AddComponent<UIButton>() : box->gameObject()->AddComponent<UIButtonTint>();
    // Set after both widgets have their colours and before the first frame, so the target's own
    // colour is what Normal must show.
    if (c.onTarget) tint->setTweenTarget(target->gameObject());
    tint->hover = Color(1, 1, 0, 1);
    tint->pressed = Color(0, 1, 0, 1);
    tint->disabledColor = Color(0.3f, 0.3f, 0.3f, 1);
    StepFrames(1);

    // The colour is copied when the list is built, so it holds the value the tint had then; the
    // action runs later, in the loop.
    struct Step {
      const char* what;
      std::function<void()> act;
      State state;
      Color colour;
    };
    // Every step starts from the state the one before left, so the order matters. Input while
    // disabled changes nothing. Enabling again gives Normal although the pointer is over the box,
    // and a state set by script lasts until the next pointer event, here a move of one pixel
    // within the box.
    const std::vector<Step> steps = {
        {"pointer over", [&] { MoveTo(0, 0); }, State::Hover, tint->hover},
        {"pressed", [&] { Button(true); }, State::Pressed, tint->pressed},
        {"released over it", [&] { Button(false); }, State::Hover, tint->hover},
        {"pointer away", [&] { MoveTo(300, 0); }, State::Normal, own},
        {"disabled by script", [&] { tint->setIsEnabled(false); }, State::Disabled, tint->disabledColor},
        {"hover while disabled", [&] { MoveTo(0, 0); }, State::Disabled, tint->disabledColor},
        {"press while disabled", [&] { Button(true); }, State::Disabled, tint->disabledColor},
        {"release while disabled", [&] { Button(false); }, State::Disabled, tint->disabledColor},
        {"enabled again", [&] { tint->setIsEnabled(true); }, State::Normal, own},
        {"behaviour switched off", [&] { tint->setEnabled(false); }, State::Disabled, tint->disabledColor},
        {"behaviour switched on", [&] { tint->setEnabled(true); }, State::Normal, own},
        {"state set by script", [&] { tint->setState(State::Pressed); }, State::Pressed, tint->pressed},
        {"the next event moves on", [&] { MoveTo(1, 0); }, State::Hover, tint->hover},
        {"and the next", [&] { MoveTo(300, 0); }, State::Normal, own},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.act();
      EXPECT_EQ(tint->state(), step.state);
      EXPECT_EQ(target->color(), step.colour);
      if (c.onTarget) {
        EXPECT_EQ(box->color(), boxColour) << "the collider's own widget is not the target";
      }
    }
    // Removes the box and its child at once. The next case puts its own box at the same place, and
    // a leftover would overlap it.
    Object::DestroyImmediate(box->gameObject());
  }
}

// A new target is tinted from then on and the old one gets its own colour
// back rather than keeping the hover colour.
TEST_F(ControlsTest, TintMovedToAnotherTargetGivesTheOldOneItsColourBack) {
  UIWidget* box = Box("control", {}, 100, 40);
  box->setColor(Color(0.2f, 0.4f, 0.6f, 1));
  auto* art = Add<UIWidget>("art", box->transform());
  art->setColor(Color(0.7f, 0.7f, 0.7f, 1));
  auto* tint = box->gameObject()->AddComponent<UIButtonTint>();
  StepFrames(1);
  // The tint must be showing hover when the target changes, otherwise there would be no colour to
  // hand over.
  MoveTo(0, 0);
  ASSERT_EQ(box->color(), tint->hover);
  // Takes effect without another frame: the old target gets its own colour back, the new one turns
  // to hover, and defaultColor now comes from the new target.
  tint->setTweenTarget(art->gameObject());
  EXPECT_EQ(box->color(), Color(0.2f, 0.4f, 0.6f, 1));
  EXPECT_EQ(art->color(), tint->hover);
  EXPECT_EQ(tint->defaultColor(), Color(0.7f, 0.7f, 0.7f, 1));
  MoveTo(300, 0);
  EXPECT_EQ(art->color(), Color(0.7f, 0.7f, 0.7f, 1));
}

// Templates written for the button before the tint was its own component
// load without a warning and keep every field; the tint alone loads on a
// plain widget; clones stay buttons with their fields.
TEST_F(ControlsTest, ButtonTemplatesWithTheOldFieldsLoadAndTintTemplatesToo) {
  // The type names in the JSON below can be resolved only once the components are registered.
  RegisterToolkitComponents();
  testing_support::LogCapture log;
  // The button's tweenTarget refers by id to the child "Art", which stands later in the same text,
  // so the reference can be resolved only after the children are known.
  GameObject* made = Instantiate(nlohmann::json::parse(R"({"name": "Btn", "layer": 5, "components": [
      {"type": "UIWidget", "width": 100, "height": 40, "color": [0.2, 0.4, 0.6, 1]},
      {"type": "BoxCollider"},
      {"type": "UIButton", "hover": [1, 1, 0, 1], "pressed": [0, 1, 0, 1], "disabledColor": [0.3, 0.3, 0.3, 1],
       "normalSprite": "n", "hoverSprite": "h", "pressedSprite": "p", "disabledSprite": "d",
       "tweenTarget": {"ref": 2}}],
    "children": [{"name": "Art", "id": 2, "layer": 5, "components": [{"type": "UIWidget", "color": [0.5, 0.5, 0.5, 1]}]}]})"),
                                 panel_->transform());
  GameObject* plain = Instantiate(nlohmann::json::parse(R"({"name": "Card", "layer": 5, "components": [
      {"type": "UIWidget", "width": 80, "height": 80},
      {"type": "BoxCollider"},
      {"type": "UIButtonTint", "hover": [0, 0, 1, 1], "pressed": [1, 0, 0, 1], "disabledColor": [0, 0, 0, 1]}]})"),
                                  panel_->transform());
  for (const auto& line : log.lines()) {
    EXPECT_NE(line.type, LogType::Warning) << line.message;
    EXPECT_NE(line.type, LogType::Error) << line.message;
  }
  ASSERT_NE(made, nullptr);
  ASSERT_NE(plain, nullptr);
  auto* button = made->GetComponent<UIButton>();
  ASSERT_NE(button, nullptr);
  // Looking up the tint type must return the very same component, not a second one beside the
  // button.
  EXPECT_EQ(made->GetComponent<UIButtonTint>(), button) << "a button is found as a tint too";
  EXPECT_EQ(button->hover, Color(1, 1, 0, 1));
  EXPECT_EQ(button->pressed, Color(0, 1, 0, 1));
  EXPECT_EQ(button->disabledColor, Color(0.3f, 0.3f, 0.3f, 1));
  EXPECT_EQ((std::vector<std::string>{button->normalSprite, button->hoverSprite, button->pressedSprite,
                                      button->disabledSprite}),
            (std::vector<std::string>{"n", "h", "p", "d"}));
  EXPECT_EQ(button->tweenTarget(), made->transform()->Find("Art")->gameObject());
  auto* tint = plain->GetComponent<UIButtonTint>();
  ASSERT_NE(tint, nullptr);
  // The reverse does not hold: a bare tint is not found as a button.
  EXPECT_EQ(plain->GetComponent<UIButton>(), nullptr);
  EXPECT_EQ(tint->hover, Color(0, 0, 1, 1));

  // Both objects start at the panel's middle. Moved to -300, the card covers -340 to -260, clear
  // of the button's -50 to 50, so each can be hovered alone.
  plain->transform()->setLocalPosition({-300, 0, 0});
  StepFrames(1);
  MoveTo(0, 0);
  // Hovering the button's collider must colour the child it refers to.
  EXPECT_EQ(made->transform()->Find("Art")->GetComponent<UIWidget>()->color(), Color(1, 1, 0, 1));
  MoveTo(-300, 0);
  EXPECT_EQ(plain->GetComponent<UIWidget>()->color(), Color(0, 0, 1, 1));

  // Copies the live object instead of parsing JSON, so this checks that cloning keeps the derived
  // type along with its fields.
  GameObject* copy = Instantiate(made, panel_->transform());
  auto* copied = copy->GetComponent<UIButton>();
  ASSERT_NE(copied, nullptr) << "a clone of a button is a button, not a bare tint";
  EXPECT_EQ(copied->hover, Color(1, 1, 0, 1));
  EXPECT_EQ(copied->pressedSprite, "p");
}

TEST_F(ControlsTest, TogglesFlipAndGroupsStayExclusive) {
  // Builds a toggle with a child widget as its mark; the mark's alpha shows the value, 1 for on
  // and 0 for off. The first toggle gets group 0, which the clicks below show to be free of
  // exclusivity, and the other two share group 1.
  auto toggle = [this](const char* name, float x, int group) {
    UIWidget* box = Box(name, {x, 0, 0}, 50, 50);
    auto* mark = Add<UIWidget>("mark", box->transform());
    auto* t = box->gameObject()->AddComponent<UIToggle>();
    t->group = group;
    t->setActiveSprite(mark);
    return t;
  };
  UIToggle* solo = toggle("solo", -300, 0);
  UIToggle* a = toggle("a", 0, 1);
  UIToggle* b = toggle("b", 100, 1);
  std::vector<std::string> changes;
  // One list collects the notices of all three toggles, so it also shows the order between them.
  for (UIToggle* t : {solo, a, b}) {
    t->onChange.Add([&changes](UIToggle& changed) {
      changes.push_back(changed.gameObject()->name() + (changed.value() ? " on" : " off"));
      EXPECT_EQ(UIToggle::current(), &changed);
    });
  }
  StepFrames(1);
  ClickAt(-300, 0);
  ClickAt(-300, 0);
  EXPECT_EQ(changes, (std::vector<std::string>{"solo on", "solo off"}));
  EXPECT_FLOAT_EQ(solo->activeSprite()->alpha(), 0.0f);
  changes.clear();
  ClickAt(0, 0);
  ClickAt(100, 0);
  ClickAt(100, 0);  // the group keeps one on
  // The second click switches the old toggle off and reports that before the new one reports on.
  // The third click hits the toggle that is already on and gives no notice.
  EXPECT_EQ(changes, (std::vector<std::string>{"a on", "a off", "b on"}));
  EXPECT_EQ(UIToggle::GetActiveToggle(1), b);
  EXPECT_FLOAT_EQ(a->activeSprite()->alpha(), 0.0f);
  EXPECT_FLOAT_EQ(b->activeSprite()->alpha(), 1.0f);
  // With this set, a click may switch off the last active toggle of the group, which leaves
  // GetActiveToggle with null.
  b->optionCanBeNone = true;
  ClickAt(100, 0);
  EXPECT_EQ(UIToggle::GetActiveToggle(1), nullptr);
}

// A listener that destroys a toggle while the group is being switched: the
// switch stops at once for a destroyed setter and goes on for the others.
TEST_F(ControlsTest, ToggleListenersMayDestroyTogglesOfTheGroupWhileItSwitches) {
  struct Case {
    const char* name;
    bool destroySetter;  // else the listener destroys its own toggle
  };
  for (const Case& c : {Case{"setter destroyed", true}, Case{"own toggle destroyed", false}}) {
    SCOPED_TRACE(c.name);
    auto toggle = [this](const char* name, float x) {
      UIWidget* box = Box(name, {x, 0, 0}, 50, 50);
      auto* mark = Add<UIWidget>("mark", box->transform());
      auto* t = box->gameObject()->AddComponent<UIToggle>();
      t->group = 7;
      t->setActiveSprite(mark);
      return t;
    };
    UIToggle* a = toggle("a", 0);
    UIToggle* b = toggle("b", 100);
    // Switched on before the listeners exist, so the first notice recorded is the one for
    // switching it off.
    a->setValue(true);
    // Handles are taken while both toggles live. After the switch one of the raw pointers dangles,
    // and the handle is the way to ask whether its object is gone.
    const Handle<UIToggle> setter = b->handle<UIToggle>();
    const Handle<UIToggle> own = a->handle<UIToggle>();
    std::vector<std::string> changes;
    a->onChange.Add([&](UIToggle& changed) {
      changes.push_back(std::string("a ") + (changed.value() ? "on" : "off"));
      // Runs from within b->setValue(true), while the group switches this toggle off. In the first
      // case it destroys the very toggle whose setter is still on the stack.
      Object::DestroyImmediate(c.destroySetter ? b->gameObject() : a->gameObject());
    });
    b->onChange.Add([&](UIToggle&) { changes.push_back("b changed"); });
    b->setValue(true);
    if (c.destroySetter) {
      EXPECT_FALSE(setter.alive());
      // The setter is gone, so its own notice must not follow.
      EXPECT_EQ(changes, (std::vector<std::string>{"a off"}));
      // Destroys just the survivor, the other being gone already. The next case uses the same
      // group number and must find it empty.
      Object::DestroyImmediate(a->gameObject());
    } else {
      EXPECT_FALSE(own.alive());
      EXPECT_EQ(changes, (std::vector<std::string>{"a off", "b changed"}));
      EXPECT_EQ(UIToggle::GetActiveToggle(7), b);
      EXPECT_FLOAT_EQ(b->activeSprite()->alpha(), 1.0f);
      Object::DestroyImmediate(b->gameObject());
    }
    // Must be cleared even when the toggle was destroyed during its own notification.
    EXPECT_EQ(UIToggle::current(), nullptr);
  }
}

// A listener that destroys the pressed object from inside the pointer's
// notifications: the camera reads the object again after each one and stops
// telling it once it is gone.
TEST_F(ControlsTest, PointerListenersMayDestroyThePressedObject) {
  struct Case {
    const char* name;
    bool onRelease;  // else on the click
  };
  for (const Case& c : {Case{"destroyed on release", true}, Case{"destroyed on click", false}}) {
    SCOPED_TRACE(c.name);
    UIWidget* widget = Box("target", {}, 100, 40);
    auto* button = widget->gameObject()->AddComponent<UIButton>();
    // The button's object dies during the click, so the callbacks and the final check go through a
    // handle instead of the raw pointer.
    const Handle<GameObject> target = widget->gameObject()->handle<GameObject>();
    int clicks = 0;
    button->onClick.Add([&clicks](UIButton&) { ++clicks; });
    // These lists belong to UICamera and outlive the case, whereas the callbacks capture its
    // locals by reference. Both tokens must therefore be removed before the iteration ends.
    const auto pressToken = UICamera::onPress().Add([&](GameObject* object, bool down) {
      if (c.onRelease && !down && object == target.get()) Object::DestroyImmediate(object);
    });
    const auto clickToken = UICamera::onClick().Add([&](GameObject* object) {
      if (!c.onRelease && object == target.get()) Object::DestroyImmediate(object);
    });
    StepFrames(1);
    ClickAt(0, 0);
    ClickAt(0, 0);  // a second click at the same place finds nothing there
    UICamera::onPress().Remove(pressToken);
    UICamera::onClick().Remove(clickToken);
    EXPECT_FALSE(target.alive());
    // Destroyed on release, the object never gets its click, so the count is 0. Destroyed on
    // click, the button has already been told when the global callback runs, so the count is 1.
    EXPECT_EQ(clicks, c.onRelease ? 0 : 1);
    // Takes the pointer off the spot where the next case places its widget.
    MoveTo(300, 0);
  }
}

TEST_F(ControlsTest, ProgressBarFillsSizesAndSteps) {
  auto* holder = Child("bar");
  auto* bar = holder->AddComponent<UIProgressBar>();
  auto* plain = Add<UIWidget>("fg", holder->transform());
  // The size at the time the widget becomes the foreground counts as full: a value of 0.25 gives
  // 200 * 0.25 = 50 wide, with the height left alone.
  plain->SetDimensions(200, 20);
  bar->setForegroundWidget(plain);
  bar->setValue(0.25f);
  EXPECT_EQ(plain->width(), 50);
  EXPECT_EQ(plain->height(), 20);
  bar->setValue(1.0f);
  EXPECT_EQ(plain->width(), 200);  // the full size is kept, not the shrunk one

  auto* filled = Add<UISprite>("filled", holder->transform());
  // A filled sprite shows the value through its fill amount. The bar also sets the sprite's
  // direction: top to bottom becomes a vertical fill that is inverted.
  filled->setType(UISprite::Type::Filled);
  bar->setForegroundWidget(filled);
  bar->fillDirection = UIProgressBar::FillDirection::TopToBottom;
  bar->setValue(0.4f);
  EXPECT_FLOAT_EQ(filled->fillAmount(), 0.4f);
  EXPECT_EQ(filled->fillDirection(), UISprite::FillDirection::Vertical);
  EXPECT_TRUE(filled->invert());

  // Added after the earlier changes, so it counts from here: 0.4 to 0.5, 0.5 to 0 and 0 to 1 make
  // three notices.
  int notices = 0;
  bar->onChange.Add([&notices](UIProgressBar&) { ++notices; });
  bar->numberOfSteps = 5;  // 0, .25, .5, .75, 1
  bar->setValue(0.6f);
  EXPECT_FLOAT_EQ(bar->value(), 0.5f);
  bar->setValue(0.55f);  // the same step: no notice
  // Not a number is taken as 0, and the 7 further down is clamped to 1.
  bar->setValue(std::nanf(""));
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  bar->setValue(7);
  EXPECT_FLOAT_EQ(bar->value(), 1.0f);
  EXPECT_EQ(notices, 3);
}

class SliderTest : public ControlsTest {
 protected:
  // On this track a point x stands for the value (x + 100) / 200. Starting in the middle at 0.5
  // leaves room for a change in either direction.
  void SetUp() override {
    ControlsTest::SetUp();
    // A 200-wide track from -100 to 100 on its own object.
    track_ = Box("slider", {}, 200, 30);
    slider_ = track_->gameObject()->AddComponent<UISlider>();
    slider_->setBackgroundWidget(track_);
    slider_->setValue(0.5f);
    StepFrames(1);
  }
  UIWidget* track_ = nullptr;
  UISlider* slider_ = nullptr;
};

TEST_F(SliderTest, PressJumpsToThePointUnlessItFollowsDragsOnly) {
  // x = 50 stands for (50 + 100) / 200 = 0.75.
  MoveTo(50, 0);
  Button(true);
  EXPECT_FLOAT_EQ(slider_->value(), 0.75f);
  Button(false);
  // From now on a press alone must not move the value: x = -50 would give 0.25, but it stays at
  // 0.75.
  slider_->isDragSV = true;
  MoveTo(-50, 0);
  Button(true);
  EXPECT_FLOAT_EQ(slider_->value(), 0.75f);
  Button(false);
}

// Gestures: the first movement, then a further one; where the value ends.
struct GestureCase {
  // The first movement starts at the middle of the track and the second is added to it. In every
  // row the second runs along the track, so a refusal can come from the first alone.
  const char* name;
  bool vertical;
  Vector2 first;
  Vector2 then;
  bool moves;
};

class SliderGesture : public SliderTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(SliderGesture, OnlyTheFirstMovementDecides) {
  const GestureCase& c = GetParam();
  // Turns the track upright, which also turns round which direction counts as along.
  if (c.vertical) {
    track_->SetDimensions(30, 200);
    slider_->fillDirection = UIProgressBar::FillDirection::BottomToTop;
  }
  slider_->isDragSV = true;  // keep the press from moving it
  int finished = 0;
  slider_->onDragFinished.Add([&finished](UISlider&) { ++finished; });
  MoveTo(0, 0);
  Button(true);
  // Past the drag threshold at once, so the first drag event carries `first`.
  MoveTo(c.first.x, c.first.y);
  MoveTo(c.first.x + c.then.x, c.first.y + c.then.y);
  // Read while the button is still down, so it shows what dragging did and not what the release
  // may do.
  const float during = slider_->value();
  Button(false);
  // The end of the drag is reported once, even for a gesture that was refused.
  EXPECT_EQ(finished, 1);
  // The release makes the slider ready to judge the next gesture afresh.
  EXPECT_TRUE(slider_->mFirstDrag);
  if (c.moves) {
    EXPECT_NE(during, 0.5f);
  } else {
    EXPECT_FLOAT_EQ(during, 0.5f);
  }
}

// The row at 45 degrees sets the tie: equal movement along and across counts as along.
INSTANTIATE_TEST_SUITE_P(Cases, SliderGesture,
                         ::testing::Values(GestureCase{"horizontal_mostly_along", false, {10, 3}, {40, 0}, true},
                                           GestureCase{"horizontal_mostly_across", false, {3, 10}, {40, 0}, false},
                                           GestureCase{"horizontal_leftwards", false, {-10, 3}, {-40, 0}, true},
                                           GestureCase{"horizontal_at_45_degrees", false, {10, 10}, {40, 0}, true},
                                           GestureCase{"vertical_mostly_along", true, {3, 10}, {0, 40}, true},
                                           GestureCase{"vertical_mostly_across", true, {10, 3}, {0, 40}, false}),
                         [](const ::testing::TestParamInfo<GestureCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SliderTest, ARejectedGestureEndsOnlyWithTheRelease) {
  // Calls the check directly, without a pointer. The first movement goes mostly across this
  // horizontal track and is refused, and that verdict holds for the gesture, even for a movement
  // straight along it.
  EXPECT_FALSE(slider_->DragVaild({3, 10}));
  EXPECT_FALSE(slider_->DragVaild({50, 0}));  // still the same gesture
  // The release clears the verdict, so the same movement is accepted next.
  slider_->OnPress(false);
  EXPECT_TRUE(slider_->DragVaild({50, 0}));
  slider_->OnPress(false);
  // No movement is answered with false but settles nothing: the flag stays set and the next
  // movement decides.
  EXPECT_FALSE(slider_->DragVaild({0, 0}));  // no direction: undecided
  EXPECT_TRUE(slider_->mFirstDrag);
  EXPECT_TRUE(slider_->DragVaild({5, 1}));
}

}  // namespace
}  // namespace kelvo::gui

namespace kelvo::gui {
namespace {

class InputFieldTest : public ControlsTest {
 protected:
  // The label is a child of the field and is not handed to the input here; the tests read it to
  // see what the input shows. The default text is set before the first frame.
  void SetUp() override {
    ControlsTest::SetUp();
    UIWidget* box = Box("field", {}, 300, 40);
    label_ = Add<UILabel>("Label", box->transform());
    input_ = box->gameObject()->AddComponent<UIInput>();
    input_->defaultText = "name";
    StepFrames(1);
  }
  // Delivers the whole string within one frame.
  void Type(const std::string& text) {
    Input::QueueText(text);
    StepFrames(1);
  }
  // Key down and key up go into separate frames.
  void Key(const char* key) {
    Input::QueueKey(key, true);
    StepFrames(1);
    Input::QueueKey(key, false);
    StepFrames(1);
  }
  UILabel* label_ = nullptr;
  UIInput* input_ = nullptr;
};

TEST_F(InputFieldTest, TypingNeedsTheSelectionAndEditsTheValue) {
  EXPECT_EQ(label_->text(), "name");
  // Nothing is selected yet, so this text must be dropped, not kept for later.
  Type("ignored");
  EXPECT_EQ(input_->value(), "");
  ClickAt(0, 0);
  EXPECT_TRUE(input_->isSelected());
  // Looks like a colour code on purpose: the value must keep it literally, and the label must not
  // read it as markup.
  Type("ab[ff0000]");
  Type("中文");
  EXPECT_EQ(input_->value(), "ab[ff0000]中文");
  EXPECT_FALSE(label_->supportEncoding);  // shown as typed
  Key("backspace");
  // The character removed takes three bytes in UTF-8, so cutting a single byte would leave broken
  // text.
  EXPECT_EQ(input_->value(), "ab[ff0000]中");  // a whole character goes
  int submitted = 0;
  input_->onSubmit.Add([&submitted](UIInput&) { ++submitted; });
  Key("return");
  EXPECT_EQ(submitted, 1);
  // The field covers -150 to 150 by -20 to 20, so this press lands outside it. The selection goes
  // but the value stays.
  ClickAt(400, 300);  // elsewhere: deselected
  EXPECT_FALSE(input_->isSelected());
  Type("x");
  EXPECT_EQ(input_->value(), "ab[ff0000]中");
}

TEST_F(InputFieldTest, LimitsValidationAndPasswords) {
  // A limit of 0 means none. The limit counts characters and not bytes: two of the three Chinese
  // characters remain. Integer accepts a minus sign just at the front, so "-12a-3" becomes "-123";
  // Float keeps the first point, so "1.2.3x" becomes "1.23". Line breaks are dropped.
  struct Case {
    UIInput::Validation validation;
    int limit;
    std::string typed;
    std::string value;
  } cases[] = {
      {UIInput::Validation::None, 3, "abcdef", "abc"},
      {UIInput::Validation::None, 2, "中文字", "中文"},
      {UIInput::Validation::Integer, 0, "-12a-3", "-123"},
      {UIInput::Validation::Float, 0, "1.2.3x", "1.23"},
      {UIInput::Validation::Alphanumeric, 0, "a b_c9!", "abc9"},
      {UIInput::Validation::None, 0, "line\nbreak", "linebreak"},
  };
  for (const Case& c : cases) {
    // The rules must be in place before setValue, which applies them to text set by script as
    // well. Each value replaces the last, so the rows do not depend on one another.
    input_->validation = c.validation;
    input_->characterLimit = c.limit;
    input_->setValue(c.typed);
    EXPECT_EQ(input_->value(), c.value) << c.typed;
  }
  input_->inputType = UIInput::InputType::Password;
  input_->validation = UIInput::Validation::None;
  input_->characterLimit = 0;
  input_->setValue("秘密pw");
  // One star per character: the text has four characters but eight bytes.
  EXPECT_EQ(label_->text(), "****");
}

}  // namespace
}  // namespace kelvo::gui
