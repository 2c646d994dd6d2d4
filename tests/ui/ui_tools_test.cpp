/*
 * Checks the static UITools helpers against small object trees built under a "UI Root / Screen"
 * pair. Each test builds its own branch, calls a helper, then reads the result back from the
 * objects themselves. Refused input is checked through a LogCapture, which has to exist before the
 * call whose message it should hold. The colour tests extend the base fixture with one visible
 * sprite and one label on an inactive object, and step frames where a change is tweened.
 */
#include "ui/UITools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/layers.h"
#include "engine/render/material.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "toolkit/UICamera.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITweener.h"
#include "toolkit/UIWidget.h"

using kelvo::Color;
using kelvo::GameObject;
using kelvo::Vector3;
using kelvo::gui::UILabel;
using kelvo::gui::UIPanel;
using kelvo::gui::UISprite;
using kelvo::gui::UIWidget;
using testing_support::LogCapture;

namespace {

// Absolute tolerance for values that went through float arithmetic. Some of the angle checks use a
// looser 1e-3.
constexpr float kEps = 1e-4f;

// Compares each channel on its own, so a failure shows which one is off; `what` tells apart
// several calls within one test.
void ExpectColor(const Color& expected, const Color& actual, const std::string& what) {
  EXPECT_NEAR(expected.r, actual.r, kEps) << what;
  EXPECT_NEAR(expected.g, actual.g, kEps) << what;
  EXPECT_NEAR(expected.b, actual.b, kEps) << what;
  EXPECT_NEAR(expected.a, actual.a, kEps) << what;
}

// A UI root object with a screen under it: UI Root / Screen.
class UIToolsTest : public testing_support::EngineTest {
 protected:
  // Derived fixtures call this first, because they hang their own objects under screen_. The
  // UIRoot component matters for the path tests: it marks the object at which an upward walk ends.
  void SetUp() override {
    EngineTest::SetUp();
    uiRoot_ = GameObject::Create("UI Root");
    uiRoot_->AddComponent<kelvo::gui::UIRoot>();
    screen_ = Child("Screen", uiRoot_);
  }

  // Nothing here keeps names unique or non-empty, and the lookup tests depend on that: they create
  // siblings with the same name and a child named "".
  static GameObject* Child(const char* name, GameObject* parent) {
    return GameObject::Create(name, parent->transform());
  }

