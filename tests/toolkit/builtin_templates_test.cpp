/*
 * Loads the UI templates below game/Resources by path and checks that they come up without
 * warnings, hold the children the boot screens look up, and draw the loading screen correctly. The
 * fixture registers the component types and redirects the resource root before a test runs, then
 * restores the old root. The picture test builds on the same fixture: it sets a screen size,
 * renders into an offscreen backend and samples pixels at positions scaled from a 1280x720 design.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "boot/BootScreens.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/resources.h"
#include "engine/physics2d/box_collider.h"
#include "support/log_capture.h"
#include "toolkit/DynamicFont.h"
#include "toolkit/UIButton.h"
#include "toolkit/UICamera.h"
#include "toolkit/UILabel.h"
#include "toolkit/UISlider.h"
#include "toolkit/UISprite.h"
#include "toolkit/UIToolkit.h"
#include "toolkit/ui_world.h"
#include "ui/ScreenAdaptComponents.h"

namespace kelvo::gui {
namespace {

const std::filesystem::path kResources = std::filesystem::path(SHELL_SOURCE_DIR) / "game" / "Resources";

class BuiltinTemplates : public testing_support::EngineTest {
 protected:
  // The base set-up comes first. Registration has to precede the first Instantiate, because
  // templates name their components by type. The current root is saved before it is replaced, so
  // TearDown has something to put back.
  void SetUp() override {
    EngineTest::SetUp();
    RegisterToolkitComponents();
    RegisterScreenAdaptComponents();
    RegisterBootScreenComponents();
    UIPanel::InstallRenderer();
    savedRoot_ = Resources::root();
    Resources::SetRoot(kResources);
  }
  // The saved root returns last, after the base class has cleaned up. Without it, later tests in
  // the same process would go on reading from game/Resources.
  void TearDown() override {
    EngineTest::TearDown();
    Resources::SetRoot(savedRoot_);
  }
  // Each call builds a UIRoot of its own, so several screens in one test hang under separate
  // roots. The null check uses EXPECT plus a return because ASSERT cannot be used in a function
  // that returns a value; callers must expect null.
  GameObject* Screen(const std::string& path) {
    GameObject* root = Instantiate("UI/UIRoot");
    EXPECT_NE(root, nullptr);
    if (root == nullptr) return nullptr;
    return Instantiate(path, root->transform());
  }
  std::filesystem::path savedRoot_;
};

TEST_F(BuiltinTemplates, EveryUiTemplateLoadsWithoutWarnings) {
  int loaded = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kResources / "UI")) {
    if (entry.path().extension() != ".json") continue;
    // Turns a file into the path Instantiate expects: game/Resources/UI/UIRoot.json becomes
    // "UI/UIRoot". The generic form keeps forward slashes on Windows too.
    std::string path = std::filesystem::relative(entry.path(), kResources).replace_extension().generic_string();
    // Made anew for every file, so the lines checked below belong to the template named in the
    // failure message.
    testing_support::LogCapture log;
    GameObject* made = Instantiate(path);
    EXPECT_NE(made, nullptr) << path;
    for (const auto& line : log.lines()) {
      EXPECT_NE(line.type, LogType::Warning) << path << ": " << line.message;
      EXPECT_NE(line.type, LogType::Error) << path << ": " << line.message;
    }
    if (made != nullptr) Destroy(made);
    ++loaded;
  }
  // Keeps the test from passing when the walk finds few or no templates.
  EXPECT_GE(loaded, 6);
}

TEST_F(BuiltinTemplates, TheUiRootHasItsNamedCameras) {
  GameObject* root = Instantiate("UI/UIRoot");
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->GetComponent<UIRoot>(), nullptr);
  for (const char* name : {"UICamera", "ChildCamera", "EFCamera", "3DCamera"}) {
    Transform* camera = root->transform()->Find(name);
    ASSERT_NE(camera, nullptr) << name;
    EXPECT_NE(camera->gameObject()->GetComponent<Camera>(), nullptr) << name;
  }
  // The other three need just a Camera; this one must also carry the component that handles
  // pointer events.
  EXPECT_NE(root->transform()->Find("UICamera")->gameObject()->GetComponent<UICamera>(), nullptr);
}

// The boot screens find their widgets by these child names and kinds.
template <class T>
void ExpectChild(GameObject* screen, const char* path) {
  // These ASSERTs leave the helper alone, not the calling test, so one missing child or screen is
  // reported and the remaining children are still checked.
  ASSERT_NE(screen, nullptr);
  Transform* child = screen->transform()->Find(path);
  ASSERT_NE(child, nullptr) << path;
  EXPECT_NE(child->gameObject()->GetComponent<T>(), nullptr) << path;
}

TEST_F(BuiltinTemplates, BootScreensHaveTheChildrenTheirViewsLookFor) {
  GameObject* loading = Screen("UI/Reservation/Prefab/Loading");
  ExpectChild<UILabel>(loading, "ContentPanel/Label");
  ExpectChild<UISlider>(loading, "ContentPanel/Progress");
  ExpectChild<UILabel>(loading, "ContentPanel/Version");

  GameObject* tips = Screen("UI/Reservation/Prefab/LocalTipsPanel");
  ExpectChild<UILabel>(tips, "TipsLabel");
  ExpectChild<UIButton>(tips, "Confirm");
  ExpectChild<UIButton>(tips, "Cancel");
  ExpectChild<UILabel>(tips, "Cancel/Label");
  ExpectChild<UILabel>(tips, "Confirm/Label");
  // MidPos must merely exist, so the check asks for the Transform rather than for a widget.
  ExpectChild<Transform>(tips, "MidPos");

  GameObject* net = Screen("UI/Reservation/Prefab/UINetWorkDetection");
  ExpectChild<UILabel>(net, "ContentLabel");
  for (const char* button : {"Btns/Confirm", "Btns/Cancel", "Btns/Skip", "CloseBtn"}) {
    ExpectChild<UIButton>(net, button);
  }
  GameObject* log = Screen("UI/Reservation/Prefab/LogErrorWin");
  ExpectChild<UILabel>(log, "Content");
  for (const char* button : {"CloseBtn", "ClearBtn", "ClipboardBtn"}) ExpectChild<UIButton>(log, button);
}

// The loading screen at three aspect ratios: the bar stays centred and
// whole, its filled part green and the rest dark; the version sits in the
// screen's corner.
struct AspectCase {
  int width, height;
};

class BootScreenPicture : public BuiltinTemplates, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(BootScreenPicture, LoadingBarFitsEveryAspect) {
  // Qualified because the fixture's Screen method hides the class of that name. The size is set
  // before the template is built and the frames are stepped.
  kelvo::Screen::SetSize(GetParam().width, GetParam().height);
  auto backend = std::make_unique<OffscreenRenderBackend>();
  // The renderer takes over ownership in the next line; this plain pointer is kept to read the
  // picture back later.
  OffscreenRenderBackend* offscreen = backend.get();
  Renderer::SetBackend(std::move(backend));
  GameObject* loading = Screen("UI/Reservation/Prefab/Loading");
  ASSERT_NE(loading, nullptr);
  StepFrames(2);
  auto picture = offscreen->ReadPixels();
  ASSERT_NE(picture, nullptr);
  // Design pixels to screen pixels: the root fits 1280x720 into the screen.
  const float scale = std::min(GetParam().width / 1280.0f, GetParam().height / 720.0f);
  // Takes design pixels from the screen's middle, y upwards. At 1024x768, (-300, -240) becomes
  // pixel (272, 192).
  auto at = [&](float x, float y) {
    return picture->GetPixel32(static_cast<int>(GetParam().width / 2.0f + x * scale),
                               static_cast<int>(GetParam().height / 2.0f + y * scale));
  };
  const Color32 filled = at(-300, -240);  // inside the first 35 % of the bar
  EXPECT_GT(filled.g, 150);
  EXPECT_LT(filled.r, 120);
  const Color32 empty = at(300, -240);
  EXPECT_LT(empty.g, 60);
  const Color32 background = at(0, 200);
  EXPECT_NEAR(background.b, 48, 6);  // the dark blue backdrop
  // The version label sits at the screen's lower right corner (not the
  // design rectangle's, which lies inside the screen at 4:3 and 19.5:9):
  // light text pixels in the box 24..164 design pixels left of the right
  // edge and 18..48 above the bottom edge, none where the design corner is.
  auto lightIn = [&](int left, int right, int bottom, int top) {
    // Counts pixels whose red exceeds 150; the right and top bounds are exclusive.
    int light = 0;
    for (int x = left; x < right; ++x)
      for (int y = bottom; y < top; ++y) light += picture->GetPixel32(x, y).r > 150 ? 1 : 0;
    return light;
  };
  const int w = GetParam().width;
  // Scales a length and cuts the fraction. At 1024x768 the box below spans x 893 to 1005 and y 14
  // to 38.
  const auto px = [&](float designPixels) { return static_cast<int>(designPixels * scale); };
  EXPECT_GT(lightIn(w - px(164), w - px(24), px(18), px(48)), 20);
  // Compares the aspect with 16:9 in integers, free of rounding. At 16:9 both corners coincide, so
  // the check would find the correctly placed label and fail.
  if (GetParam().width * 720 != GetParam().height * 1280) {
    // The design's right edge is 640 from the middle and its bottom 360 below, so this point lies
    // 20 and 15 design pixels inside. At 1024x768 it is (1008, 108), well above the real label.
    const int designRight = static_cast<int>(GetParam().width / 2.0f + 620 * scale);
    const int designBottom = static_cast<int>(GetParam().height / 2.0f - 345 * scale);
    EXPECT_EQ(lightIn(designRight - px(140), designRight, designBottom, designBottom + px(30)), 0)
        << "the label still sits at the design rectangle's corner";
  }
}

INSTANTIATE_TEST_SUITE_P(Aspects, BootScreenPicture,
                         ::testing::Values(AspectCase{1280, 720}, AspectCase{1024, 768}, AspectCase{1560, 720}),
                         [](const ::testing::TestParamInfo<AspectCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kelvo::gui
