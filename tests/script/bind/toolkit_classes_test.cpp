// The widget toolkit from Lua: widgets made and found by type name,
// properties and their refusals, a real click through the UI camera reaching
// a script listener, tweens finishing on the frame clock, dead widgets, and
// textures loaded by the resource manager.

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>

#include "engine/app/application.h"
#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/null/null_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "lua_vm.h"
#include "res/ResourceManager.h"
#include "script/bind/LuaBind.h"
#include "support/bundle_writer.h"
#include "support/engine_world.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/UICamera.h"
#include "toolkit/UIEventListener.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UIWidget.h"

namespace {

using kelvo::GameObject;
using kelvo::Vector2;

// A UI root at 1280x720 design pixels on a 1280x720 screen (one design pixel
// per screen pixel), its camera with the event camera, and a panel; the
// scripts see the panel as `panel`. `MakeWidget(name, x, y)` in Lua makes a
// 100x100 widget with a collider under the panel.
class BindToolkit : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::Screen::SetSize(1280, 720);
    kelvo::Renderer::SetBackend(std::make_unique<kelvo::NullRenderBackend>());
    kelvo::gui::UIPanel::InstallRenderer();
    GameObject* root = GameObject::Create("UIRoot");
    root->setLayer(5);
    root->AddComponent<kelvo::gui::UIRoot>();
    GameObject* camera = GameObject::Create("Camera", root->transform());
    // The mask 1u << 5 is 32, the bit of layer 5, which the root, the panel and the objects from
    // MakeWidget are put on. A widget left on another layer falls outside what this camera shows.
    camera->AddComponent<kelvo::Camera>()->setCullingMask(1u << 5);
    camera->AddComponent<kelvo::gui::UICamera>();
    GameObject* panel = GameObject::Create("Panel", root->transform());
    panel->setLayer(5);
    panel->AddComponent<kelvo::gui::UIPanel>();
    SetGlobal("panel", panel);
    // MakeWidget looks up the global `panel` when it is called. The collider is added before
    // ResizeCollider runs, since that call fits an existing collider to the 100x100 widget; clicks
    // hit the collider. A chunk that returns nothing gives "nil", so any other text here is an
    // error.
    ASSERT_EQ(vm_.Run(R"(
      function MakeWidget(name, x, y)
        local go = GameObject.New(name)
        go.transform:SetParent(panel.transform, false)
        go.transform.localPosition = Vector3.New(x, y, 0)
        go.layer = 5
        local w = go:AddComponent('UIWidget')
        w:SetDimensions(100, 100)
        go:AddComponent('BoxCollider')
        w:ResizeCollider()
        return w
      end)"),
              "nil");
  }
  void TearDown() override {
    // The VM closes while the widgets still exist, so the scripts' functions come off their
    // listeners before the base class takes the world down.
    vm_.Close();
    EngineTest::TearDown();
  }
  void SetGlobal(const char* name, GameObject* object) {
    // PushObject leaves the bound object on the Lua stack and lua_setglobal pops it, so the stack
    // ends as it began. A failed assertion leaves only this helper; SetUp carries on after it.
    ASSERT_TRUE(LuaFramework::bind::PushObject(vm_.L(), std::any(object)));
    lua_setglobal(vm_.L(), name);
  }
  // A press and release at design pixel (x, y) of the panel.
  void ClickAt(float x, float y) {
    // The panel's origin is the middle of the screen, (640, 360), so ClickAt(200, 0) moves the
    // pointer to (840, 360).
    kelvo::Input::QueueMouseMove(Vector2(640 + x, 360 + y));
    // The move, the press and the release each get a frame of their own, so the event camera finds
    // the pointer in place before the button goes down and sees down and up as separate changes.
    StepFrames(1);
    kelvo::Input::QueueMouseButton(0, true);
    StepFrames(1);
    kelvo::Input::QueueMouseButton(0, false);
    StepFrames(1);
  }

  bind_test::LuaVm vm_;
};