  GameObject* uiRoot_ = nullptr;
  GameObject* screen_ = nullptr;
};

// --- lookup and paths ----------------------------------------------------------

TEST_F(UIToolsTest, PathWalkFindsTheFirstChildOfEachNameAndReportsTheFirstMissingPart) {
  // Both B's get a child C, so a lookup that entered the wrong B would still find something.
  // Comparing pointers, not just testing for null, is what tells the two apart.
  GameObject* a = Child("A", screen_);
  GameObject* firstB = Child("B", a);
  GameObject* secondB = Child("B", a);
  GameObject* c = Child("C", secondB);
  Child("C", firstB);

  struct Case {
    std::string path;
    GameObject* expected;
  };
  const std::vector<Case> cases = {
      {"", screen_},
      {"A", a},
      {"A/B", firstB},  // two children named B: the first in child order
      {"A/B/C", firstB->transform()->GetChild(0)->gameObject()},
      {"A/X/C", nullptr},
      {"A/B/C/D", nullptr},
      {"A/", nullptr},  // an empty part names a child called ""
      {"a", nullptr},   // names compare exactly
  };
  for (const Case& test : cases) {
    // A new capture for each case, so the count below covers one lookup only.
    LogCapture log;
    EXPECT_EQ(UITools::GetGameObject(test.path, screen_), test.expected) << test.path;
    // The message carries the whole path, not the part that failed. "A/X/C" breaks off at X and
    // must log once, not again for C.
    const int errors =
        log.Count(kelvo::LogType::Error, "Cascade Name  \"" + test.path + "\"  is  an  invalid node path.");
    EXPECT_EQ(errors, test.expected == nullptr ? 1 : 0) << test.path << "\n" << log.Dump();
  }
  // The second B's C is found from that B, never from the path above.
  EXPECT_EQ(UITools::GetGameObject("C", secondB), c);
  // The same name gives different objects depending on the start: "C" from the second B is `c`,
  // while the full path goes through the first B.
  EXPECT_NE(UITools::GetGameObject("A/B/C", screen_), c);
}

TEST_F(UIToolsTest, ObjectArgumentsResolveFromComponents) {
  GameObject* a = Child("A", screen_);
  auto* widget = a->AddComponent<UIWidget>();
  EXPECT_EQ(UITools::GetGameObject(widget), a);
  EXPECT_EQ(UITools::GetGameObject(a), a);
  // A null object is a valid argument and yields null.
  EXPECT_EQ(UITools::GetGameObject(nullptr), nullptr);
  // A component as the walk's root and as GetChildObject's parent.
  GameObject* b = Child("B", a);
  // The walk starts at the object that carries the widget, so "B" is looked for among the children
  // of A.
  EXPECT_EQ(UITools::GetGameObject("B", widget), b);
  EXPECT_EQ(UITools::GetChildObject("B", widget), b);
  EXPECT_EQ(UITools::GetChildObject("Z", widget), nullptr);
}

TEST_F(UIToolsTest, ComponentLookupNamesTheMissingNodeOrComponent) {
  GameObject* a = Child("A", screen_);
  GameObject* title = Child("Title", a);
  auto* label = title->AddComponent<UILabel>();
  // Gives the empty name something to find. GetUIComponent with "" has to reach this sprite,
  // whereas GetGameObject with "" returns the root it was given.
  GameObject* unnamed = Child("", screen_);
  auto* unnamedSprite = unnamed->AddComponent<UISprite>();

  {
    // A successful lookup must log nothing at all, so the capture is checked for being empty.
    LogCapture log;
    EXPECT_EQ(UITools::GetUIComponent<UILabel>("A/Title", screen_), label);
    EXPECT_EQ(log.lines().size(), 0u) << log.Dump();
  }
  {
    LogCapture log;
    // The node exists but carries a UILabel. The error then names the component type and the
    // node's own name, "Title", rather than the path.
    EXPECT_EQ(UITools::GetUIComponent<UISprite>("A/Title", screen_), nullptr);
    EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "Component UISprite doesn't  found in GameObject  \"Title\""))
        << log.Dump();
  }
  {
    LogCapture log;
    // Here the node itself is missing, so the error is the path message, and it must appear once
    // although two things, node and component, were asked for.
    EXPECT_EQ(UITools::GetUIComponent<UILabel>("A/Nope", screen_), nullptr);
    EXPECT_EQ(log.Count(kelvo::LogType::Error, "Cascade Name  \"A/Nope\"  is  an  invalid node path."), 1)
        << log.Dump();
  }
  // The empty path is a child named "", not the root itself.
  EXPECT_EQ(UITools::GetUIComponent<UISprite>("", screen_), unnamedSprite);
}

TEST_F(UIToolsTest, PathStopsBelowTheUIRootOrTheCameraObject) {
  GameObject* c = Child("C", Child("B", Child("A", uiRoot_)));
  // The UI Root's own name is left out of the path. The flag makes no difference in this tree, and
  // a Transform serves as well as its GameObject.
  EXPECT_EQ(UITools::GetGameObjectPath(c, true), "A/B/C");
  EXPECT_EQ(UITools::GetGameObjectPath(c, false), "A/B/C");
  EXPECT_EQ(UITools::GetGameObjectPath(c->GetComponent<kelvo::Transform>(), false), "A/B/C");

  // The walk stops at the object named "UICamera"; another camera under the
  // root, even one with event handling, is a level of the path.
  struct CameraCase {
    const char* name;
    bool eventCamera;
    const char* path;
  };
  // The loop's `c` hides the GameObject above. Its cases separate name from function: "UICamera"
  // ends the path with or without the event component, while "TopCamera" with that component is
  // still listed.
  for (const CameraCase& c :
       {CameraCase{"UICamera", true, "Window/Dialog"}, CameraCase{"UICamera", false, "Window/Dialog"},
        CameraCase{"TopCamera", true, "TopCamera/Window/Dialog"}}) {
    SCOPED_TRACE(c.name);
    // The camera objects pile up under the root, two of them with the same name. That does no
    // harm, because the path is built upwards from the dialog and never looks at siblings.
    GameObject* cameraObject = Child(c.name, uiRoot_);
    cameraObject->AddComponent<kelvo::Camera>();
    if (c.eventCamera) cameraObject->AddComponent<kelvo::gui::UICamera>();
    EXPECT_EQ(UITools::GetGameObjectPath(Child("Dialog", Child("Window", cameraObject)), false), c.path);
  }

  // Without a UI root above it, the top object is part of the path.
  GameObject* loose = GameObject::Create("Loose");
  EXPECT_EQ(UITools::GetGameObjectPath(Child("Leaf", loose), false), "Loose/Leaf");
  // The root is where the walk stops, so its own path is empty. Null gives the same empty string,
  // so a caller can't tell the two apart by the result.
  EXPECT_EQ(UITools::GetGameObjectPath(uiRoot_, false), "");
  EXPECT_EQ(UITools::GetGameObjectPath(nullptr, false), "");
}

