/*
 * Checks how panels are opened, closed and kept, and how the UI root and its cameras are found and
 * remade, in a running test world. The fixture fills a temporary resources folder with the real
 * root template and small generated panels, which the tests then open and close by path. A
 * destroyed object goes away when a frame is stepped, so tests keep handles, step, and then ask
 * whether the handle is alive. The central rule is that a closed scene panel waits until another
 * scene panel is open. The last part draws a panel offscreen and reads pixels back.
 */
#include "ui/PanelManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/app/application.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/resources.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "res/ResourceManager.h"
#include "support/engine_world.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIRoot.h"
#include "toolkit/UIToolkit.h"
#include "ui/IMO.h"
#include "ui/ScreenAdaptComponents.h"

namespace stdfs = std::filesystem;
using kelvo::GameObject;
using testing_support::LogCapture;

namespace {

// Records the parent its object had at each activation notice.
class ParentProbe : public kelvo::Cloneable<ParentProbe> {
 public:
  ParentProbe() = default;
  ParentProbe(const ParentProbe&) = default;
  // Static, so all probes share it and it outlives a single test; SetUp clears it.
  static inline std::vector<std::string> parentsAtEnable;

 protected:
  void OnEnable() override {
    // An object without a parent is recorded as an empty name, which sets a panel switched on at
    // top level apart from one switched on under the root.
    const kelvo::Transform* parent = transform()->parent();
    parentsAtEnable.push_back(parent != nullptr ? parent->gameObject()->name() : "");
  }
};

// The offset and the scale of 2 differ from the position 0 and scale 1 a placed panel must end up
// with, so the placement test notices a template transform that was kept.
std::string PanelTemplate(const std::string& name) {
  return R"({"name": ")" + name + R"(", "layer": 5,
    "transform": {"position": [40, -30, 0], "scale": [2, 2, 1]},
    "components": [{"type": "ParentProbe"}]})";
}

// The real UI root template and a few panel templates in a resources folder
// of their own.
class PanelTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The templates name their component types as strings, so the types have to be registered
    // before a test opens the first panel.
    kelvo::gui::RegisterToolkitComponents();
    kelvo::ComponentRegistry::Register<ParentProbe>("ParentProbe");
    ParentProbe::parentsAtEnable.clear();
    stdfs::create_directories(dir_ / "UI");
    stdfs::copy_file(stdfs::path(SHELL_SOURCE_DIR) / "game/Resources/UI/UIRoot.json", dir_ / "UI/UIRoot.json");
    for (const char* name : {"Hall", "Table", "Shop", "Tip"}) {
      testing_support::WriteText(dir_ / "UI/Panels" / (std::string(name) + ".json"), PanelTemplate(name));
    }
    kelvo::Resources::SetRoot(dir_.path());
    // The data folder is a global setting; its old value is kept for TearDown to put back.
    savedData_ = kelvo::Application::persistentDataFolder();
    kelvo::Application::SetPersistentDataFolder((dir_ / "data").string());
    kelvo::Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    // The base class tears down first, while the resource root and the data folder still point at
    // the test's own directory.
    EngineTest::TearDown();
    kelvo::Resources::SetRoot({});
    kelvo::Application::SetPersistentDataFolder(savedData_);
  }

  static PanelManager& panels() { return *PanelManager::getInstance(); }
  // For "Hall" this passes the path UI/Panels/Hall and the object name HallPanel. The registry
  // goes by the path, so Close and Registered build the same path again.
  static GameObject* Open(const std::string& name, bool isScene) {
    return panels().CreatePanel("UI/Panels/" + name, name + "Panel", isScene);
  }
  static void Close(const std::string& name) { panels().OnDestroy("UI/Panels/" + name); }
  static bool Registered(const std::string& name) { return panels().IsRegistered("UI/Panels/" + name); }

  testing_support::TempDir dir_;
  std::string savedData_;
};

