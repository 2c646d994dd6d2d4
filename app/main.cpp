// The desktop player: sets up the engine's roots and preferences, loads the
// main scene "Game" with the root object and runs the frame loop.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "PlayerOptions.h"
#include "core/AppConst.h"
#include "core/BuildSettings.h"
#include "base/FloatText.h"
#include "core/VarorAdiviz.h"
#include "engine/app/application.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene_manager.h"
#include "engine/log/log.h"
#include "engine/prefs/prefs.h"
#include "engine/fs/fs.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/sdl/window_backend.h"
#include "engine/time/time.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIToolkit.h"

namespace {

void ConfigureRoots(const ShellOptions& options) {
  kelvo::Application::SetStreamingAssetsPath(options.packageDir);
  kelvo::Application::SetPersistentDataPath(options.dataDir);
  kelvo::Application::SetTemporaryCachePath(options.cacheDir);
}

bool OpenPreferences() {
  const std::filesystem::path data = kelvo::Application::persistentDataPath();
  std::error_code error;
  std::filesystem::create_directories(data, error);
  std::filesystem::create_directories(kelvo::Application::temporaryCachePath(), error);
  return kelvo::Prefs::Open(data / "prefs.sqlite");
}

void RegisterMainScene() {
  kelvo::SceneManager::RegisterScene("Game", [] {
    kelvo::GameObject::Create("VarorAdiviz")->AddComponent<VarorAdiviz>();
  });
}

// One line per second of game time, so a headless run's log shows the ticks.
void LogFrameTicks() {
  kelvo::Player::onFrameStart().Add([] {
    const int frame = kelvo::Time::frameCount();
    if (frame > 0 && frame % LuaFramework::AppConst::GameFrameRate == 0) {
      kelvo::Log::Info("shell: frame " + std::to_string(frame) + ", " + FloatText(kelvo::Time::time()) + " s");
    }
  });
}

// Ctrl-C or a termination request ends the frame loop at the next frame edge,
// so the root object's destruction steps still run.
void QuitOnSignals() {
  kelvo::Application::isQuitting();  // the flag exists before a handler can touch it
  const auto quit = [](int) { kelvo::Application::Quit(); };
  std::signal(SIGINT, quit);
  std::signal(SIGTERM, quit);
}

// The toolkit's components for templates and its panels in the draw step;
// with a display and without --headless, a window shows the frames. Without
// a window, --snapshot draws the frames offscreen so they can be saved.
void StartRendering(const ShellOptions& options) {
  kelvo::gui::RegisterToolkitComponents();
  kelvo::gui::UIPanel::InstallRenderer();
  kelvo::Screen::SetSize(options.windowWidth, options.windowHeight);
  const bool snapshots = !options.snapshotDir.empty();
  if (!options.headless) {
    auto window = std::make_unique<kelvo::WindowRenderBackend>();
    std::string error;
    if (window->Open("shell", options.windowWidth, options.windowHeight, &error)) {
      window->setCaptureFrames(snapshots);
      kelvo::Renderer::SetBackend(std::move(window));
      return;
    }
    kelvo::Log::Info("shell: no window (" + error + "); running headless");
  }
  if (snapshots) kelvo::Renderer::SetBackend(std::make_unique<kelvo::OffscreenRenderBackend>());
}

// Saves the presented screen as DIR/frame-NNNNNN.png at the chosen frames.
bool SaveSnapshots(const ShellOptions& options) {
  if (options.snapshotDir.empty()) return true;
  std::string error;
  if (!kelvo::fs::EnsureDirectory(options.snapshotDir, &error)) {
    std::fprintf(stderr, "shell: cannot use the snapshot folder %s: %s\n", options.snapshotDir.c_str(), error.c_str());
    return false;
  }
  std::vector<int> frames = options.snapshotFrames;
  if (frames.empty()) frames.push_back(options.frames > 0 ? options.frames : 30);
  kelvo::Player::onPresent().Add([dir = options.snapshotDir, frames] {
    const int frame = kelvo::Time::frameCount();
    if (std::find(frames.begin(), frames.end(), frame) == frames.end()) return;
    kelvo::RenderBackend* backend = kelvo::Renderer::backend();
    std::shared_ptr<kelvo::Texture2D> picture = backend != nullptr ? backend->ReadPixels() : nullptr;
    std::string why;
    const std::string png = picture ? picture->EncodeToPNG(&why) : std::string();
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    const std::filesystem::path file = std::filesystem::path(dir) / name;
    if (png.empty() || !kelvo::fs::AtomicReplace(file, png, &why)) {
      kelvo::Log::Error("shell: snapshot " + file.string() + " failed: " + (why.empty() ? "no picture" : why));
    } else {
      std::printf("shell: snapshot %s\n", file.c_str());
    }
  });
  return true;
}

kelvo::PlayerOptions FrameLoopOptions(const ShellOptions& options) {
  kelvo::PlayerOptions loop;
  loop.frames = options.frames;
  loop.fixedDt = options.fixedDt;
  return loop;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = ParseShellOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "shell: %s\n%s", error.c_str(), ShellUsage().c_str());
    return 2;
  }
  kelvo::Log::SetMainThread();
  ConfigureRoots(*options);
  if (!options->settingsFile.empty() && !BuildSettings::LoadOverride(options->settingsFile)) {
    std::fprintf(stderr, "shell: cannot use the settings file %s\n", options->settingsFile.c_str());
    return 2;
  }
  LuaFramework::AppConst::DebugMode = BuildSettings::Flag("DebugMode");
  if (!OpenPreferences()) {
    std::fprintf(stderr, "shell: cannot open the preferences in %s\n", kelvo::Application::persistentDataPath().c_str());
    return 1;
  }
  StartRendering(*options);
  if (!SaveSnapshots(*options)) return 1;

  QuitOnSignals();
  LogFrameTicks();
  RegisterMainScene();
  kelvo::SceneManager::LoadScene("Game");
  const int frames = kelvo::Player::Run(FrameLoopOptions(*options));

  kelvo::Player::Reset();  // destroys the main scene: the root object's destruction steps run
  kelvo::Renderer::SetBackend(nullptr);  // closes the window
  kelvo::Prefs::Close();
  std::printf("shell: ran %d frames (the state machine has no states yet)\n", frames);
  return 0;
}