// --- hierarchy ----------------------------------------------------------------

TEST_F(UIToolsTest, SetParentResetsTheLocalPlacementAndTakesOnlyTheChildsLayer) {
  // Outside the UI root, so world and design units agree.
  GameObject* parent = GameObject::Create("Parent");
  // A layer other than the default 0, so that taking it over is visible on the child.
  parent->setLayer(5);
  parent->transform()->setLocalPosition({100, 0, 0});
  GameObject* moved = GameObject::Create("Moved");
  GameObject* grandChild = Child("Grand", moved);
  // Position, scale and rotation all start away from their defaults, so each reset below is really
  // tested.
  moved->transform()->setLocalPosition({7, 8, 9});
  moved->transform()->setLocalScale({2, 2, 2});
  moved->transform()->setLocalEulerAngles({0, 0, 30});

  // The moved object is returned, not the parent.
  EXPECT_EQ(UITools::SetParent(parent, moved), moved);
  EXPECT_EQ(moved->transform()->parent(), parent->transform());
  EXPECT_EQ(moved->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(moved->transform()->localScale(), Vector3::one());
  EXPECT_NEAR(moved->transform()->localEulerAngles().z, 0.0f, kEps);
  EXPECT_EQ(moved->layer(), 5);
  // Only the moved object takes the parent's layer; its own children keep theirs.
  // SetGameObjectLayer is the call that reaches a whole tree.
  EXPECT_EQ(grandChild->layer(), 0);

  // Without the reset the local values stay (the world placement does not).
  GameObject* kept = GameObject::Create("Kept");
  kept->transform()->setLocalPosition({7, 0, 0});
  // The parent may be given as a component. The local x of 7 is kept, so in the world the object
  // jumps from 7 to 100 + 7 = 107.
  UITools::SetParentNoReset(parent->GetComponent<kelvo::Transform>(), kept);
  EXPECT_EQ(kept->transform()->localPosition(), Vector3(7, 0, 0));
  EXPECT_NEAR(kept->transform()->position().x, 107.0f, kEps);
}

TEST_F(UIToolsTest, CloneCopiesTheTreeActiveAndNamedUnderTheGivenRoot) {
  GameObject* source = Child("Item", screen_);
  source->transform()->setLocalPosition({30, 40, 0});
  source->transform()->setLocalScale({3, 3, 3});
  source->transform()->setLocalEulerAngles({0, 0, 90});
  Child("Icon", source)->AddComponent<UISprite>();
  // The source is switched off so that the copy's active state can't simply be inherited: the
  // clone has to turn it on, and must leave the source off.
  source->SetActive(false);
  GameObject* list = Child("List", screen_);
  list->transform()->setLocalPosition({500, 0, 0});

  // The list stands at x = 500, but the copy's local position is zero, so it appears at the list's
  // origin rather than at the source's (30, 40).
  GameObject* copy = UITools::CloneGameObject(source, list, "Item_1");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  EXPECT_EQ(copy->name(), "Item_1");
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_FALSE(source->activeSelf());
  EXPECT_EQ(copy->transform()->parent(), list->transform());
  EXPECT_EQ(copy->transform()->localPosition(), Vector3::zero());
  EXPECT_EQ(copy->transform()->localScale(), Vector3::one());
  // Rotation is the exception: position and scale are reset, while the source's 90 degrees about z
  // carry over to the copy.
  EXPECT_NEAR(copy->transform()->localEulerAngles().z, 90.0f, 1e-3f);
  // The assertion stops the test here if the child is missing, because the next line reads child
  // 0.
  ASSERT_EQ(copy->transform()->childCount(), 1);
  EXPECT_NE(copy->transform()->GetChild(0)->gameObject()->GetComponent<UISprite>(), nullptr);

  LogCapture log;
  // Without a source there is nothing to copy: the result is null, with a single warning.
  EXPECT_EQ(UITools::CloneGameObject(nullptr, list, "x"), nullptr);
  EXPECT_EQ(log.Count(kelvo::LogType::Warning, "CloneGameObject"), 1);
}

TEST_F(UIToolsTest, NamingEnablingAndActivationRefuseWhatTheyCannotTreat) {
  GameObject* item = Child("Item", screen_);
  auto* widget = item->AddComponent<UIWidget>();
  auto* collider = item->AddComponent<kelvo::BoxCollider>();

  UITools::SetGameObjectName(item, "Renamed");
  EXPECT_EQ(item->name(), "Renamed");
  {
    LogCapture log;
    // Renaming takes a GameObject only. A component on it is refused with a warning and the
    // object's name stays, unlike the lookups, which accept either.
    UITools::SetGameObjectName(widget, "Other");
    EXPECT_EQ(item->name(), "Renamed");
    EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "[SetGameObjectName]   obj is not GameObject  "));
  }

  // A widget and a collider are both switched through the same call, which sets the component's
  // own flag and not the object's active state.
  UITools::SetComponentEnable(widget, false);
  UITools::SetComponentEnable(collider, false);
  EXPECT_FALSE(widget->enabled());
  EXPECT_FALSE(collider->enabled());
  UITools::SetComponentEnable(collider, true);
  EXPECT_TRUE(collider->enabled());
  {
    LogCapture log;
    // A Transform and a GameObject can't be enabled or disabled. The requested value is part of
    // the warning, so the True and the False call are counted separately.
    UITools::SetComponentEnable(item->transform(), true);
    UITools::SetComponentEnable(item, false);
    EXPECT_EQ(log.Count(kelvo::LogType::Warning, "obj can not  set Enable True"), 1) << log.Dump();
    EXPECT_EQ(log.Count(kelvo::LogType::Warning, "obj can not  set Enable False"), 1) << log.Dump();
  }

  // Passing a component acts on the object that holds it: the widget is given, but `item` goes
  // inactive.
  UITools::ShowHide(widget, false);
  EXPECT_FALSE(item->activeSelf());
  UITools::ShowHide(item, true);
  EXPECT_TRUE(item->activeSelf());
  UITools::ShowHide(nullptr, true);  // nothing happens
}

