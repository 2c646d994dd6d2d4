// The developer error window over the real UI root and its built-in
// template: one window at a time, a bounded queue, the buttons, a picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/assets/resources.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "res/ResourceManager.h"
#include "support/engine_world.h"
#include "toolkit/UIButton.h"
#include "toolkit/UICamera.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIToolkit.h"
#include "ui/IMO.h"
#include "ui/LogManager.h"

namespace {

namespace stdfs = std::filesystem;
using kelvo::GameObject;

// Fixture with a LogManager in place before a test logs anything. The resource root and the
// clipboard hook are shared by the process, so both are put back afterwards.
class LogWindowTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    kelvo::gui::RegisterToolkitComponents();
    kelvo::gui::UIPanel::InstallRenderer();
    savedRoot_ = kelvo::Resources::root();
    kelvo::Resources::SetRoot(stdfs::path(SHELL_SOURCE_DIR) / "game" / "Resources");
    kelvo::Screen::SetSize(1280, 720);
    manager_ = GameObject::Create("LogManager")->AddComponent<LogManager>();
    // The hook replaces the clipboard with a string of the fixture. It captures this fixture, so
    // TearDown has to clear it before the fixture is gone.
    LogView::copyToClipboard = [this](const std::string& text) { copied_ = text; };
  }
  void TearDown() override {
    LogView::copyToClipboard = nullptr;
    EngineTest::TearDown();
    kelvo::Resources::SetRoot(savedRoot_);
  }
  // The window showing now, or null.
  LogView* Window() const { return kelvo::FindObjectOfType<LogView>(); }

  LogManager* manager_ = nullptr;
  std::string copied_;
  stdfs::path savedRoot_;
};

TEST_F(LogWindowTest, OnlyErrorsAndExceptionsOpenAWindow) {
  kelvo::Log::Info("just information");
  kelvo::Log::Warning("a warning");
  // Both of these are logged as errors, yet their text keeps them from opening a window. The check
  // after the frame has to come before the exception is logged, or a window of theirs could pass
  // for the one expected.
  kelvo::Log::Error("the heart beat: HeardBeatUpdate failed");
  kelvo::Log::Error("error[TCP]send packet error 5");
  StepFrames(1);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(manager_->isHanding());
  kelvo::Log::Exception("bad cast", "at Deal()\nat Main()");
  StepFrames(1);
  LogView* view = Window();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(manager_->isHanding());
  // The window joins type, message and stack with an empty line between them; line breaks inside
  // the stack are kept.
  EXPECT_EQ(view->text(), "Exception\n\nbad cast\n\nat Deal()\nat Main()");
  auto* label = view->transform()->Find("Content")->GetComponent<kelvo::gui::UILabel>();
  EXPECT_EQ(label->text(), view->text());
  EXPECT_EQ(view->transform()->parent()->gameObject(), IMO::ChildCamera());
  view->OnClickClipboard();
  EXPECT_EQ(copied_, view->text());
}

// The first of three errors is shown while two wait. Closing it brings up the second one frame
// later; Clear then closes that window and drops the third with it.
TEST_F(LogWindowTest, ErrorsComeOneAtATimeAndClearDropsTheRest) {
  kelvo::Log::Error("first");
  kelvo::Log::Error("second");
  kelvo::Log::Error("third");
  StepFrames(1);
  ASSERT_EQ(kelvo::FindObjectsOfType<LogView>().size(), 1u);
  EXPECT_NE(Window()->text().find("first"), std::string::npos);
  // Set by hand so that the check after the close can tell that closing the window switches input
  // back on.
  kelvo::gui::UICamera::ignoreAllEvents = true;
  // The close button of the template does it.
  Window()
      ->transform()
      ->Find("CloseBtn")
      ->GetComponent<kelvo::gui::UIButton>()
      ->onClick(*Window()->transform()->Find("CloseBtn")->GetComponent<kelvo::gui::UIButton>());
  EXPECT_FALSE(kelvo::gui::UICamera::ignoreAllEvents) << "input is back on";
  StepFrames(1);
  ASSERT_EQ(kelvo::FindObjectsOfType<LogView>().size(), 1u);
  EXPECT_NE(Window()->text().find("second"), std::string::npos);
  Window()->OnClickClear();
  StepFrames(1);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(manager_->queued(), 0u);
  EXPECT_FALSE(manager_->isHanding());
  // Clear empties the queue but does not stop the manager: a later error opens a window as usual.
  kelvo::Log::Error("fourth");
  StepFrames(1);
  ASSERT_NE(Window(), nullptr);
  EXPECT_NE(Window()->text().find("fourth"), std::string::npos);
}