TEST_F(PanelTest, UIRootIsMadeOnceAndAgainWhenDestroyed) {
  GameObject* root = IMO::UIRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->GetComponent<kelvo::gui::UIRoot>(), nullptr);
  EXPECT_EQ(IMO::UIRoot(), root);

  // Handle and id are taken while the root still exists, because the raw pointer must not be used
  // after the frame below. Ids are compared rather than pointers, since a new object may be given
  // the old one's address.
  const auto oldRoot = root->handle<GameObject>();
  const auto oldId = root->GetInstanceID();
  kelvo::Object::Destroy(root);
  StepFrames(1);
  ASSERT_FALSE(oldRoot.alive());
  GameObject* again = IMO::UIRoot();
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetInstanceID(), oldId);
}

TEST_F(PanelTest, CamerasAreFoundByNameInsideTheRoot) {
  struct Case {
    GameObject* (*member)();
    const char* name;
  };
  // Each accessor is called twice, so a camera must be found under its template name and then be
  // the same object on the next access.
  for (const Case& c : {Case{&IMO::guiCamera, "UICamera"}, Case{&IMO::ChildCamera, "ChildCamera"},
                        Case{&IMO::EFCamera, "EFCamera"}, Case{&IMO::SceneCamera, "3DCamera"}}) {
    GameObject* camera = c.member();
    ASSERT_NE(camera, nullptr) << c.name;
    EXPECT_EQ(camera->name(), c.name);
    EXPECT_EQ(camera->transform()->root(), IMO::UIRoot()->transform()) << c.name;
    EXPECT_EQ(c.member(), camera) << c.name;
  }
}

// A failed search must not be remembered: after two null results, an object created later is still
// found. The replacement has no parent, so the search also reaches outside the UI root.
TEST_F(PanelTest, AMissingCameraIsSearchedAgainOnEveryAccess) {
  kelvo::Object::Destroy(IMO::EFCamera());
  StepFrames(1);
  EXPECT_EQ(IMO::EFCamera(), nullptr);
  EXPECT_EQ(IMO::EFCamera(), nullptr);

  GameObject* replacement = GameObject::Create("EFCamera");
  EXPECT_EQ(IMO::EFCamera(), replacement);
}

TEST_F(PanelTest, ScriptsMayReplaceTheSceneCamera) {
  GameObject* own = GameObject::Create("MyCamera");
  IMO::setSceneCamera(own);
  EXPECT_EQ(IMO::SceneCamera(), own);
}

TEST_F(PanelTest, PixelSizeFollowsTheScreen) {
  IMO::UIRoot();
  EXPECT_FLOAT_EQ(IMO::pixelSize(), 1.0f);
  // Doubling the screen from 1280 x 720 to 2560 x 1440 halves the pixel size from 1.0 to 0.5,
  // without a new root being made.
  kelvo::Screen::SetSize(2560, 1440);
  EXPECT_FLOAT_EQ(IMO::pixelSize(), 0.5f);
}

TEST_F(PanelTest, AMissingRootTemplateIsAnErrorForTheCaller) {
  stdfs::remove(dir_ / "UI/UIRoot.json");
  LogCapture log;
  EXPECT_THROW(IMO::UIRoot(), std::runtime_error);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "UI/UIRoot")) << log.Dump();
  EXPECT_THROW(Open("Tip", false), std::runtime_error);
  EXPECT_FALSE(Registered("Tip"));
  // Both names are looked up, so an instance that was made but not yet renamed would be noticed as
  // well as a finished panel.
  EXPECT_EQ(GameObject::Find("TipPanel"), nullptr);
  EXPECT_EQ(GameObject::Find("Tip(Clone)"), nullptr);
}

// A failed open must leave the manager as it was. Hall is closed first so that it waits; if the
// failing scene counted as open, Hall would be destroyed by the next frame.
TEST_F(PanelTest, AMissingPanelTemplateRegistersNothing) {
  const auto hall = Open("Hall", true)->handle<GameObject>();
  Close("Hall");
  LogCapture log;
  EXPECT_THROW(Open("Nowhere", true), std::runtime_error);
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "UI/Panels/Nowhere")) << log.Dump();
  EXPECT_FALSE(Registered("Nowhere"));
  // The waiting scene still waits: no scene panel was registered.
  StepFrames(1);
  EXPECT_TRUE(hall.alive());
  EXPECT_EQ(panels().waitingPanels().size(), 1u);
}