TEST_F(UIToolsTest, LayerReachesEveryDescendantActiveOrNot) {
  GameObject* top = Child("Top", screen_);
  GameObject* hidden = Child("Hidden", top);
  // An inactive object in the middle of the chain: the layer has to pass through it and still
  // reach Deep.
  hidden->SetActive(false);
  GameObject* deep = Child("Deep", hidden);

  UITools::SetGameObjectLayer(top, 9);
  for (GameObject* go : {top, hidden, deep}) EXPECT_EQ(go->layer(), 9) << go->name();
  // The parent keeps its layer, so the change runs downwards only.
  EXPECT_EQ(screen_->layer(), 0);

  const int uiLayer = kelvo::LayerMask::NameToLayer("UI");
  // Guards the comparison below: if the layer "UI" were not defined, the test would end here
  // instead of comparing with a negative index.
  ASSERT_GE(uiLayer, 0);
  UITools::SetGameObjectLayer(top, "UI");
  EXPECT_EQ(deep->layer(), uiLayer);

  LogCapture log;
  // An unknown name changes nothing. The tree keeps the UI layer set just before, and the error
  // names the layer that was asked for.
  UITools::SetGameObjectLayer(top, "NoSuchLayer");
  EXPECT_EQ(deep->layer(), uiLayer);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "NoSuchLayer"));
  // A null object is only warned about, and the message carries the requested layer number.
  UITools::SetGameObjectLayer(nullptr, 3);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "SetGameObjectLayer go is null, layer = 3"));
}

