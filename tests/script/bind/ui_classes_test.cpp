// IMO, PanelManager and UITools through the binding, over the real UI root
// template and panel templates in a resources folder of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/render/screen.h"
#include "lua_vm.h"
#include "res/ResourceManager.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/UIWidget.h"
#include "ui/IMO.h"
#include "ui/PanelManager.h"

namespace {

namespace stdfs = std::filesystem;
using testing_support::LogCapture;

// A snippet and what it gives: the exact text of its first result, or, for
// an expected text starting with "error: ", an error containing the rest.
struct Snippet {
  // Runs in the same VM as the snippets before it, so globals set by one row can be used by the
  // next.
  const char* code;
  const char* expected;
};

// Gives each test its own resources folder with the game's UI root template and two small panels,
// Hall and Tip. Most tests hand Check an ordered list of Lua snippets and then look at the C++
// side to confirm what the scripts changed.
class BindUi : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The templates name their components by type, such as "UIPanel", so the toolkit's types are
    // registered before any template is loaded.
    kelvo::gui::RegisterToolkitComponents();
    stdfs::create_directories(dir_ / "UI");
    stdfs::copy_file(stdfs::path(SHELL_SOURCE_DIR) / "game/Resources/UI/UIRoot.json", dir_ / "UI/UIRoot.json");
    // The numbers are chosen for the tests: the position 40, -30 shows that opening a panel resets
    // it, the panel depths 3 and 4 feed the depth sums, and the Badge colour is the base for the
    // darkening test.
    testing_support::WriteText(dir_ / "UI/Panels/Hall.json", R"({"name": "Hall", "layer": 5,
      "transform": {"position": [40, -30, 0]}, "components": [{"type": "UIPanel", "depth": 3}],
      "children": [{"name": "Title"}, {"name": "List", "components": [{"type": "UIPanel", "depth": 4}]},
        {"name": "Badge", "components": [{"type": "UIWidget", "depth": 2, "width": 10, "height": 10,
                                          "color": [1, 0.5, 0.25, 1]}]}]})");
    testing_support::WriteText(dir_ / "UI/Panels/Tip.json", R"({"name": "Tip"})");
    kelvo::Resources::SetRoot(dir_.path());
    // Half the design height of 720, so that IMO.pixelSize comes out as 2 and not as a plain 1.
    kelvo::Screen::SetSize(640, 360);
  }
  void TearDown() override {
    // The VM goes first, while the objects its scripts refer to still exist. The resources root is
    // cleared last, after the world that was loaded from it.
    vm_.Close();
    EngineTest::TearDown();
    kelvo::Resources::SetRoot({});
  }

  // Runs the rows in order and goes on after a mismatch, so one wrong row can bring down later
  // rows that use its globals. Read the first failure first.
  void Check(const std::vector<Snippet>& snippets) {
    for (const Snippet& s : snippets) {
      const std::string got = vm_.Run(s.code);
      const std::string expected = s.expected;
      if (expected.starts_with("error: ")) {
        // substr(7) drops "error: ". The rest may stand anywhere in the result, because a script
        // position such as "test:1:" can come between the two.
        EXPECT_TRUE(got.starts_with("error: ") && got.find(expected.substr(7)) != std::string::npos)
            << s.code << "\n  gave: " << got << "\n  want: " << expected;
      } else {
        EXPECT_EQ(got, expected) << s.code;
      }
    }
  }

  testing_support::TempDir dir_;
  bind_test::LuaVm vm_;
};

TEST_F(BindUi, IMOGivesTheRootItsCamerasAndPixelSize) {
  // The first row stores the root in a global and compares it with a second read, so the root is
  // made once and then handed out again.
  Check({
      {"root = IMO.UIRoot; return root == IMO.UIRoot", "true"},
      {"return IMO.guiCamera.name .. ',' .. IMO.ChildCamera.name .. ',' .. IMO.EFCamera.name",
       "UICamera,ChildCamera,EFCamera"},
      {"return IMO.guiCamera.transform.parent.gameObject == root", "true"},
      {"return IMO.SceneCamera.name", "3DCamera"},
      // The design height 720 on a 360-pixel screen: two design pixels per screen pixel.
      {"return IMO.pixelSize", "2"},
      {"return IMO.GlobalGenerateGameObject", "nil"},
      {"return IMO.ResourcesManager:Load('UI/Panels/Tip').typeName", "GameObject"},
      // An IMO made by a script reaches the class-wide members.
      {"return type(IMO.New().OnRelease)", "function"},
  });
}