TEST_F(PanelTest, AGlobalObjectComesFromTheInstalledLookup) {
  EXPECT_EQ(IMO::GlobalGenerateGameObject(), nullptr);
  GameObject* appRoot = GameObject::Create("GlobalGenerate");
  // Before a lookup is installed the accessor gives null; afterwards it returns what the function
  // returns.
  IMO::SetGlobalObjectLookup([appRoot] { return appRoot; });
  EXPECT_EQ(IMO::GlobalGenerateGameObject(), appRoot);
}

TEST_F(PanelTest, CreatePanelPlacesANamedInstanceUnderTheRoot) {
  GameObject* panel = Open("Hall", true);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->name(), "HallPanel");
  EXPECT_EQ(panel->transform()->parent(), IMO::UIRoot()->transform());
  EXPECT_EQ(panel->transform()->localPosition(), kelvo::Vector3(0, 0, 0));
  EXPECT_EQ(panel->transform()->localScale(), kelvo::Vector3(1, 1, 1));
  EXPECT_TRUE(panel->activeInHierarchy());
  ASSERT_FALSE(ParentProbe::parentsAtEnable.empty());
  // Only the last notice is checked: whatever happened earlier, the panel's final activation must
  // come after it was put under the root.
  EXPECT_EQ(ParentProbe::parentsAtEnable.back(), IMO::UIRoot()->name());
  EXPECT_TRUE(Registered("Hall"));
}

// For a path that is already registered, the new name and the new scene flag are ignored; the call
// only switches the existing object on again. Had the flag been taken over, the close at the end
// would leave Tip waiting instead of destroying it.
TEST_F(PanelTest, ASecondCreateReturnsTheSameObjectActiveAndUnchanged) {
  GameObject* tip = Open("Tip", false);
  tip->SetActive(false);
  GameObject* again = panels().CreatePanel("UI/Panels/Tip", "OtherName", true);
  EXPECT_EQ(again, tip);
  EXPECT_TRUE(tip->activeSelf());
  EXPECT_EQ(tip->name(), "TipPanel");

  // Still a dialog: closing it destroys it at once though no scene is open.
  const auto handle = tip->handle<GameObject>();
  Close("Tip");
  StepFrames(1);
  EXPECT_FALSE(handle.alive());
  EXPECT_FALSE(Registered("Tip"));
}

// The object is destroyed directly, without telling the manager, so the registry may still hold
// the path. Opening must notice the dead object and make a new one instead of returning it.
TEST_F(PanelTest, ThePanelOfADestroyedObjectIsMadeAnew) {
  GameObject* tip = Open("Tip", false);
  const auto old = tip->handle<GameObject>();
  kelvo::Object::Destroy(tip);
  StepFrames(1);
  ASSERT_FALSE(old.alive());
  GameObject* fresh = Open("Tip", false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->handle<GameObject>().alive());
  EXPECT_EQ(fresh->name(), "TipPanel");
}

// Closing the only open scene puts it on the waiting list, where it stays registered and alive.
// Opening a dialog does not release it; opening Table does.
TEST_F(PanelTest, TheLastScenePanelStaysUntilTheNextSceneIsOpen) {
  const auto hall = Open("Hall", true)->handle<GameObject>();
  Close("Hall");
  StepFrames(2);
  EXPECT_TRUE(hall.alive());
  EXPECT_TRUE(Registered("Hall"));
  ASSERT_EQ(panels().waitingPanels().size(), 1u);

  const auto tip = Open("Tip", false)->handle<GameObject>();  // a dialog changes nothing
  StepFrames(1);
  EXPECT_TRUE(hall.alive());

  const auto table = Open("Table", true)->handle<GameObject>();
  EXPECT_TRUE(Registered("Table"));
  // The registration and the waiting entry go as soon as Table is open, while Hall's object is
  // gone only after the next frame.
  EXPECT_FALSE(Registered("Hall"));
  EXPECT_TRUE(panels().waitingPanels().empty());
  StepFrames(1);
  EXPECT_FALSE(hall.alive());
  EXPECT_TRUE(table.alive());
  EXPECT_TRUE(tip.alive());
}

