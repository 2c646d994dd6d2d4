// The desktop player: sets up the engine's roots and preferences, loads the
// main scene "Game" with the root object and runs the frame loop.

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "PlayerOptions.h"
#include "ScriptedInput.h"
#include "base/FloatText.h"
#include "boot/LocalHotfix.h"
#include "boot/TipsManager.h"
#include "core/AppConst.h"
#include "core/BuildSettings.h"
#include "core/PreferenceStore.h"
#include "core/VarorAdiviz.h"
#include "core/VoiceHookup.h"
#include "core/wrap_core.h"
#include "engine/app/application.h"
#include "engine/app/posix/posix_application_backend.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/file/file_audio.h"
#include "engine/audio/null/null_audio.h"
#include "engine/audio/sdl/sdl_audio.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene_manager.h"
#include "engine/fs/fs.h"
#include "engine/log/log.h"
#include "engine/physics2d/box_collider.h"
#include "engine/prefs/prefs.h"
#include "engine/random/random.h"
#include "engine/render/offscreen/offscreen_backend.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/sdl/window_backend.h"
#include "engine/time/time.h"
#include "engine/web/web_request.h"
#include "res/VersionManager.h"
#include "script/LuaPb.h"
#include "script/NetModule.h"
#include "script/NetSession.h"
#include "script/bind/LuaAnnotations.h"
#include "script/bind/LuaBind.h"
#include "script/wrap_script.h"
#include "sdk/HostMessages.h"
#include "sdk/NativeHost.h"
#include "sdk/RecordingNativeHost.h"
#include "sdk/desktop/DesktopNativeHost.h"
#include "sdk/scripted/ScriptedNativeHost.h"
#include "toolkit/UIPanel.h"
#include "toolkit/UIToolkit.h"