// One table row. `what` also becomes the test's name, so it must be unique once everything but
// letters and digits is dropped, and `code` must return the value to be compared.
struct Snippet {
  const char* what;
  const char* code;
  const char* expected;  // the whole result, or for errors a part of it
};

// Each row runs on a fresh widget `w` (a UIWidget), label `l` and their
// objects; rows do not see each other.
const Snippet kSnippets[] = {
    {"a label's text writes and reads", "l.text = 'Hello'; return l.text", "Hello"},
    {"label properties", "l.fontSize = 30; l.effectStyle = UILabel.Effect.Outline; return l.fontSize + l.effectStyle",
     "32"},
    {"size and depth", "w.width = 240; w.height = 60; w.depth = 7; return w.width .. 'x' .. w.height .. '@' .. w.depth",
     "240x60@7"},
    {"enumerations are numbers", "w.pivot = UIWidget.Pivot.Left; return w.pivot", "3"},
    {"a colour and the alpha it carries", "w.color = Color.New(1, 0, 0, 0.5); return w.color.r .. ',' .. w.alpha",
     "1,0.5"},
    {"inherited alpha", "w.alpha = 0.5; panel:GetComponent('UIPanel').alpha = 0.5; return w.finalAlpha", "0.25"},
    {"a label is found as a widget and as itself",
     "return tostring(lgo:GetComponent('UIWidget') == l) .. tostring(l:GetComponent('UILabel') == l)", "truetrue"},
    {"a missing component is nil", "return lgo:GetComponent('UISprite')", "nil"},
    {"found below the object", "return panel:GetComponentInChildren('UILabel') == l", "true"},
    {"a slider is a progress bar", "local s = wgo:AddComponent('UISlider'); s.value = 0.25; return s.value", "0.25"},
    {"a texture on a texture widget",
     "local tex = GameObject.New('T'):AddComponent('UITexture'); tex.mainTexture = Texture2D.New(4, 2);"
     "return tex.mainTexture.width .. 'x' .. tex.mainTexture.height",
     "4x2"},
    {"a texture's pixels", "local t = Texture2D.New(2, 2); t:SetPixel(1, 0, Color.red); return t:GetPixel(1, 0).r",
     "1"},
    {"a texture's sampling settings",
     "local t = Texture2D.New(2, 2, TexturePixelFormat.ARGB32, true); t.anisotropicLevel = 40;"
     "t.filtering = TextureFiltering.Bilinear;"
     "return t.pixelFormat .. tostring(t.hasMipmaps) .. t.anisotropicLevel .. t.filtering",
     "1true161"},
    {"a filtering outside the enumeration", "Texture2D.New(1, 1).filtering = 7",
     "Texture2D.filtering: no such value: 7"},
    {"a pixel format outside the enumeration", "Texture2D.New(1, 1, 9, false)", "no such value: 9"},
    {"the screen", "return Screen.width .. 'x' .. Screen.height", "1280x720"},
    {"the event camera's thresholds",
     "local c = UICamera.list[1]; c.mouseClickThreshold = 12; return c.mouseClickThreshold", "12"},
    {"an input's value", "local i = wgo:AddComponent('UIInput'); i.value = 'abc'; return i.value", "abc"},
    {"a grid places its children",
     "local g = panel:AddComponent('UIGrid'); g.cellWidth = 100; g.arrangement = UIGrid.Arrangement.Horizontal;"
     "g:Reposition(); local kids = g:GetChildList(); return #kids .. ':' .. kids[2].localPosition.x",
     "2:100"},
    {"a read-only property refuses", "w.aspectRatio = 2", "property UIWidget.aspectRatio is read-only"},
    {"a wrong kind of value", "l.text = {}", "UILabel.text: invalid value (got table)"},
    {"a number outside the enumeration", "w.pivot = 42", "UIWidget.pivot: no such value: 42"},
    {"a tween method outside the table", "TweenAlpha.Begin(wgo, 1, 0).method = 9",
     "UITweener.method: no such value: 9"},
    {"an unknown component type", "return lgo:GetComponent('UINothing')", "no component type named 'UINothing'"},
    {"an unknown component to add", "lgo:AddComponent('UINothing')",
     "GameObject.AddComponent: no component type named 'UINothing'"},
    {"an unknown member", "l.Foo = 1", "UILabel has no member named 'Foo'"},
    {"a root's design height of 0", "panel.transform.parent.gameObject:GetComponent('UIRoot').manualHeight = 0",
     "UIRoot.manualHeight: a size is 1 or more, got 0"},
    {"a colour channel that is not a number",
     "local t = Texture2D.New(1, 1); t:SetPixel(0, 0, Color.New(0/0, 2, -1));"
     "local c = t:GetPixel(0, 0); return c.r .. ',' .. c.g .. ',' .. c.b",
     "0,1,0"},
};