// Hall is still open when Shop closes, so Shop has nothing to wait for: it leaves the registry
// immediately and its object goes with the next frame.
TEST_F(PanelTest, ASceneClosedWhileAnotherSceneIsOpenGoesAtOnce) {
  const auto hall = Open("Hall", true)->handle<GameObject>();
  const auto shop = Open("Shop", true)->handle<GameObject>();
  Close("Shop");
  EXPECT_FALSE(Registered("Shop"));
  EXPECT_TRUE(panels().waitingPanels().empty());
  StepFrames(1);
  EXPECT_FALSE(shop.alive());
  EXPECT_TRUE(hall.alive());
}

TEST_F(PanelTest, ClosingTheLastSceneTwiceDestroysItOnce) {
  const auto hall = Open("Hall", true)->handle<GameObject>();
  Close("Hall");
  Close("Hall");
  // The second close adds the same path again, so opening Table has to work through two entries
  // for one object.
  EXPECT_EQ(panels().waitingPanels().size(), 2u);
  // The capture starts before Table opens, so it covers both the handling of the double entry and
  // the frame that destroys Hall.
  LogCapture log;
  Open("Table", true);
  StepFrames(1);
  EXPECT_FALSE(hall.alive());
  EXPECT_TRUE(Registered("Table"));
  EXPECT_FALSE(log.Contains(kelvo::LogType::Error, "")) << log.Dump();
  EXPECT_FALSE(log.Contains(kelvo::LogType::Exception, "")) << log.Dump();
}

// Re-opened while it waits, a scene stays: the waiting object itself, or a
// new one when the waiting object was destroyed meanwhile.
TEST_F(PanelTest, ReopeningAWaitingSceneKeepsIt) {
  for (const bool destroyedMeanwhile : {false, true}) {
    SCOPED_TRACE(destroyedMeanwhile ? "object destroyed while waiting" : "object still there");
    const auto waiting = Open("Hall", true)->handle<GameObject>();
    Close("Hall");
    if (destroyedMeanwhile) {
      kelvo::Object::Destroy(waiting.get());
      StepFrames(1);
    }
    const auto hall = Open("Hall", true)->handle<GameObject>();
    // In the first round the waiting object itself comes back; in the second it is dead, so the
    // reopened one has to be different.
    EXPECT_EQ(hall.get() == waiting.get(), !destroyedMeanwhile);
    EXPECT_TRUE(panels().waitingPanels().empty());
    StepFrames(1);
    EXPECT_TRUE(hall.alive());
    // This shows that reopening took Hall off the waiting list: an entry left there would make
    // Table's opening destroy it.
    Open("Table", true);
    StepFrames(1);
    EXPECT_TRUE(hall.alive());
    EXPECT_TRUE(Registered("Hall"));
    // Table goes at once because Hall is still open; Hall is then the last scene and waits again.
    Close("Table");
    Close("Hall");
    StepFrames(1);
    // Drops the manager's state, so that the second round does not begin with Hall already
    // registered and waiting.
    PanelManager::OnRelease();
  }
}

// An unknown path must neither join the waiting list nor disturb the open scene, and the resource
// request must leave both alone too.
TEST_F(PanelTest, ClosingAnUnknownPathDoesNothing) {
  const auto hall = Open("Hall", true)->handle<GameObject>();
  panels().OnDestroy("UI/Panels/Nowhere");
  panels().OnRequestResource("GameObject", "bundle", "text");
  StepFrames(1);
  EXPECT_TRUE(hall.alive());
  EXPECT_TRUE(Registered("Hall"));
  EXPECT_TRUE(panels().waitingPanels().empty());
}