// World positions are reached by adding or subtracting the parent's offset, so they are compared
// with a tolerance. Local values written directly are compared exactly below.
void ExpectNear(const Vector3& expected, const Vector3& actual, const char* what) {
  EXPECT_NEAR(expected.x, actual.x, kEps) << what;
  EXPECT_NEAR(expected.y, actual.y, kEps) << what;
  EXPECT_NEAR(expected.z, actual.z, kEps) << what;
}

TEST_F(UIToolsTest, TransformSettersWriteWorldOrLocalValues) {
  // Outside the UI root, so world and design units agree.
  GameObject* parent = GameObject::Create("Parent");
  // The offset makes world and local values differ, so a setter that wrote the wrong one would be
  // caught.
  parent->transform()->setLocalPosition({100, 50, 0});
  GameObject* item = Child("Item", parent);
  GameObject* other = Child("Other", parent);
  other->transform()->setLocalPosition({1, 2, 3});
  other->transform()->setLocalScale({4, 5, 6});

  // World (110, 60) less the parent's (100, 50) leaves a local (10, 10).
  UITools::SetPosition2(item, 110, 60);
  ExpectNear(Vector3(10, 10, 0), item->transform()->localPosition(), "SetPosition2");
  UITools::SetPosition(item, {100, 50, 5});
  ExpectNear(Vector3(0, 0, 5), item->transform()->localPosition(), "SetPosition");
  // Both objects share a parent, so the item's local position is now (1, 2, 3) as well. That z of
  // 3 matters for the next step.
  UITools::SetPositionByObject(item, other);
  ExpectNear(other->transform()->position(), item->transform()->position(), "SetPositionByObject");

  // The two-value form writes z = 0; the 3 left by the step above does not survive.
  UITools::SetLocalPosition2(item, 3, 4);
  EXPECT_EQ(item->transform()->localPosition(), Vector3(3, 4, 0));
  UITools::SetLocalPosition(item, {5, 6, 7});
  EXPECT_EQ(item->transform()->localPosition(), Vector3(5, 6, 7));
  UITools::SetLocalPositionByObject(item, other);
  EXPECT_EQ(item->transform()->localPosition(), Vector3(1, 2, 3));

  UITools::SetScale2(item, 2, 3);
  EXPECT_EQ(item->transform()->localScale(), Vector3(2, 3, 1));
  UITools::SetScale(item, {7, 8, 9});
  EXPECT_EQ(item->transform()->localScale(), Vector3(7, 8, 9));
  UITools::SetScaleByObject(item, other);
  EXPECT_EQ(item->transform()->localScale(), Vector3(4, 5, 6));

  // Angles are in degrees and set the local rotation.
  UITools::SetRotation3(item, 0, 0, 45);
  EXPECT_NEAR(item->transform()->localEulerAngles().z, 45.0f, 1e-3f);
  // The identity quaternion has w = 1, so this also shows that the 45 degrees are replaced, not
  // added to.
  UITools::SetRotation(item, kelvo::Quaternion::identity());
  EXPECT_NEAR(item->transform()->localRotation().w, 1.0f, kEps);

  LogCapture log;
  UITools::SetPosition2(nullptr, 1, 1);  // a clear warning, no crash
  EXPECT_EQ(log.Count(kelvo::LogType::Warning, "obj is null"), 1);
}

// --- widgets and panels -------------------------------------------------------