TEST_F(BindUi, IMOReadOnlyMembersRefuseAndTheSceneCameraCanBeReplaced) {
  // Assigning _3dCamera also changes what SceneCamera returns. A refused value, such as a string,
  // gives an error that names the member.
  Check({
      {"IMO.UIRoot = GameObject.New('x')", "error: property IMO.UIRoot is read-only"},
      {"IMO.pixelSize = 1", "error: property IMO.pixelSize is read-only"},
      {"IMO.guiCamera = nil", "error: property IMO.guiCamera is read-only"},
      {"IMO.PanelManager = nil", "error: property IMO.PanelManager is read-only"},
      {"IMO._3dCamera = 'camera'", "error: IMO._3dCamera: invalid value (got string)"},
      {"IMO._3dCamera = GameObject.New('Other'); return IMO.SceneCamera.name .. ',' .. IMO._3dCamera.name",
       "Other,Other"},
  });
  // Cleared, the next read finds the template's camera again.
  Check({{"IMO._3dCamera = nil; return IMO.SceneCamera.name", "3DCamera"}});
}

TEST_F(BindUi, GlobalGenerateGameObjectComesFromTheInstalledLookup) {
  kelvo::GameObject* app = kelvo::GameObject::Create("GameRoot");
  // IMO does not search for this object itself; it asks the installed function on reading. Without
  // one the property is nil, as the first IMO test checks.
  IMO::SetGlobalObjectLookup([app] { return app; });
  Check({{"return IMO.GlobalGenerateGameObject.name", "GameRoot"}});
}

TEST_F(BindUi, MissingRootTemplateIsAnErrorNotACrash) {
  // The template is removed before the first use of IMO.UIRoot, as the root is loaded on demand.
  // Removed later, it would already be in memory and the load could not fail.
  stdfs::remove(dir_ / "UI/UIRoot.json");
  LogCapture log;
  Check({
      {"return IMO.UIRoot", "error: IMO.UIRoot: "},
      {"return IMO.pixelSize", "error: the template UI/UIRoot does not load"},
      {"return PanelManager.getInstance():CreatePanel('UI/Panels/Tip', 'TipPanel', false)",
       "error: PanelManager.CreatePanel: "},
  });
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "UI/UIRoot does not load")) << log.Dump();
  // A panel that could not be opened must leave no entry behind, or a later CreatePanel with the
  // same path would find a panel that does not exist.
  EXPECT_FALSE(PanelManager::getInstance()->IsRegistered("UI/Panels/Tip"));
}

TEST_F(BindUi, CreatePanelOpensARealTemplateUnderTheRoot) {
  // The template path is the key. The second CreatePanel asks for the name 'Other' but gets the
  // open panel back, still called HallPanel and made active again. The template's position 40, -30
  // reads 0, 0 after opening.
  Check({
      {"hall = PanelManager.getInstance():CreatePanel('UI/Panels/Hall', 'HallPanel', true);"
       "return hall.name .. ',' .. hall.transform.childCount",
       "HallPanel,3"},
      {"return hall.transform.parent.gameObject == IMO.UIRoot", "true"},
      {"local p = hall.transform.localPosition; return p.x .. ',' .. p.y", "0,0"},
      {"hall:SetActive(false); return IMO.PanelManager:CreatePanel('UI/Panels/Hall', 'Other', false) == hall", "true"},
      {"return hall.name .. ',' .. tostring(hall.activeSelf)", "HallPanel,true"},
      {"return PanelManager.New():OnRequestResource('a', 'b', 'c')", "nil"},
  });
  EXPECT_TRUE(PanelManager::getInstance()->IsRegistered("UI/Panels/Hall"));
}