TEST_F(PanelTest, ReleaseForgetsTheRegistryButKeepsThePanels) {
  GameObject* root = IMO::UIRoot();
  const auto rootHandle = root->handle<GameObject>();
  const auto hall = Open("Hall", true)->handle<GameObject>();
  LogCapture log;
  // Releasing this also empties the panel registry, yet no object is destroyed: after a frame both
  // the root and Hall are alive.
  IMO::OnRelease();
  EXPECT_TRUE(log.Contains("IMO.OnRelease()"));
  EXPECT_FALSE(Registered("Hall"));
  StepFrames(1);
  EXPECT_TRUE(hall.alive());
  EXPECT_TRUE(rootHandle.alive());
  // A new root is made on the next access; the old one stays where it is.
  GameObject* newRoot = IMO::UIRoot();
  // The old root is still alive, so comparing pointers is enough here.
  EXPECT_NE(newRoot, rootHandle.get());
}

}  // namespace

namespace {

// The whole way to the screen: the real UI root and its UI camera, a scene
// panel opened by path whose background follows the screen's aspect, drawn
// by the offscreen backend.
class PanelPicture : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    RegisterScreenAdaptComponents();
    stdfs::create_directories(dir_ / "UI/Pictures");
    // Two plain pictures, red for the narrow background and blue for the wide one, so one pixel
    // tells which was chosen.
    for (const auto& [name, colour] :
         {std::pair{"narrow", kelvo::Color32{255, 0, 0, 255}}, std::pair{"wide", kelvo::Color32{0, 0, 255, 255}}}) {
      kelvo::Texture2D texture(4, 4);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) texture.SetPixel32(x, y, colour);
      }
      testing_support::WriteText(dir_ / "UI/Pictures" / (std::string(name) + ".png"), texture.EncodeToPNG());
    }
    // The refs "narrow" and "wide" point to the children with those ids. The narrow picture is
    // 1280 x 960, or 4:3; the wide one is 1560 x 720, about 2.17:1.
    testing_support::WriteText(dir_ / "UI/Panels/Lobby.json", R"({
      "name": "Lobby", "layer": 5,
      "components": [{"type": "UIPanel", "depth": 1},
                     {"type": "UIBGAdapt", "bg1": {"ref": "narrow"}, "bg2": {"ref": "wide"}}],
      "children": [
        {"name": "bg1", "id": "narrow", "layer": 5, "components": [
          {"type": "UITexture", "texture": {"asset": "UI/Pictures/narrow"}, "width": 1280, "height": 960}]},
        {"name": "bg2", "id": "wide", "layer": 5, "components": [
          {"type": "UITexture", "texture": {"asset": "UI/Pictures/wide"}, "width": 1560, "height": 720}]}]})");
    kelvo::gui::UIPanel::InstallRenderer();
    auto backend = std::make_unique<kelvo::OffscreenRenderBackend>();
    // The pointer is taken before the move hands the backend to the renderer; it does not own the
    // backend and is valid only while that backend exists.
    offscreen_ = backend.get();
    kelvo::Renderer::SetBackend(std::move(backend));
  }
  kelvo::OffscreenRenderBackend* offscreen_ = nullptr;
};

// The aspects are 1.33, 1.78 and 2.17: the first must show red, the other two blue. The pixel at
// (4, 4) lies near a corner, so a background that covers only the middle fails.
TEST_F(PanelPicture, TheLobbyBackgroundMatchesTheScreen) {
  struct Case {
    int width, height;
    kelvo::Color32 centre;
  };
  for (const Case c :
       {Case{1024, 768, {255, 0, 0, 255}}, Case{1280, 720, {0, 0, 255, 255}}, Case{1560, 720, {0, 0, 255, 255}}}) {
    kelvo::Screen::SetSize(c.width, c.height);
    Open("Lobby", true);
    StepFrames(2);
    const auto picture = offscreen_->ReadPixels();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width(), c.width);
    EXPECT_EQ(picture->GetPixel32(c.width / 2, c.height / 2), c.centre) << c.width << "x" << c.height;
    EXPECT_EQ(picture->GetPixel32(4, 4), c.centre) << "the background fills the screen " << c.width << "x" << c.height;
    // The next screen size starts with a fresh root and lobby.
    kelvo::Object::Destroy(IMO::UIRoot());
    // The frame completes the destruction. Lobby is never closed, so the next round relies on the
    // manager replacing a panel whose object is dead.
    StepFrames(1);
  }
}

}  // namespace