TEST_F(UIToolsTest, WidgetTreeOperationsIncludeInactiveWidgets) {
  auto* own = screen_->AddComponent<UIWidget>();
  GameObject* hidden = Child("Hidden", screen_);
  auto* hiddenSprite = hidden->AddComponent<UISprite>();
  // The label is created below this inactive object, so it is active itself but hidden by its
  // parent. Both kinds have to be reached by the tree operations.
  hidden->SetActive(false);
  auto* label = Child("Label", hidden)->AddComponent<UILabel>();
  own->setDepth(1);
  hiddenSprite->setDepth(2);
  label->setDepth(3);

  // Alpha is written as an absolute value, the same for all three widgets.
  UITools::SetAlphaVal(screen_, 0.25f);
  for (UIWidget* widget : std::vector<UIWidget*>{own, hiddenSprite, label}) EXPECT_FLOAT_EQ(widget->alpha(), 0.25f);

  // Depth is shifted, not set: 1, 2 and 3 become 11, 12 and 13, so the drawing order among the
  // widgets is kept.
  UITools::AddNGUIDepth(screen_, 10);
  EXPECT_EQ(own->depth(), 11);
  EXPECT_EQ(hiddenSprite->depth(), 12);
  EXPECT_EQ(label->depth(), 13);

  UITools::SetWidgetDepth(hiddenSprite, 40);
  EXPECT_EQ(hiddenSprite->depth(), 40);

  // Works on an inactive object too. The label one level down keeps its width of 100.
  UITools::SetUIWidgetSize(hidden, 300, 120);
  EXPECT_EQ(hiddenSprite->width(), 300);
  EXPECT_EQ(hiddenSprite->height(), 120);
  EXPECT_EQ(label->width(), 100);  // only widgets on the object itself

  const std::vector<UISprite::Flip> flips = {UISprite::Flip::Nothing, UISprite::Flip::Horizontally,
                                             UISprite::Flip::Vertically, UISprite::Flip::Both};
  // The flip number is an index into the list above, 0 to 3, so the order of that list is part of
  // the check.
  for (int mode = 0; mode < 4; ++mode) {
    UITools::NGUISetFlip(hidden, mode);
    EXPECT_EQ(hiddenSprite->flip(), flips[mode]) << mode;
  }

  LogCapture log;
  // A number outside 0 to 3 leaves the flip alone; Both is what the loop's last round, mode 3, had
  // set.
  UITools::NGUISetFlip(hidden, 7);
  EXPECT_EQ(hiddenSprite->flip(), UISprite::Flip::Both);
  // Neither an object without a widget nor a null object stops the run; each is reported with a
  // warning.
  UITools::SetWidgetDepth(Child("Plain", screen_), 3);
  UITools::AddNGUIDepth(nullptr, 1);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "[UITools.SetWidgetDepth]The obj has not UIWidget Component!!"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "UITools.AddNGUIDepth object is null"));
}

TEST_F(UIToolsTest, PanelListIsDepthFirstParentFirst) {
  auto* top = screen_->AddComponent<UIPanel>();
  GameObject* left = Child("Left", screen_);
  auto* leftPanel = left->AddComponent<UIPanel>();
  GameObject* leftInner = Child("Inner", left);
  auto* innerPanel = leftInner->AddComponent<UIPanel>();
  // Deactivated before Deep is added below it, so the list must contain an inactive panel as well
  // as the panels beneath one.
  leftInner->SetActive(false);
  auto* deepPanel = Child("Deep", leftInner)->AddComponent<UIPanel>();
  auto* rightPanel = Child("Right", screen_)->AddComponent<UIPanel>();

  // A panel is followed by everything below it before its next sibling. Right therefore comes
  // last, although it is higher in the tree than Inner and Deep.
  const std::vector<UIPanel*> expected = {top, leftPanel, innerPanel, deepPanel, rightPanel};
  EXPECT_EQ(UITools::GetPanelList(screen_), expected);
  EXPECT_EQ(UITools::GetPanelList(nullptr), std::vector<UIPanel*>{});
}

