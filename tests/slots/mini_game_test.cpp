/*
 * Drives the mini-game widgets against a small engine world and reads the results back from the
 * components they change: line points, label texts, sprite names, active flags and rotations. Each
 * fixture builds its object tree in code, and a test then calls a widget's methods directly or
 * steps frames. The ticket tests share one bag slot, so what an earlier call left on its labels is
 * part of what a later check expects. Widgets that depend on children or references get them
 * before their object is activated.
 */
#include "slots/MiniGameWidgets.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/transform.h"
#include "engine/math/mathf.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/renderer_component.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "toolkit/UIAtlas.h"
#include "toolkit/UILabel.h"
#include "toolkit/UISprite.h"
#include "toolkit/UITweener.h"
#include "ui/MultiLanguageUtil.h"

namespace {

using kelvo::GameObject;
using kelvo::Vector3;
using kelvo::gui::UILabel;
using kelvo::gui::UISprite;

// The renderer and the liner sit on the same object, with the renderer added first, so a test can
// compare the liner's own list with the points that reached the renderer.
class CrashLinerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameObject* object = GameObject::Create("line");
    line = object->AddComponent<kelvo::LineRenderer>();
    liner = object->AddComponent<CrashLiner>();
  }
  kelvo::LineRenderer* line = nullptr;
  CrashLiner* liner = nullptr;
};

// The 20 points split the width evenly: 10 / 20 = 0.5 is the first x and 10 the last, so the start
// point itself is not in the list. The end lies at y = -5, yet the last point is at 5, because the
// height counts by its size and not its sign.
TEST_F(CrashLinerTest, GeneratedPointsAlwaysRiseToTheRight) {
  liner->GenerateListPoint({0, 0, 0}, {10, -5, 0});
  ASSERT_EQ(liner->resultList.size(), 20u);
  EXPECT_NEAR(liner->resultList.front().x, 0.5f, 1e-5);
  EXPECT_NEAR(liner->resultList.back().x, 10, 1e-4);
  EXPECT_NEAR(liner->resultList.back().y, 5, 1e-4);
  EXPECT_EQ(liner->resultList.back().z, -1);
  EXPECT_EQ(line->positionCount(), 20);
  EXPECT_FLOAT_EQ(line->startWidth, 0.2f);
  // Start and end share x = 3, which leaves no width to divide. The call returns with the earlier
  // 20 points still in place.
  liner->GenerateListPoint({3, 0, 0}, {3, 9, 0});  // no width: nothing
  EXPECT_EQ(liner->resultList.size(), 20u);
}

// The second (1, 2) equals the last point and is dropped, so list and renderer both stay at one.
// The (2, 3) that follows becomes index 1 and is drawn at z = -1, as the generated points are.
TEST_F(CrashLinerTest, ARepeatedPointIsAddedOnceAndOnePointDrawsNoLine) {
  liner->AddListPoint(1, 2);
  liner->AddListPoint(1, 2);
  EXPECT_EQ(liner->resultList.size(), 1u);
  EXPECT_EQ(line->positionCount(), 1);
  liner->AddListPoint(2, 3);
  EXPECT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->GetPosition(1), Vector3(2, 3, -1));
  liner->ClearLinerData();
  EXPECT_EQ(line->positionCount(), 0);
}

class TicketTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    MultiLanguageUtil::Sources sources;
    // The lambda reads the field at the time of the call, so a test switches language by assigning
    // it. Other keys and an empty field answer nullopt, which stands for nothing stored.
    sources.loadSetting = [this](const std::string& key) -> std::optional<std::string> {
      if (key != MultiLanguageUtil::SELECT_LANGUAGE_KEY || language.empty()) return std::nullopt;
      return language;
    };
    MultiLanguageUtil::SetSources(sources);
    atlas = GameObject::Create("atlas")->AddComponent<kelvo::gui::UIAtlas>();
    for (const char* name : {"coin", "gem", "TV-icon-roleta", "TV-icon-crash", "TV-icon-slots"}) {
      kelvo::gui::UISpriteData data;
      data.name = name;
      atlas->AddSprite(data);
    }
    GameObject* slot = GameObject::Create("slot");
    // The slot stays inactive until its icon, ticket, labels and manager exist, so activation
    // meets a complete tree.
    slot->SetActive(false);
    // The icon has to be created before the ticket: a test below fetches it as child 0 of the
    // slot.
    GameObject* icon = GameObject::Create("Icon_item", slot->transform());
    // This atlas is assigned to the plain icon and holds just "coin" and "gem", so any other name
    // is one the icon cannot show.
    itemAtlas = GameObject::Create("items")->AddComponent<kelvo::gui::UIAtlas>();
    for (const char* name : {"coin", "gem"}) {
      kelvo::gui::UISpriteData data;
      data.name = name;
      itemAtlas->AddSprite(data);
    }
    icon->AddComponent<UISprite>()->setAtlas(itemAtlas);
    GameObject* ticket = GameObject::Create("Icon_betticket", slot->transform());
    ticketSprite = ticket->AddComponent<UISprite>();
    value = GameObject::Create("ValueLabel", ticket->transform())->AddComponent<UILabel>();
    kind = GameObject::Create("TypeLabel", ticket->transform())->AddComponent<UILabel>();
    manager = slot->AddComponent<PlayerBagIconManager>();
    slot->SetActive(true);
  }
  std::string language;  // the stored "SelectLanguage"; empty: none stored (English)
  kelvo::gui::UIAtlas* atlas = nullptr;
  kelvo::gui::UIAtlas* itemAtlas = nullptr;
  UISprite* ticketSprite = nullptr;
  UILabel* value = nullptr;
  UILabel* kind = nullptr;
  PlayerBagIconManager* manager = nullptr;
};