TEST_F(BindUi, PanelManagerErrorsNameTheMember) {
  // The first row fails inside the call and the others at the argument check, yet each message
  // names PanelManager and the member.
  Check({
      {"return PanelManager.getInstance():CreatePanel('UI/Panels/Missing', 'M', false)",
       "error: PanelManager.CreatePanel: "},
      {"return PanelManager.getInstance():CreatePanel(1)",
       "error: invalid arguments to method: PanelManager.CreatePanel"},
      {"return PanelManager.getInstance():OnDestroy()", "error: invalid arguments to method: PanelManager.OnDestroy"},
  });
  EXPECT_FALSE(PanelManager::getInstance()->IsRegistered("UI/Panels/Missing"));
}

TEST_F(BindUi, ClosedDialogIsDeadToTheScripts) {
  Check({{"pm = PanelManager.getInstance(); tip = pm:CreatePanel('UI/Panels/Tip', 'TipPanel', false); return tip.name",
          "TipPanel"}});
  // A panel is closed by its template path, not by the name it was given, here TipPanel.
  Check({{"pm:OnDestroy('UI/Panels/Tip')", "nil"}});
  // The object is gone after a frame. The script's `tip` still refers to it, so both a property
  // read and a UITools call must report the destroyed object.
  StepFrames(1);
  Check({
      {"return tip.name", "error: GameObject.name: the GameObject has been destroyed"},
      {"return UITools.GetGameObjectPath(tip, true)",
       "error: UITools.GetGameObjectPath: the GameObject has been destroyed"},
  });
  EXPECT_FALSE(PanelManager::getInstance()->IsRegistered("UI/Panels/Tip"));
}

// A reference the scripts keep reaches the registry that replaced the
// released one; it never points at the dropped registry.
TEST_F(BindUi, KeptPanelManagerSurvivesItsRelease) {
  Check({{"pm = IMO.PanelManager; pm:CreatePanel('UI/Panels/Tip', 'TipPanel', false)", "nil"}});
  ASSERT_TRUE(PanelManager::getInstance()->IsRegistered("UI/Panels/Tip"));
  // Releasing drops the registry with its entries. The next getInstance gives a new one, which
  // therefore does not know Tip.
  Check({{"PanelManager.OnRelease()", "nil"}});
  EXPECT_FALSE(PanelManager::getInstance()->IsRegistered("UI/Panels/Tip"));
  // `pm` was taken before the release, so a panel made through it and found in the current
  // registry shows that the reference follows the replacement.
  Check({{"return pm:CreatePanel('UI/Panels/Hall', 'HallPanel', true).name", "HallPanel"}});
  EXPECT_TRUE(PanelManager::getInstance()->IsRegistered("UI/Panels/Hall"));
  // Releasing IMO must leave `pm` usable in the same way. Tip can be opened afresh, as its earlier
  // entry went with the first release.
  Check({{"IMO.OnRelease(); return pm:CreatePanel('UI/Panels/Tip', 'TipPanel', false).name", "TipPanel"}});
  EXPECT_TRUE(PanelManager::getInstance()->IsRegistered("UI/Panels/Tip"));
}

TEST_F(BindUi, UIToolsFindsObjectsByPath) {
  // Paths start below the given object: 'List/Item' is searched under hall, and an empty path is
  // hall itself. GetGameObjectPath, in contrast, begins with the panel's own name and leaves out
  // the UI root above it. A step that does not exist gives nil, while a wrong argument type is an
  // error.
  Check({
      {"hall = PanelManager.getInstance():CreatePanel('UI/Panels/Hall', 'HallPanel', true);"
       "item = UITools.SetParent(UITools.GetGameObject('List', hall), GameObject.New('Item')); return item.name",
       "Item"},
      {"return UITools.GetGameObject('List/Item', hall) == item", "true"},
      {"return UITools.GetGameObject('', hall) == hall", "true"},
      {"return UITools.GetGameObject(item.transform) == item", "true"},
      {"return UITools.GetChildObject('Title', hall.transform).name", "Title"},
      {"return UITools.GetGameObjectPath(item, true) .. '|' .. UITools.GetGameObjectPath(item, false)",
       "HallPanel/List/Item|HallPanel/List/Item"},
      {"return UITools.GetGameObject('List/Nope/Item', hall)", "nil"},
      {"return UITools.GetGameObject('List/Item', nil)", "nil"},
      {"return UITools.GetGameObjectPath(5, true)", "error: invalid arguments to method: UITools.GetGameObjectPath"},
  });
}