TEST_F(UIToolsTest, PanelDepthShiftReturnsTheLargestDepthNotBelowZero) {
  // The result is the largest new depth, but at least 0. Shifting 5 and -2 by -10 gives -5 and
  // -12, so 0 is returned although no panel has that depth; an empty group gives 0 too.
  struct Case {
    std::vector<int> depths;
    int offset;
    std::vector<int> after;
    int result;
  };
  const std::vector<Case> cases = {
      {{1, 3}, 10, {11, 13}, 13},
      {{5, -2}, -10, {-5, -12}, 0},
      {{}, 10, {}, 0},
      {{4, 9, 2}, 0, {4, 9, 2}, 9},
  };
  for (const Case& test : cases) {
    // Every case gets a new group, and the shift stays within it. Panels of earlier cases remain
    // under the screen without affecting the result.
    GameObject* group = Child("Group", screen_);
    std::vector<UIPanel*> panels;
    for (int depth : test.depths) {
      panels.push_back(Child("P", group)->AddComponent<UIPanel>());
      panels.back()->setDepth(depth);
    }
    EXPECT_EQ(UITools::ChangePanelDepth(group, test.offset), test.result);
    // Panels are compared in order of creation, not of depth, to prove that each one moved by the
    // offset.
    for (std::size_t i = 0; i < panels.size(); ++i) EXPECT_EQ(panels[i]->depth(), test.after[i]);
  }
}

TEST_F(UIToolsTest, RenderQueueModeIsOneTwoOrAutomatic) {
  auto* first = screen_->AddComponent<UIPanel>();
  auto* second = Child("Child", screen_)->AddComponent<UIPanel>();
  const std::vector<std::pair<int, UIPanel::RenderQueue>> cases = {
      {1, UIPanel::RenderQueue::StartAt},   {2, UIPanel::RenderQueue::Explicit},   {5, UIPanel::RenderQueue::Automatic},
      {0, UIPanel::RenderQueue::Automatic}, {-1, UIPanel::RenderQueue::Automatic},
  };
  for (const auto& [requested, mode] : cases) {
    // The first panel is put back to StartAt so that no round can pass on the mode it inherited.
    // The second keeps the previous round's mode until the call changes it, which shows that
    // children are included.
    first->setRenderQueue(UIPanel::RenderQueue::StartAt);
    // The return value is the mode actually applied, not the number requested: asking for 5 or -1
    // gives back the value of Automatic.
    EXPECT_EQ(UITools::ChangePanelRenderQueue(screen_, requested), static_cast<int>(mode)) << requested;
    EXPECT_EQ(first->renderQueue(), mode) << requested;
    EXPECT_EQ(second->renderQueue(), mode) << requested;
  }
}

// --- colour states ------------------------------------------------------------

class UIToolsColourTest : public UIToolsTest {
 protected:
  // The base SetUp has to run first, since it creates screen_. The label sits on an inactive
  // object, so the tests also show that hidden widgets change colour. Its three channels differ,
  // so a mix-up of the grey weights would alter the result, and its outline, effect colour and
  // gradient are all set so their loss and return can be seen.
  void SetUp() override {
    UIToolsTest::SetUp();
    sprite_ = Child("Sprite", screen_)->AddComponent<UISprite>();
    sprite_->setColor(Color(0.5f, 0.8f, 1.0f, 0.7f));
    GameObject* hidden = Child("Hidden", screen_);
    hidden->SetActive(false);
    label_ = hidden->AddComponent<UILabel>();
    label_->setColor(Color(1.0f, 0.5f, 0.25f, 0.9f));
    label_->setEffectStyle(UILabel::Effect::Outline);
    label_->setEffectColor(Color(0.1f, 0.2f, 0.3f, 1.0f));
    label_->setApplyGradient(true);
  }
  UISprite* sprite_ = nullptr;
  UILabel* label_ = nullptr;
};