// Each row sends one ticket and checks every part it sets. Portuguese turns the decimal point into
// a comma (1.5 becomes 1,5) while Spanish keeps the point, and German, which has no text of its
// own here, gets the English one.
TEST_F(TicketTest, KindsTimesLanguages) {
  struct Row {
    const char* type;
    const char* language;
    const char* value;
    const char* shownValue;
    const char* kindText;
    const char* sprite;
    int outline[3];
  };
  const Row rows[] = {
      {"12", "pt", "1.5", "1,5", "PARA CRASH", "TV-icon-crash", {56, 11, 116}},
      {"12", "en", "1.5", "1.5", "FOR CRASH", "TV-icon-crash", {56, 11, 116}},
      {"-1", "es", "2.25", "2.25", "PARA RULETA", "TV-icon-roleta", {12, 54, 103}},
      {"-1", "pt", "2.25", "2,25", "PARA ROLETA", "TV-icon-roleta", {12, 54, 103}},
      {"15", "de", "3", "3", "FOR SLOTS", "TV-icon-slots", {115, 55, 14}},
      {"11", "es", "4", "4", "PARA BINGO", "TV-icon-bingo", {12, 10, 113}},
      {"13", "pt", "5", "5", "PARA BICHO", "TV-icon-bicho", {9, 65, 9}},
      {"14", "en", "6", "6", "FOR DOUBLE", "TV-icon-double", {33, 35, 96}},
  };
  for (const Row& row : rows) {
    language = row.language;
    // Both values go in as JSON strings; the first row sends {"type": "12", "value": "1.5"}. Bare
    // numbers would be refused, as the next test shows.
    manager->SetIconData(std::string(R"({"type": ")") + row.type + R"(", "value": ")" + row.value + "\"}", "");
    const std::string where = std::string(row.type) + "/" + row.language;
    EXPECT_EQ(value->text(), row.shownValue) << where;
    EXPECT_EQ(kind->text(), row.kindText) << where;
    EXPECT_EQ(ticketSprite->spriteName(), row.sprite) << where;
    // The table holds the outline in bytes and the label in fractions, so 56 is compared as 56 /
    // 255, about 0.2196.
    EXPECT_NEAR(value->effectColor().r, row.outline[0] / 255.0f, 1e-5) << where;
    EXPECT_NEAR(value->effectColor().b, row.outline[2] / 255.0f, 1e-5) << where;
    EXPECT_TRUE(ticketSprite->gameObject()->activeSelf()) << where;
  }
  // An unknown kind shows the value and leaves the rest as it was.
  manager->SetIconData(R"({"type": "99", "value": "7"})", "");
  EXPECT_EQ(value->text(), "7");
  // This text is left over from the last row, type 14 in English. Reordering the table changes
  // what is expected here.
  EXPECT_EQ(kind->text(), "FOR DOUBLE");
}