// Joins the toolkit fixture with the row parameter, so SetUp builds a new world and a new VM for
// each row; that is what keeps the rows apart.
class BindToolkitSnippets : public BindToolkit, public ::testing::WithParamInterface<Snippet> {};

TEST_P(BindToolkitSnippets, Run) {
  const Snippet& row = GetParam();
  // These are globals on purpose: the row's code is a separate chunk and could not see locals of
  // this one. The widget is made by MakeWidget, while the label is a bare object under the panel
  // without a collider.
  ASSERT_EQ(vm_.Run("w = MakeWidget('W', 0, 0); wgo = w.gameObject;"
                    "lgo = GameObject.New('L'); lgo.transform:SetParent(panel.transform, false);"
                    "l = lgo:AddComponent('UILabel')"),
            "nil");
  const std::string result = vm_.Run(row.code);
  // An expected text with a space in it may be part of an error, and then a substring is enough,
  // because the message has a script position in front. If such a row gives no error, the exact
  // comparison below runs and fails. An expected error text without a space would be compared
  // whole, so write error rows with at least one space.
  if (std::string(row.expected).find(' ') != std::string::npos && result.rfind("error: ", 0) == 0) {
    EXPECT_NE(result.find(row.expected), std::string::npos) << row.what << ": " << result;
  } else {
    // Some rows join several values without separators: "1true161" is pixel format 1, mipmaps
    // true, anisotropic level 16 (40 was asked for) and filtering 1. In the last row the channels
    // 0/0, 2 and -1 read back as 0, 1 and 0.
    EXPECT_EQ(result, row.expected) << row.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Snippets, BindToolkitSnippets, ::testing::ValuesIn(kSnippets),
                         [](const ::testing::TestParamInfo<Snippet>& info) {
                           // Test names may hold only letters, digits and underscores here, so
                           // "size and depth" becomes "sizeanddepth". Two rows that differ just in
                           // spaces or punctuation would get the same name, which the test library
                           // refuses.
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST_F(BindToolkit, AClickThroughTheEventCameraReachesTheScriptListeners) {
  ASSERT_EQ(
      vm_.Run("a = MakeWidget('A', 0, 0); b = MakeWidget('B', 200, 0); seen = {}"
              "UIEventListener.Get(b.gameObject).onClick = function(go) seen[#seen + 1] = 'click ' .. go.name end;"
              "UIEventListener.Get(b.gameObject).onPress = function(go, down)"
              "  seen[#seen + 1] = (down and 'down ' or 'up ') .. go.name end;"
              "UICamera.onClick = function(go) seen[#seen + 1] = 'global ' .. go.name end"),
      "nil");
  // B is 100 wide around x = 200, so it covers 150 to 250, clear of A at -50 to 50. The order
  // checked next is press, release, the object's own click, then the class-wide click.
  ClickAt(200, 0);
  EXPECT_EQ(vm_.Run("return table.concat(seen, ', ')"), "down B, up B, click B, global B");
  // Reading a listener property back does not give the function; it gives a boolean telling
  // whether a script function is set.
  EXPECT_EQ(vm_.Run("return UIEventListener.Get(b.gameObject).onClick"), "true");

  // A click on the other widget reaches nobody; nil takes the scripts' functions off.
  ClickAt(0, 0);
  // The first click left four entries. A has no listener of its own, so this click adds just the
  // class-wide one, as entry 5.
  EXPECT_EQ(vm_.Run("return #seen .. ' ' .. seen[#seen]"), "5 global A");
  ASSERT_EQ(vm_.Run("UIEventListener.Get(b.gameObject).onClick = nil; UICamera.onClick = nil"), "nil");
  // Both click listeners are off but onPress was left on, so this click adds entries 6 and 7,
  // which is why the concat starts at 6.
  ClickAt(200, 0);
  EXPECT_EQ(vm_.Run("return table.concat(seen, ', ', 6)"), "down B, up B");
  EXPECT_EQ(vm_.Run("return UIEventListener.Get(b.gameObject).onClick"), "false");
}

TEST_F(BindToolkit, ADragHandsTheScriptsItsDeltaAsAVector2) {
  ASSERT_EQ(vm_.Run("b = MakeWidget('B', 0, 0); seen = {}; dx = 0;"
                    "local l = UIEventListener.Get(b.gameObject);"
                    "l.onDragStart = function(go) seen[#seen + 1] = 'start ' .. go.name end;"
                    "l.onDrag = function(go, delta) dx = dx + delta.x end;"
                    "l.onDragEnd = function(go) seen[#seen + 1] = 'end ' .. go.name end"),
            "nil");
  // The pointer rests on the middle of B for a frame before the press, so B is the object that
  // gets the drag.
  kelvo::Input::QueueMouseMove(Vector2(640, 360));
  StepFrames(1);
  kelvo::Input::QueueMouseButton(0, true);
  StepFrames(1);
  // Five moves of 10 pixels, one per frame, go from x = 640 to 690. Spreading them out makes
  // onDrag run with partial deltas, which the script sums in dx.
  for (int step = 1; step <= 5; ++step) {
    kelvo::Input::QueueMouseMove(Vector2(640.0f + 10.0f * static_cast<float>(step), 360));
    StepFrames(1);
  }
  kelvo::Input::QueueMouseButton(0, false);
  StepFrames(1);
  EXPECT_EQ(vm_.Run("return table.concat(seen, ', ')"), "start B, end B");
  // The deltas add up to the whole 50-pixel move.
  EXPECT_EQ(vm_.Run("return dx"), "50");
}

TEST_F(BindToolkit, AListenerThatFailsIsLoggedAndTheOthersStillRun) {
  // Assigning onClick twice adds two listeners; the second does not replace the first. The failing
  // one is assigned first, so the count reaches 1 only if its error does not stop the one after
  // it.
  ASSERT_EQ(vm_.Run("b = MakeWidget('B', 0, 0); count = 0;"
                    "UIEventListener.Get(b.gameObject).onClick = function(go) error('boom') end;"
                    "UIEventListener.Get(b.gameObject).onClick = function(go) count = count + 1 end"),
            "nil");
  // The capture starts before the click because the error is raised, and logged, while the frames
  // of ClickAt run.
  testing_support::LogCapture log;
  ClickAt(0, 0);
  EXPECT_EQ(vm_.Run("return count"), "1");
  EXPECT_TRUE(log.Contains("boom")) << log.Dump();
}

TEST_F(BindToolkit, ButtonsCallTheirScriptListenerAndAskWhoWasClicked) {
  ASSERT_EQ(
      vm_.Run(
          "b = MakeWidget('Buy', 0, 0); button = b.gameObject:AddComponent('UIButton'); who = nil;"
          "button.onClick = function(btn) who = btn.gameObject.name .. ':' .. UIButton.current.gameObject.name end"),
      "nil");
  ClickAt(0, 0);
  EXPECT_EQ(vm_.Run("return who"), "Buy:Buy");
  // `who` is cleared along with the switch, otherwise the "Buy:Buy" of the first click would still
  // be there and hide whether the second one arrived.
  ASSERT_EQ(vm_.Run("button.isEnabled = false; who = nil"), "nil");
  ClickAt(0, 0);
  EXPECT_EQ(vm_.Run("return who"), "nil") << "a disabled button is not clicked";
}

TEST_F(BindToolkit, TweensBegunFromLuaFinishOnTheFrameClock) {
  // The listener stores the tween's value at the end, so `finished` records both how often it ran
  // and where the tween stopped.
  ASSERT_EQ(vm_.Run("w = MakeWidget('W', 0, 0); finished = {};"
                    "tw = TweenAlpha.Begin(w.gameObject, 0.5, 0);"
                    "tw.onFinished = function(t) finished[#finished + 1] = t.value end;"
                    "mover = TweenPosition.Begin(w.gameObject, 0.4, Vector3.New(100, 0, 0))"),
            "nil");
  EXPECT_EQ(vm_.Run("return w.alpha"), "1") << "nothing moves before a frame";
  // 40 frames of 0.02 s outlast both the 0.5 s alpha tween and the 0.4 s move. The extra frames
  // also show that onFinished runs once: the list holds a single 0.
  StepFrames(40, 0.02);  // 0.8 s
  EXPECT_EQ(vm_.Run("return table.concat(finished, ',')"), "0");
  EXPECT_EQ(vm_.Run("return w.alpha .. ' ' .. w.transform.localPosition.x"), "0 100");
  EXPECT_EQ(vm_.Run("return tw.enabled"), "false");

  // The finished tween had switched itself off, and PlayReverse sets it going again from 0 to 1.
  // The listener is still attached, so a second entry, 1, joins the list.
  ASSERT_EQ(vm_.Run("tw:PlayReverse()"), "nil");
  StepFrames(40, 0.02);
  EXPECT_EQ(vm_.Run("return w.alpha .. ' ' .. table.concat(finished, ',')"), "1 0,1");
}

TEST_F(BindToolkit, ADestroyedWidgetGivesAnErrorNamingTheMember) {
  ASSERT_EQ(vm_.Run("l = GameObject.New('L'):AddComponent('UILabel'); l.text = 'x'; GameObject.Destroy(l.gameObject)"),
            "nil");
  // The object goes away with the frame, while the Lua variable keeps its reference. Reads through
  // it must then give an error and not touch the freed label.
  StepFrames(1);
  // The text "test:1:" is the chunk name and line of the script. The member and the dead object's
  // type follow, so the message alone tells a script writer what went wrong.
  EXPECT_EQ(vm_.Run("return l.text"), "error: test:1: UILabel.text: the UILabel has been destroyed");
  // MakePixelPerfect is reported under UIWidget, the class it is bound on, while the object keeps
  // its own type, UILabel.
  EXPECT_NE(vm_.Run("l:MakePixelPerfect()").find("UIWidget.MakePixelPerfect: the UILabel has been destroyed"),
            std::string::npos)
      << vm_.Run("l:MakePixelPerfect()");
  // tostring is the exception among these uses: it describes a dead object and raises no error, so
  // scripts can still print one.
  EXPECT_EQ(vm_.Run("return tostring(l)"), "UILabel (destroyed)");
}

TEST_F(BindToolkit, ListenersOnWidgetsGoneBeforeTheVmClosesLeaveNothingBehind) {
  // The widget carries a click listener and a running tween with a finish listener, so two lists
  // holding Lua functions disappear with it while the VM is still open.
  ASSERT_EQ(vm_.Run("b = MakeWidget('B', 0, 0); UIEventListener.Get(b.gameObject).onClick = function() end;"
                    "t = TweenScale.Begin(b.gameObject, 1, Vector3.New(2, 2, 2)); t.onFinished = function() end;"
                    "GameObject.Destroy(b.gameObject)"),
            "nil");
  StepFrames(1);
  EXPECT_EQ(vm_.Run("return tostring(t)"), "TweenScale (destroyed)");
  vm_.Close();  // takes the scripts' functions off lists whose owners are gone (the sanitizer build checks)

  // The event camera still delivers to a fresh object on the same spot.
  GameObject* again = GameObject::Create("Again", GameObject::Find("Panel")->transform());
  again->setLayer(5);
  auto* widget = again->AddComponent<kelvo::gui::UIWidget>();
  widget->SetDimensions(100, 100);
  again->AddComponent<kelvo::BoxCollider>();
  widget->ResizeCollider();
  int clicks = 0;
  kelvo::gui::UIEventListener::Get(again)->onClick.Add([&clicks](GameObject*) { ++clicks; });
  ClickAt(0, 0);
  EXPECT_EQ(clicks, 1);
}

// Pictures from the resources folder: the resource manager hands the
// scripts JPEG bytes or the texture itself.
class BindTextures : public BindToolkit {
 protected:
  // The base SetUp comes first because it builds the world; the resources root and the environment
  // are then pointed at this test's temporary folder.
  void SetUp() override {
    BindToolkit::SetUp();
    kelvo::Resources::SetRoot(dir_.path());
    Marlo::ResourceManager::Environment env;
    // These functions capture the fixture, so the environment must be reset in TearDown, before
    // dir_ is gone.
    env.bundleDirectory = [this] { return (dir_ / "bundles").string() + "/"; };
    env.streamingBundleDirectory = [this] { return (dir_ / "packaged").string() + "/"; };
    // With debug mode on, the pictures come from the loose files written below;
    // BindBundledTextures turns it off to go through bundles.
    env.debugMode = [] { return true; };
    Marlo::ResourceManager::SetEnvironment(env);
    kelvo::Texture2D picture(3, 2);
    // One blue pixel in the far corner of a 3x2 picture. Its position tells a correct load from a
    // flipped or cropped one.
    picture.SetPixel32(2, 1, {0, 0, 255, 255});
    std::filesystem::create_directories(dir_ / "UI" / "Textures");
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before a test reads it. Scripts ask for the key without ".png".
    std::ofstream(dir_ / "UI" / "Textures" / "Card.png", std::ios::binary) << picture.EncodeToPNG();
    std::ofstream(dir_ / "UI" / "Textures" / "Broken.png", std::ios::binary) << "not a picture";
  }
  void TearDown() override {
    // Both settings are process-wide, so they go back to empty here and the next test does not
    // look into a deleted folder.
    Marlo::ResourceManager::SetEnvironment({});
    kelvo::Resources::SetRoot({});
    BindToolkit::TearDown();
  }
  testing_support::TempDir dir_;
};

TEST_F(BindTextures, LoadTexture2DGivesJpegBytesAndLoadTextureTheTexture) {
  // 255,216 are the bytes FF D8 that open a JPEG. The file on disk is a PNG, so LoadTexture2D
  // encodes the picture anew; LoadImage then reads the size back from those bytes.
  EXPECT_EQ(
      vm_.Run("local jpg = Marlo.ResourceManager.getInstance():LoadTexture2D('UI/Textures/Card');"
              "local t = Texture2D.New(1, 1); local ok = t:LoadImage(jpg);"
              "return jpg:byte(1) .. ',' .. jpg:byte(2) .. ' ' .. tostring(ok) .. ' ' .. t.width .. 'x' .. t.height"),
      "255,216 true 3x2");
  // LoadTexture is called with a dot, without an instance, and gives the texture itself. The pixel
  // can be compared exactly because no JPEG step lies between: blue 255 reads as 1.
  EXPECT_EQ(vm_.Run("local tex = MakeWidget('W', 0, 0).gameObject:AddComponent('UITexture');"
                    "tex.mainTexture = Marlo.ResourceManager.LoadTexture('UI/Textures/Card');"
                    "return tex.mainTexture.typeName .. ' ' .. tex.mainTexture:GetPixel(2, 1).b"),
            "Texture2D 1");
  testing_support::LogCapture log;
  // The two calls fail differently: bytes that cannot be made come back as an empty string, a
  // texture that cannot be loaded as nil.
  EXPECT_EQ(vm_.Run("return Marlo.ResourceManager.getInstance():LoadTexture2D('UI/Textures/Broken')"), "");
  EXPECT_EQ(vm_.Run("return Marlo.ResourceManager.LoadTexture('UI/Textures/Missing')"), "nil");
  EXPECT_TRUE(log.Contains("Broken")) << log.Dump();
}

// The same through real asset bundles: the index names the bundle of each
// key, the manifest its dependencies.
class BindBundledTextures : public BindToolkit {
 protected:
  void SetUp() override {
    BindToolkit::SetUp();
    // The data folders belong to the whole process, so their old values are kept in this order,
    // persistent then packaged, and TearDown puts them back by index.
    saved_ = {kelvo::Application::persistentDataFolder(), kelvo::Application::packagedAssetsFolder()};
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    kelvo::Application::SetPackagedAssetsFolder((dir_ / "package").string());
    kelvo::Resources::SetRoot(dir_ / "Resources");
    const auto bundles = dir_ / "data" / "AssetBundle";
    std::filesystem::create_directories(bundles);
    Marlo::ResourceManager::Environment env;
    // Captures the path by value, since `bundles` is a local that ends with SetUp while the
    // environment is used throughout the test.
    env.bundleDirectory = [bundles] { return bundles.string() + "/"; };
    env.streamingBundleDirectory = [this] { return (dir_ / "package" / "ab").string() + "/"; };
    env.debugMode = [] { return false; };
    Marlo::ResourceManager::SetEnvironment(env);

    kelvo::Texture2D picture(5, 3);
    picture.SetPixel32(4, 2, {255, 0, 0, 255});
    // The index puts both keys in the bundle "cards". A key that is not listed here has no bundle
    // to be looked up in.
    testing_support::BundleWriter()
        .AddText("AssetBundles", R"({"assetbundle": {"cards": {"name": "cards", "isbase": false,)"
                                 R"( "assets": ["UI/Textures/Card", "UI/Textures/Bad"]}}})")
        .Write(bundles / "Info_Local.assetbundle");
    // "cards" gets an empty object in the manifest, so it opens without other bundles.
    testing_support::WriteManifestBundle(bundles / "AssetBundle", {{"cards", nlohmann::json::object()}});
    // The entry names must match the keys in the index. "Bad" is present but its bytes are no
    // picture, so its load fails at decoding and not at lookup.
    testing_support::BundleWriter()
        .Add("UI/Textures/Card", "Texture2D", picture.EncodeToPNG())
        .Add("UI/Textures/Bad", "Texture2D", "no picture")
        .Write(bundles / "cards");
  }
  void TearDown() override {
    Marlo::ResourceManager::SetEnvironment({});
    kelvo::Resources::SetRoot({});
    kelvo::Application::SetPersistentDataFolder(saved_[0]);
    kelvo::Application::SetPackagedAssetsFolder(saved_[1]);
    BindToolkit::TearDown();
  }
  testing_support::TempDir dir_;
  std::vector<std::string> saved_;
};

TEST_F(BindBundledTextures, ABundledPictureReachesATextureWidgetAndOutlivesItsBundle) {
  ASSERT_EQ(vm_.Run("tex = MakeWidget('W', 0, 0).gameObject:AddComponent('UITexture');"
                    "tex.mainTexture = Marlo.ResourceManager.LoadTexture('UI/Textures/Card');"
                    "return tex.mainTexture.width .. 'x' .. tex.mainTexture.height"),
            "5x3");
  StepFrames(2);  // the bundle itself closes; the texture taken from it stays
  // Reading the red pixel after the frames shows that the texture owns its pixels and still has
  // them, not just its size.
  EXPECT_EQ(vm_.Run("return tex.mainTexture:GetPixel(4, 2).r"), "1");
  testing_support::LogCapture log;
  EXPECT_EQ(vm_.Run("return Marlo.ResourceManager.LoadTexture('UI/Textures/Bad')"), "nil");
  EXPECT_TRUE(log.Contains("UI/Textures/Bad")) << log.Dump();
}

}  // namespace