TEST_F(UIToolsColourTest, GreyTurnsLabelsToTheirGreyLevelAndOtherWidgetsToTheGreyProgram) {
  UITools::SetRootGrey(screen_);
  // The weights give 0.299 + 0.2935 + 0.0285 = 0.621. The label gets this level in red, green and
  // blue and keeps its alpha of 0.9.
  const float level = 0.299f * 1.0f + 0.587f * 0.5f + 0.114f * 0.25f;
  ExpectColor(Color(level, level, level, 0.9f), label_->color(), "label");
  EXPECT_EQ(label_->effectStyle(), UILabel::Effect::None);
  EXPECT_FALSE(label_->applyGradient());
  // Labels are greyed by their colour alone, and the gray flag stays off. The sprite goes the
  // other way: it switches shader and keeps its alpha.
  EXPECT_FALSE(label_->isGray());
  EXPECT_TRUE(sprite_->isGray());
  EXPECT_EQ(sprite_->shader(), kelvo::shaders::kGrayed);
  EXPECT_FLOAT_EQ(sprite_->alpha(), 0.7f);

  // Not a true inverse. The sprite comes back white instead of its former (0.5, 0.8, 1.0), keeping
  // only alpha, and the label stays grey, because its old colour was not kept.
  UITools::SetRootNorFromGrey(screen_);
  EXPECT_FALSE(sprite_->isGray());
  EXPECT_EQ(sprite_->shader(), kelvo::shaders::kColored);
  ExpectColor(Color(1, 1, 1, 0.7f), sprite_->color(), "sprite");
  ExpectColor(Color(level, level, level, 0.9f), label_->color(), "label stays");
}

TEST_F(UIToolsColourTest, DarkThenNormalGivesBackColoursAndLabelEffects) {
  // Taken before darkening, as the comparison values for the return trip.
  const Color spriteBefore = sprite_->color();
  const Color labelBefore = label_->color();
  const Color effectBefore = label_->effectColor();

  // Dark multiplies red, green and blue by 0.6 and leaves alpha: 0.5 becomes 0.3 and 0.8 becomes
  // 0.48.
  UITools::SetRootDark(screen_);
  ExpectColor(Color(0.3f, 0.48f, 0.6f, 0.7f), sprite_->color(), "dark sprite");
  // The outline is hidden through its alpha, not by clearing the effect style, which is why
  // Outline can still be found after the return.
  EXPECT_FLOAT_EQ(label_->effectColor().a, 0.0f);
  EXPECT_FALSE(label_->applyGradient());

  // Normal divides by the same 0.6, so 0.3 returns to 0.5. The label also gets its effect alpha
  // and gradient back.
  UITools::SetRootNormal(screen_);
  ExpectColor(spriteBefore, sprite_->color(), "sprite");
  ExpectColor(labelBefore, label_->color(), "label");
  ExpectColor(effectBefore, label_->effectColor(), "effect");
  EXPECT_TRUE(label_->applyGradient());
  EXPECT_EQ(label_->effectStyle(), UILabel::Effect::Outline);

  // Normal alone never pushes a channel past 1.
  UITools::SetRootNormal(screen_);
  // Applied to colours that were not dark, 0.5 / 0.6 gives 0.8333, while 0.8 / 0.6 = 1.33 is cut
  // to 1. After such a cut, another SetRootDark can't lead back to the original colour.
  ExpectColor(Color(0.8333333f, 1.0f, 1.0f, 0.7f), sprite_->color(), "clamped");
}

TEST_F(UIToolsColourTest, FixedDarkTweensTheRootWidgetOverOneSecond) {
  // The fixed variant is checked on a widget of the screen object itself, so one is added here.
  auto* rootWidget = screen_->AddComponent<UIWidget>();
  UITools::SetRootDarkFixed(screen_);
  StepFrames(25);  // 0.5 s
  // Halfway through, the channel must lie strictly between 0.6 and 1. The margin of 0.01 rules out
  // both a jump to the end and a tween that never started.
  EXPECT_GT(rootWidget->color().r, 0.6f + 0.01f);
  EXPECT_LT(rootWidget->color().r, 1.0f - 0.01f);
  // 55 frames in total are 1.1 s, just past the one second tween.
  StepFrames(30);
  ExpectColor(Color(0.6f, 0.6f, 0.6f, 1.0f), rootWidget->color(), "dark");
  UITools::SetRootNorFixed(screen_);
  StepFrames(55);
  ExpectColor(Color(1, 1, 1, 1), rootWidget->color(), "normal");
}

}  // namespace