namespace {

void ConfigureRoots(const ShellOptions& options) {
  kelvo::Application::SetBackend(std::make_shared<kelvo::PosixApplicationBackend>());
  kelvo::Application::SetPackagedAssetsFolder(options.packageDir);
  kelvo::Application::SetPersistentDataFolder(options.dataDir);
  kelvo::Application::SetTemporaryCacheFolder(options.cacheDir);
}

bool OpenPreferences() {
  std::error_code error;
  std::filesystem::create_directories(kelvo::Application::temporaryCacheFolder(), error);
  return PreferenceStore::Open();
}

void RegisterMainScene() {
  kelvo::SceneManager::RegisterScene("Game",
                                     [] { kelvo::GameObject::Create("VarorAdiviz")->AddComponent<VarorAdiviz>(); });
}

// The systems the frame calls by name at its start. The player runs them in
// the order of kelvo::FrameSystem: host messages, window events (the window
// fills that slot when it opens), web requests, microphone (the audio
// backend's install fills it), 2D triggers.
void InstallFrameSystems() {
  Marlo::HostMessages::InstallFrameSystem();
  kelvo::WebRequest::InstallFrameSystem();
  kelvo::Physics2D::Install();
}

// One line per second of game time, so a headless run shows that it runs:
// in the engine log when its output is on (developer builds), else on
// standard output, after one line that says how to see the whole log.
void LogFrameTicks() {
  kelvo::Player::onFrameStart().Add([] {
    static bool hinted = false;
    const int frame = kelvo::Time::frameCount();
    if (frame <= 0 || frame % LuaFramework::AppConst::GameFrameRate != 0) return;
    const std::string tick = "shell: frame " + std::to_string(frame) + ", " + FloatText(kelvo::Time::time()) + " s";
    if (kelvo::Log::Enabled()) {
      kelvo::Log::Info(tick);
      return;
    }
    if (!hinted) {
      hinted = true;
      std::printf(
          "shell: the engine log is off in release settings (DebugMode false); "
          "run with --settings game/settings/desktop.json to see the root object's steps\n");
    }
    std::printf("%s\n", tick.c_str());
    std::fflush(stdout);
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

// The native host: scripted answers when a scenario is given (the desktop
// answers what it leaves open), otherwise what the desktop itself can
// answer; with --record-host every call is noted on the way.
std::shared_ptr<Marlo::NativeHost::RecordingNativeHost> hostRecorder;
std::shared_ptr<Marlo::NativeHost::DesktopNativeHost> desktopHost;

// With a window, the desktop host's confirm, alert and rating dialogs are
// the system's message boxes (modal: the frame loop waits for the answer).
void ShowDialogsInWindows() {
  if (!desktopHost) return;
  desktopHost->SetDialogPresenter(
      [](const std::string& title, const std::string& message, const std::vector<std::string>& buttons) {
        std::vector<SDL_MessageBoxButtonData> data;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
          const Uint32 flags = i == 0 ? static_cast<Uint32>(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u;
          data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
        }
        const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION,    nullptr,     title.c_str(), message.c_str(),
                                     static_cast<int>(data.size()), data.data(), nullptr};
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
        return pressed;
      });
}

bool ChooseNativeHost(const ShellOptions& options) {
  auto desktop = std::make_shared<Marlo::NativeHost::DesktopNativeHost>(kelvo::Application::persistentDataFolder());
  desktopHost = desktop;
  std::shared_ptr<Marlo::NativeHost::INativeHost> host = desktop;
  if (!options.hostScenario.empty()) {
    std::string error;
    auto scripted = Marlo::NativeHost::ScriptedNativeHost::FromFile(options.hostScenario, error);
    if (!scripted) {
      std::fprintf(stderr, "shell: %s\n", error.c_str());
      return false;
    }
    scripted->SetFallback(desktop);
    host = std::move(scripted);
  }
  if (!options.recordHost.empty()) {
    hostRecorder = std::make_shared<Marlo::NativeHost::RecordingNativeHost>(host);
    host = hostRecorder;
  }
  Marlo::NativeHost::Set(std::move(host));
  return true;
}

// The skeleton scenario of --record-host, written when the run ends.
bool WriteHostRecord(const ShellOptions& options) {
  if (!hostRecorder) return true;
  std::string error;
  if (!hostRecorder->Write(options.recordHost, error)) {
    std::fprintf(stderr, "shell: cannot write the host record %s: %s\n", options.recordHost.c_str(), error.c_str());
    return false;
  }
  std::printf("shell: host calls recorded in %s\n", options.recordHost.c_str());
  return true;
}

// Record or replay of what the network bridge hands the scripts.
bool ChooseNetSession(const ShellOptions& options) {
  LuaFramework::NetModule::recordPath = options.recordNet;
  if (options.replayNet.empty()) return true;
  std::string error;
  LuaFramework::NetModule::replay = LuaFramework::NetReplay::Load(options.replayNet, error);
  if (!LuaFramework::NetModule::replay) {
    std::fprintf(stderr, "shell: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Audio: the WAV file given with --mic-file as the microphone (no output
// device then), else SDL's devices when one opens (SDL_AUDIODRIVER=dummy or
// disk work without sound hardware), else none.
bool ChooseAudio(const ShellOptions& options) {
  if (!options.micFile.empty()) {
    auto file = std::make_unique<kelvo::FileAudioBackend>(options.micFile, kelvo::FileAudioBackend::Pace::RealTime);
    if (std::string why = file->loadError(); !why.empty()) {
      if (why.rfind(options.micFile + ": ", 0) == 0) why.erase(0, options.micFile.size() + 2);  // named once
      std::fprintf(stderr, "shell: --mic-file %s: %s\n", options.micFile.c_str(), why.c_str());
      return false;
    }
    kelvo::Log::Info("shell: audio from the file " + options.micFile + " (no output device)");
    kelvo::Audio::Install(std::move(file));
    return true;
  }
  auto sdl = std::make_unique<kelvo::SdlAudioBackend>(true);
  const std::size_t microphones = sdl->CaptureDevices().size();
  if (sdl->hasOutput() || microphones > 0) {
    kelvo::Log::Info("shell: audio through SDL: output " +
                     (sdl->hasOutput() ? std::to_string(sdl->outputFrequency()) + " Hz" : std::string("none")) + ", " +
                     std::to_string(microphones) + " microphone(s)");
    kelvo::Audio::Install(std::move(sdl));
    return true;
  }
  kelvo::Log::Info("shell: no audio device (" +
                   (sdl->initError().empty() ? std::string("none opened") : sdl->initError()) +
                   "); recording and playback are silent");
  sdl.reset();
  kelvo::Audio::Install(std::make_unique<kelvo::NullAudioBackend>());
  return true;
}

// The "pb" module the scripts require: listed as a table of functions.
void AddPbModule(LuaFramework::bind::ApiDescription& api) {
  LuaFramework::bind::ClassDescription module;
  module.fullName = "pb";
  for (const LuaFramework::PbFunctionSignature& function : LuaFramework::PbFunctionSignatures()) {
    LuaFramework::bind::MemberDescription member;
    member.name = function.name;
    member.kind = LuaFramework::bind::MemberDescription::Kind::StaticMethod;
    member.parameterKinds = {function.parameters};
    member.resultKinds = {function.results};
    member.parameterNames = {function.parameterNames};
    module.members.push_back(std::move(member));
  }
  api.classes.push_back(std::move(module));
}

// Writes the annotations of everything the run state's script VM exposes.
int DumpLuaApi(const std::string& folder) {
  lua_State* L = luaL_newstate();
  if (L == nullptr) {
    std::fprintf(stderr, "shell: cannot create a Lua VM\n");
    return 1;
  }
  luaL_openlibs(L);
  // The same list as the script host's VM in the run state.
  LuaFramework::bind::RegisterAll(L, LuaFramework::RunStateRegistrations());
  LuaFramework::bind::ApiDescription api = LuaFramework::bind::DescribeApi(L);
  AddPbModule(api);
  const std::string error = LuaFramework::bind::WriteLuaApiFile(api, folder);
  lua_close(L);
  if (!error.empty()) {
    std::fprintf(stderr, "shell: --dump-lua-api %s\n", error.c_str());
    return 1;
  }
  std::printf("shell: wrote %zu classes and %zu enumerations to %s\n", api.classes.size(), api.enums.size(),
              (std::filesystem::path(folder) / LuaFramework::bind::kLuaApiFileName).c_str());
  return 0;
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
      ShowDialogsInWindows();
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

// Ends the run once the boot is through: the run state is current (its
// entry started the game's scripts).
void QuitAfterBoot() {
  kelvo::Player::onFrameStart().Add([] {
    VarorAdiviz* root = VarorAdiviz::Instance();
    const Marlo::VantorFSMState* state = root ? root->FSM.CurState() : nullptr;
    if (!state || state->ID() != Marlo::AppRun || kelvo::Application::isQuitting()) return;
    std::printf("shell: the boot reached the run state at frame %d, %.3f s\n", kelvo::Time::frameCount(),
                kelvo::Time::realtimeSinceStartup());
    std::fflush(stdout);
    kelvo::Application::Quit();
  });
}

// Presses one button per dialog the boot shows, in the order given, on the
// dialog at the head of the queue once it is on screen.
void AnswerDialogs(const std::vector<std::string>& answers) {
  auto next = std::make_shared<std::size_t>(0);
  kelvo::Player::onFrameStart().Add([answers, next] {
    if (*next >= answers.size() || !TipsManager::IsValid()) return;
    const auto& queue = TipsManager::Instance()->tipsList();
    if (queue.empty() || queue.front()->state != TipsState::Showing) return;
    const std::shared_ptr<TipsData> head = queue.front();
    const std::string& answer = answers[(*next)++];
    std::printf("shell: answering the dialog %s with %s\n", head->id.c_str(), answer.c_str());
    std::fflush(stdout);
    if (answer == "confirm") {
      head->ConfirmHandler();
    } else {
      head->CancelHandler();
    }
  });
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
    std::fprintf(stderr, "shell: %s\n(shell --help lists the options)\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::printf("%s", ShellUsage().c_str());
    return 0;
  }
  if (!options->dumpLuaApi.empty()) return DumpLuaApi(options->dumpLuaApi);
  if (const std::string reason = CheckShellFolders(*options); !reason.empty()) {
    std::fprintf(stderr, "shell: %s\n", reason.c_str());
    return 1;
  }
  kelvo::Log::SetMainThread();
  ConfigureRoots(*options);
  if (!ChooseNativeHost(*options) || !ChooseNetSession(*options) || !ChooseAudio(*options)) return 1;
  if (!options->settingsFile.empty() && !BuildSettings::LoadOverride(options->settingsFile)) {
    std::fprintf(stderr, "shell: cannot use the settings file %s\n", options->settingsFile.c_str());
    return 1;
  }
  LuaFramework::AppConst::DebugMode = BuildSettings::Flag("DebugMode");
  LocalHotfix::isLocalHotfix = BuildSettings::Flag("LocalHotfix");
  // Development: the optional groups' assets from the loose files of the
  // resources folder, so no group bundle has to be built.
  VersionManager::SetSimulationMode(BuildSettings::Flag("GroupsFromLooseFiles"));
  if (options->gameServerPort > 0) {
    LuaFramework::AppConst::SocketAddress = options->gameServerAddress;
    LuaFramework::AppConst::SocketPort = options->gameServerPort;
  }
  if (!OpenPreferences()) {
    std::fprintf(stderr, "shell: cannot open the preferences in %s\n",
                 kelvo::Application::persistentDataFolder().c_str());
    return 1;
  }
  StartRendering(*options);
  if (!SaveSnapshots(*options)) return 1;

  if (options->seed) kelvo::Random::InitState(static_cast<std::uint64_t>(*options->seed));
  InstallScriptedClicks(options->clicks);

  VarorAdiviz::startInRunState = options->runScripts;
  VarorAdiviz::engineLogOn = options->log;
  if (options->log) kelvo::Log::SetEnabled(true);
  if (!options->caFile.empty()) kelvo::WebRequest::SetExtraCAFile(std::filesystem::absolute(options->caFile).string());
  if (options->reachability == "wifi") {
    kelvo::Application::SetReachabilityOverride(kelvo::NetworkReachability::ReachableViaLocalAreaNetwork);
  } else if (options->reachability == "mobile") {
    kelvo::Application::SetReachabilityOverride(kelvo::NetworkReachability::ReachableViaCarrierDataNetwork);
  } else if (options->reachability == "none") {
    kelvo::Application::SetReachabilityOverride(kelvo::NetworkReachability::NotReachable);
  }
  QuitOnSignals();
  InstallFrameSystems();
  LogFrameTicks();
  if (options->quitAfterBoot) QuitAfterBoot();
  if (!options->dialogAnswers.empty()) AnswerDialogs(options->dialogAnswers);
  RegisterMainScene();
  kelvo::SceneManager::LoadScene("Game");
  const int frames = kelvo::Player::Run(FrameLoopOptions(*options));

  kelvo::Player::Reset();                // destroys the main scene: the root object's destruction steps run
  kelvo::Renderer::SetBackend(nullptr);  // closes the window
  kelvo::Prefs::Close();
  kelvo::Audio::Install(nullptr);  // closes the devices (and joins their threads)
  const bool recorded = WriteHostRecord(*options);
  Marlo::NativeHost::Set(nullptr);
  hostRecorder.reset();
  desktopHost.reset();
  LuaFramework::NetModule::replay.reset();
  std::printf("shell: ran %d frames\n", frames);
  return recorded ? 0 : 1;
}
