#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/input/input.h"
#include "engine/physics2d/box_collider.h"
#include "engine/render/sdl/window_backend.h"
#include "support/machine.h"
#include "toolkit/UIButton.h"
#include "toolkit/UICamera.h"
#include "toolkit/UITexture.h"
#include "toolkit/ui_world.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

extern char** environ;

namespace kelvo::gui {
namespace {

// The X and D-Bus client libraries SDL loads keep a few allocations for the
// life of the process (some made while events are read); the leak checker
// is told to look away for the window tests, from opening the window to
// closing it. Leaks of the engine and toolkit code show in the other tests.
class IgnoreLibraryLeaks {
 public:
  IgnoreLibraryLeaks() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
  }
  ~IgnoreLibraryLeaks() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
};

// A virtual X server of our own for the length of one test.
class VirtualDisplay {
 public:
  bool Start(std::string* error) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      display_ = 90 + (static_cast<int>(getpid()) + attempt * 7) % 400;
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display_);
      if (std::filesystem::exists(socket)) continue;
      const std::string name = ":" + std::to_string(display_);
      const char* argv[] = {"Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
      if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        *error = "cannot start Xvfb (scripts/setup installs the xvfb package)";
        return false;
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(socket)) {
          setenv("DISPLAY", name.c_str(), 1);
          return true;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it gave up (display taken): try another
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      Stop();
    }
    *error = "Xvfb did not come up";
    return false;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  ~VirtualDisplay() { Stop(); }

 private:
  int display_ = 0;
  pid_t pid_ = -1;
};

class WindowBackendPicture : public testing_support::UIWorld {
 protected:
  void SetUp() override {
    UIWorld::SetUp();
    if (!testing_support::HasProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs xvfb)";
    std::string error;
    ASSERT_TRUE(display_.Start(&error)) << error;
    auto backend = std::make_unique<WindowRenderBackend>();
    quiet_ = std::make_unique<IgnoreLibraryLeaks>();
    ASSERT_TRUE(backend->Open("window test", 320, 240, &error)) << error;
    backend->setCaptureFrames(true);
    window_ = backend.get();
    Renderer::SetBackend(std::move(backend));
    null_ = nullptr;
    // One design pixel per screen pixel.
    root_->scalingStyle = UIRoot::Scaling::Flexible;
    root_->minimumHeight = 1;
    camera_->setBackgroundColor(Color(0, 0, 1, 1));
    camera_->gameObject()->AddComponent<UICamera>();
  }
  void TearDown() override {
    Renderer::SetBackend(nullptr);  // closes the window before the display goes
    quiet_.reset();
    display_.Stop();
    UIWorld::TearDown();
  }
  // Steps frames until `done` or a generous real-time deadline.
  bool StepUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      StepFrames(1);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static void PushButton(int x, int y, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }

  VirtualDisplay display_;
  WindowRenderBackend* window_ = nullptr;
  std::unique_ptr<IgnoreLibraryLeaks> quiet_;
};

TEST_F(WindowBackendPicture, DrawsAFrameAndAClickReachesTheButton) {
  auto* face = Add<UITexture>("button");
  face->setMainTexture(testing_support::SolidTexture(8, 8, {255, 0, 0, 255}));
  face->SetDimensions(100, 60);
  face->gameObject()->AddComponent<BoxCollider>();
  auto* button = face->gameObject()->AddComponent<UIButton>();
  button->hover = Color::white();
  button->pressed = Color::white();
  int clicks = 0;
  button->onClick.Add([&clicks](UIButton&) { ++clicks; });

  ASSERT_TRUE(StepUntil([&] { return window_->ReadPixels() != nullptr; }));
  auto picture = window_->ReadPixels();
  ASSERT_EQ(picture->width(), 320);
  ASSERT_EQ(picture->height(), 240);
  EXPECT_EQ(picture->GetPixel32(160, 120), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(picture->GetPixel32(10, 10), (Color32{0, 0, 255, 255}));

  // The pointer moves through the X server; the press and release follow as window events.
  SDL_WarpMouseInWindow(window_->window(), 160, 120);
  ASSERT_TRUE(StepUntil([] { return UICamera::hoveredObject() != nullptr; }));
  EXPECT_EQ(UICamera::hoveredObject(), face->gameObject());
  PushButton(160, 120, true);
  StepFrames(1);
  PushButton(160, 120, false);
  ASSERT_TRUE(StepUntil([&] { return clicks > 0; }));
  EXPECT_EQ(clicks, 1);

  // A finger on the window arrives as a touch, y counted from the bottom.
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 7;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.25f;
  SDL_PushEvent(&finger);
  ASSERT_TRUE(StepUntil([] { return !Input::touches().empty(); }));
  EXPECT_EQ(Input::touches()[0].fingerId, 7);
  EXPECT_NEAR(Input::touches()[0].position.x, 80, 1);
  EXPECT_NEAR(Input::touches()[0].position.y, 180, 1);

  // A resized window resizes the screen; the UI follows.
  SDL_SetWindowSize(window_->window(), 400, 300);
  ASSERT_TRUE(StepUntil([] { return Screen::width() == 400 && Screen::height() == 300; }));
  ASSERT_TRUE(StepUntil([&] { return window_->ReadPixels() && window_->ReadPixels()->width() == 400; }));
  EXPECT_EQ(window_->ReadPixels()->GetPixel32(200, 150), (Color32{255, 0, 0, 255}));
}

TEST(WindowKeyNames, SdlKeysMapToEngineNames) {
  EXPECT_EQ(KeyNameForSdl(SDLK_a), "a");
  EXPECT_EQ(KeyNameForSdl(SDLK_7), "7");
  EXPECT_EQ(KeyNameForSdl(SDLK_F11), "f11");
  EXPECT_EQ(KeyNameForSdl(SDLK_RETURN), "return");
  EXPECT_EQ(KeyNameForSdl(SDLK_LSHIFT), "left shift");
  EXPECT_EQ(KeyNameForSdl(SDLK_CAPSLOCK), "");
}

}  // namespace
}  // namespace kelvo::gui