TEST_F(BindUi, BadPathLogsOneErrorLine) {
  Check({{"screen = GameObject.New('Screen'); UITools.SetParent(screen, GameObject.New('A'))", "nil"}});
  // Starts after the tree is built, so the count below covers just the failed lookup.
  LogCapture log;
  Check({{"return UITools.GetGameObject('A/B/C', screen)", "nil"}});
  // Both B and C are missing, yet the whole path is reported once. The double spaces are part of
  // the message and must match exactly.
  EXPECT_EQ(log.Count(kelvo::LogType::Error, "Cascade Name  \"A/B/C\"  is  an  invalid node path."), 1) << log.Dump();
}

TEST_F(BindUi, UIToolsChangesTheTreeItIsGiven) {
  // The parent comes first in SetParent, which zeroes the position and takes over the parent's
  // layer: 7, 8, 9 becomes 0, 0, 0 on layer 5. SetParentNoReset runs before it, so grand is
  // already below child when later rows change layers. A layer may be a name or a number, and it
  // reaches the whole subtree. The order matters at the end too: child is hidden before it is
  // cloned, and the copy still comes out active, with its one child.
  Check({
      {"parent = GameObject.New('Parent'); parent.layer = 5; child = GameObject.New('Child');"
       "child.transform.localPosition = Vector3.New(7, 8, 9); grand = GameObject.New('Grand');"
       "UITools.SetParentNoReset(child, grand); UITools.SetParent(parent, child);"
       "local p = child.transform.localPosition; return p.x .. ',' .. p.y .. ',' .. p.z .. ',' .. child.layer",
       "0,0,0,5"},
      {"UITools.SetGameObjectLayer(parent, 'Water'); return parent.layer .. ',' .. grand.layer", "4,4"},
      {"UITools.SetGameObjectLayer(child, 2); return parent.layer .. ',' .. child.layer .. ',' .. grand.layer",
       "4,2,2"},
      {"UITools.SetGameObjectName(child.transform, 'Renamed'); return child.name", "Child"},
      {"UITools.SetGameObjectName(child, 'Renamed'); return child.name", "Renamed"},
      {"UITools.SetLocalPosition2(child, 3, 4); local p = child.transform.localPosition; return p.x .. ',' .. p.y",
       "3,4"},
      {"UITools.SetScale(child.transform, Vector3.New(2, 3, 4)); local s = child.transform.localScale;"
       "return s.x .. ',' .. s.y .. ',' .. s.z",
       "2,3,4"},
      {"UITools.SetScaleByObject(grand, child); return grand.transform.localScale.y", "3"},
      {"UITools.SetRotation3(child, 0, 0, 90); return math.floor(child.transform.localEulerAngles.z + 0.5)", "90"},
      {"UITools.SetRotation(child, Quaternion.Euler(0, 30, 0)); return math.floor(child.transform.localEulerAngles.y + "
       "0.5)",
       "30"},
      {"UITools.SetRotation(child, Vector3.New(0, 30, 0))", "error: invalid arguments to method: UITools.SetRotation"},
      {"UITools.ShowHide(child, false); return tostring(child.activeSelf) .. ',' .. tostring(grand.activeInHierarchy)",
       "false,false"},
      {"copy = UITools.CloneGameObject(child, parent, 'Copy'); return copy.name .. ',' .. tostring(copy.activeSelf) .. "
       "',' .. copy.transform.childCount .. ',' .. tostring(copy.transform.parent == parent.transform)",
       "Copy,true,1,true"},
  });
}