TEST_F(TicketTest, BadTicketsAreLoggedAndChangeNothing) {
  // A good ticket goes first so that the labels hold known values, which each bad ticket must
  // leave alone. No language is stored, hence the English text.
  manager->SetIconData(R"({"type": "12", "value": "1.5"})", "");
  testing_support::LogCapture log;
  for (const char* bad : {"{not json", R"({"type": 12, "value": "1"})", R"({"type": "12", "value": 1.5})", "[]"}) {
    manager->SetIconData(bad, "");
    EXPECT_EQ(value->text(), "1.5") << bad;
    EXPECT_EQ(kind->text(), "FOR CRASH") << bad;
  }
  // One error for each of the four inputs: broken JSON, a numeric type, a numeric value and an
  // array in place of an object.
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "PlayerBagIconManager.SetIconData"), 4) << log.Dump();
  const std::string longText(500, 'x');
  manager->SetIconData(longText, "");
  // A run of 100 characters from the 500 must not turn up in the log, so the quoted input has to
  // be cut shorter than that.
  EXPECT_FALSE(log.Contains(longText.substr(0, 100)));  // capped
}

TEST_F(TicketTest, PlainIconsShowTheirChildOrNone) {
  // With no ticket data the second argument names the plain icon, and the ticket child is hidden.
  manager->SetIconData("", "gem");
  GameObject* icon = manager->transform()->GetChild(0)->gameObject();
  EXPECT_TRUE(icon->activeSelf());
  EXPECT_EQ(icon->GetComponent<UISprite>()->spriteName(), "gem");
  EXPECT_FALSE(ticketSprite->gameObject()->activeSelf());
  manager->SetIconName("nothing-holds-this");
  EXPECT_FALSE(icon->activeSelf());
  manager->SetIconData("", "");
  EXPECT_FALSE(icon->activeSelf());
  manager->ChangeDepth(20);
  EXPECT_EQ(icon->GetComponent<UISprite>()->depth(), 20);
  // The label is placed 10 above the depth passed in, 20 + 10 = 30, while mDepth still reads 5
  // after the call.
  EXPECT_EQ(value->depth(), 30);
  EXPECT_EQ(manager->mDepth, 5);
}

class WidgetsTest : public testing_support::EngineTest {};

TEST_F(WidgetsTest, TheWheelPointerSwingsOnPlugsAndClicks) {
  GameObject* wheel = GameObject::Create("Wheel");
  GameObject* pointerObject = GameObject::Create("Pointer");
  auto* pointer = pointerObject->AddComponent<UIPointer>();
  pointer->wheel = wheel->transform()->handle<kelvo::Transform>();
  auto* click = GameObject::Create("click")->AddComponent<kelvo::AudioSource>();
  pointer->wheelPointClickSound = click->handle<kelvo::AudioSource>();
  auto* plug = GameObject::Create("Plug")->AddComponent<kelvo::BoxCollider>();
  auto* zhuzi = GameObject::Create("Zhuzi")->AddComponent<kelvo::BoxCollider>();
  pointer->OnTriggerEnter2D(zhuzi);
  EXPECT_FALSE(pointer->enterCollision) << "this pointer's pegs are named Plug";
  pointer->OnTriggerEnter2D(plug);
  ASSERT_TRUE(pointer->enterCollision);
  wheel->transform()->setLocalEulerAngles(Vector3(0, 0, 15));
  StepFrames(1);
  // DeltaAngle gives the signed shortest turn, so an angle held as 345 still reads as -15, the
  // opposite of the wheel's 15.
  EXPECT_NEAR(kelvo::Mathf::DeltaAngle(0, pointerObject->transform()->localEulerAngles().z), -15.0f, 1e-2f);
  pointer->OnTriggerExit2D(plug);
  // Ten frames of 0.02 s give the pointer 0.2 s to swing back once the plug has left.
  StepFrames(10, 0.02);
  EXPECT_NEAR(kelvo::Mathf::DeltaAngle(0, pointerObject->transform()->localEulerAngles().z), 0.0f, 1e-2f);
}

TEST_F(WidgetsTest, TheBombHidesItsPartsAndStartsThemTogether) {
  GameObject* bomb = GameObject::Create("bomb");
  bomb->SetActive(false);
  GameObject* sparks = GameObject::Create("sparks", bomb->transform());
  auto* tween = sparks->AddComponent<kelvo::gui::TweenScale>();
  tween->setEnabled(false);
  auto* ctr = bomb->AddComponent<ZhaDanCtr>();
  // The part list is filled while the bomb is inactive, since activation is what hides the parts
  // and collects their tweens into allTweens.
  ctr->tweenAnim = {sparks->handle<GameObject>()};
  bomb->SetActive(true);
  EXPECT_FALSE(sparks->activeSelf());
  ASSERT_EQ(ctr->allTweens.size(), 1u);
  ctr->TriggerCallBack();
  EXPECT_TRUE(sparks->activeSelf());
  EXPECT_TRUE(tween->enabled());
}

}  // namespace