TEST_F(LogWindowTest, AtMostAHundredErrorsWait) {
  // All 150 are logged before a frame runs, so no window can be closed in between to make room.
  for (int i = 0; i < 150; ++i) kelvo::Log::Error("error " + std::to_string(i));
  StepFrames(1);
  EXPECT_EQ(manager_->queued(), LogManager::kMaxQueued);
  // Errors 0, 1 and 2 come up in order, so the limit turns away late arrivals and keeps the
  // earliest, which are the likeliest cause of the rest.
  for (int shown = 0; shown < 3; ++shown) {
    ASSERT_NE(Window(), nullptr);
    // The line break belongs to the search: without it "error 1" would also match "error 10".
    EXPECT_NE(Window()->text().find("error " + std::to_string(shown) + "\n"), std::string::npos);
    Window()->OnClickClose();
    StepFrames(1);
  }
}

// A record whose window cannot be built must not leave the manager busy, or later errors would
// wait behind a window that never closes.
TEST_F(LogWindowTest, AWindowThatDoesNotLoadDropsItsRecord) {
  kelvo::Resources::SetRoot(stdfs::path(SHELL_BINARY_DIR) / "no-such-resources");
  // Changing the root is not enough: a template already in the cache or a UI root already built
  // could still supply the window.
  kelvo::Resources::ClearCache();
  IMO::Reset();
  kelvo::Log::Error("lost");
  StepFrames(1);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(manager_->isHanding());
  EXPECT_EQ(manager_->queued(), 0u);
}

// Adds nothing to the fixture; its name gives the picture test a suite of its own that can be run
// or filtered apart.
class LogWindowPicture : public LogWindowTest {};

TEST_F(LogWindowPicture, TheWindowShowsTheTypeMessageAndStack) {
  auto backend = std::make_unique<kelvo::OffscreenRenderBackend>();
  // The renderer takes over the backend below, so this plain pointer is kept for reading the
  // picture later. It is good only as long as the renderer holds that backend.
  kelvo::OffscreenRenderBackend* offscreen = backend.get();
  kelvo::Renderer::SetBackend(std::move(backend));
  kelvo::Log::Exception("NullReferenceException: the seat object is gone",
                        "TableView.OnDeal (Game/Table.lua:88)\nLuaAPI.Tcp.OnSocket (Main.lua:41)");
  StepFrames(3);
  ASSERT_NE(Window(), nullptr);
  const auto folder = stdfs::path(SHELL_BINARY_DIR) / "pictures";
  stdfs::create_directories(folder);
  ASSERT_TRUE(offscreen->SavePNG((folder / "LogErrorWin.png").string()));
  auto picture = offscreen->ReadPixels();
  ASSERT_NE(picture, nullptr);
  // Text is drawn: the label's area is not one flat colour.
  int bright = 0;
  // Counts pixels with red above 200 in an 880 by 300 area in the middle of the screen. More than
  // 200 of them means light text was drawn, without tying the test to exact glyph shapes.
  for (int y = 300; y < 600; ++y)
    for (int x = 200; x < 1080; ++x) bright += picture->GetPixel32(x, y).r > 200;
  EXPECT_GT(bright, 200);
}

}  // namespace