TEST_F(BindUi, MissingObjectsAreHarmless) {
  LogCapture log;
  // A nil object is accepted by these calls: setters do nothing but log, SetParent gives nil, and
  // GetPanelList gives an empty table, so its length can be taken without a check.
  Check({
      {"UITools.SetPosition2(nil, 1, 2)", "nil"},
      {"UITools.SetWidgetDepth(nil, 3)", "nil"},
      {"return UITools.SetParent(nil, nil)", "nil"},
      {"return #UITools.GetPanelList(nil)", "0"},
  });
  // SetPosition2 logs under the tag SetPosition, so search the log for that name.
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "[UITools.SetPosition] obj is null")) << log.Dump();
  EXPECT_TRUE(log.Contains("[UITools.SetWidgetDepth]The obj has not UIWidget Component!!")) << log.Dump();
}

TEST_F(BindUi, UIToolsPanelsComeBackAsComponents) {
  // The offset is added to the depth of the panel and of the panels below it: 3 and 4 become 13
  // and 14, and the highest, 14, is returned. Adding -20 then takes them to -7 and -6, but the
  // result is 0, not -6.
  Check({
      {"hall = PanelManager.getInstance():CreatePanel('UI/Panels/Hall', 'HallPanel', true);"
       "panels = UITools.GetPanelList(hall); return #panels",
       "2"},
      {"return panels[1].gameObject == hall and panels[2].gameObject.name", "List"},
      {"return tostring(panels[2]):find('(UIPanel)', 1, true) ~= nil", "true"},
      {"return UITools.ChangePanelDepth(hall, 10)", "14"},
      {"return UITools.ChangePanelDepth(hall.transform, -20)", "0"},
      {"return UITools.ChangePanelRenderQueue(hall, 2) .. ',' .. UITools.ChangePanelRenderQueue(hall, 5)", "2,0"},
  });
}

TEST_F(BindUi, UIToolsSetsWidgetsOfTheTree) {
  Check(
      {{"hall = PanelManager.getInstance():CreatePanel('UI/Panels/Hall', 'HallPanel', true);"
        "badge = UITools.GetGameObject('Badge', hall); return badge.name",
        "Badge"}});
  // Holds the C++ widget behind the script's `badge`, so the checks below read the real state and
  // do not rely on the binding's own getters.
  auto* badge = kelvo::GameObject::Find("Badge")->GetComponent<kelvo::gui::UIWidget>();
  ASSERT_NE(badge, nullptr);

  // The first call sets the depth, the second adds to the widgets under hall: 2 becomes 7, then 7
  // + 3 = 10.
  Check({{"UITools.SetWidgetDepth(badge, 7); UITools.AddNGUIDepth(hall, 3)", "nil"}});
  EXPECT_EQ(badge->depth(), 10);
  // The size is set on the badge itself, while the alpha is given to hall and must arrive at the
  // badge below it.
  Check({{"UITools.SetUIWidgetSize(badge, 30, 20); UITools.SetAlphaVal(hall, 0.5)", "nil"}});
  EXPECT_EQ(badge->width(), 30);
  EXPECT_EQ(badge->height(), 20);
  EXPECT_FLOAT_EQ(badge->alpha(), 0.5f);

  Check({{"UITools.SetRootDark(hall)", "nil"}});
  // Darkening multiplies the colour by 0.6: red 1 gives 0.6 and green 0.5 gives 0.3.
  EXPECT_NEAR(badge->color().r, 0.6f, 1e-4f);
  EXPECT_NEAR(badge->color().g, 0.3f, 1e-4f);
  Check({{"UITools.SetRootNormal(hall)", "nil"}});
  // Back to normal restores the badge's own colour from the template, not plain white: blue is
  // 0.25 again.
  EXPECT_NEAR(badge->color().r, 1.0f, 1e-4f);
  EXPECT_NEAR(badge->color().b, 0.25f, 1e-4f);
  // The alpha set earlier must come through both colour changes untouched.
  EXPECT_FLOAT_EQ(badge->color().a, 0.5f);
}

}  // namespace
