/*
 * Sets up the script side of the app and then drives it frame by frame. OnEnter builds the
 * modules, puts them in the root object and initializes them; isInited turns true only when all of
 * that returned without an exception, and until then Update does nothing. A failure in set-up goes
 * to a dialog whose reset button clears the stored state and restarts the boot, while a failure
 * during a frame is only logged.
 */
#include "core/AppRunState.h"

#include <exception>

#include "base/Logger.h"
#include "boot/Localizable.h"
#include "boot/TipsManager.h"
#include "core/AppConst.h"
#include "core/AppData.h"
#include "core/DateTimeText.h"
#include "core/RoderConst.h"
#include "core/Util.h"
#include "core/VarorAdiviz.h"
#include "core/VoiceHookup.h"
#include "core/wrap_core.h"
#include "engine/core/scene_manager.h"
#include "log/PersistentDataMgr.h"
#include "net/http/VantorHttpClient.h"
#include "net/tcp/TcpClient.h"
#include "script/InputModule.h"
#include "script/LuaModule.h"
#include "script/NativeModule.h"
#include "script/NetModule.h"
#include "script/bind/LuaBind.h"
#include "sdk/CrashReporter.h"
#include "sdk/SDKMgr.h"

namespace {

constexpr const char* kFailureId = "InitFaild";
constexpr const char* kResetText = "ResetData";
constexpr const char* kMainScene = "Game";

}  // namespace

AppRunState::AppRunState() : VantorFSMState(Marlo::AppRun, "AppRun") {}

AppRunState::Modules AppRunState::CreateModules() {
  // The debug switch and the script directory are read at the time of this call, so they must have
  // their final values before the state is entered.
  LuaFramework::LuaModuleSettings settings;
  settings.registrations = LuaFramework::RunStateRegistrations();
  settings.debugMode = LuaFramework::AppConst::DebugMode;
  settings.luaDirectory = LuaFramework::Util::LuaDirectory();
  Modules modules;
  modules.push_back(std::make_unique<Marlo::NativeModule>());
  modules.push_back(std::make_unique<Marlo::InputModule>());
  modules.push_back(std::make_unique<LuaFramework::LuaModule>(settings));
  modules.push_back(std::make_unique<LuaFramework::NetModule>());
  return modules;
}

void AppRunState::OnEnter(Marlo::VantorFSMState*) {
  try {
    VarorAdiviz::UpdateProgress(Localizable::GetGameStateStr(Marlo::AppRun), 1);
    PersistentDataMgr::SetInt(RoderConst::RunningKey, 1);
    Logger::Log("游戏开始运行");
    SetUpModules();
    isInited = true;
  } catch (const LuaFramework::LuaException& error) {
    ReportSetUpFailure(error.message(), error.traceback());
  } catch (const std::exception& error) {
    ReportSetUpFailure(error.what(), "AppRunState.OnEnter");
  }
}

void AppRunState::SetUpModules() {
  VarorAdiviz* root = VarorAdiviz::Instance();
  if (!root) throw std::runtime_error("no root object to register the modules with");
  // Voice messages report to the scripts through the native-callback module.
  LuaFramework::HookUpVoice();
  // Each module is constructed just before it is added: the script host
  // comes third, after the native and input modules.
  const ModuleFactory factory = moduleFactory ? moduleFactory : ModuleFactory(&AppRunState::CreateModules);
  // The factory returns a finished list before the first AddModule, so a module's constructor
  // cannot find its siblings of this run in the root.
  for (auto& module : factory()) root->AddModule(std::move(module));
  // Initialization is a second pass, so each module finds all the others already registered. A
  // false result is logged and the loop goes on; an exception ends the set-up and leaves isInited
  // false.
  for (const std::string& name : root->ModuleNames()) {
    Marlo::IGameModule* module = root->FindModule(name);
    if (module && !module->Initialize(root)) Logger::Error("Error : GameModule(" + name + ") Initialize false.");
  }
  // The SDK front answers the native host from here on.
  SDKMgr::Instance();
}

void AppRunState::ReportSetUpFailure(const std::string& cause, const std::string& stack) {
  const std::string when = LocalDateTimeText();
  // The dialog shows only the time and the general failure text. The actual cause and the stack go
  // to the crash report and the log.
  TipsManager::Instance()->Push(kFailureId, "Run:" + when + Localizable::InitFaild(), &AppRunState::ResetData,
                                &VarorAdiviz::QuitApplication, kResetText, "");
  CrashReporter::ReportException(kFailureId, "Run:" + when + cause, stack);
  Logger::Error("AppRunState.OnEnter: " + cause + (stack.empty() ? "" : "\n" + stack));
}

void AppRunState::ResetData() {
  // Both stores are emptied before the scene loads, so the new boot starts without them. With the
  // preferences gone, AppStartupState reads the stored stamp as -1 and extracts the package again.
  PersistentDataMgr::DeleteAll();
  AppData::SetChannelData(std::nullopt);
  kelvo::SceneManager::LoadScene(kMainScene);
}

namespace {

// Runs one step of the frame; an error is logged and the frame goes on, so
// one failing script handler cannot stop the other modules or the network.
template <class Step>
void RunLogged(const std::string& what, Step&& step) {
  try {
    step();
  } catch (const std::exception& error) {
    Logger::Error("AppRunState.Update: " + what + ": " + error.what());
  } catch (...) {
    Logger::Error("AppRunState.Update: " + what + ": unknown error");
  }
}

}  // namespace

void AppRunState::Update(float deltaTime, float unscaledDeltaTime) {
  if (!isInited) return;
  if (VarorAdiviz* root = VarorAdiviz::Instance()) {
    for (const std::string& name : root->ModuleNames()) {
      // Looked up again each time: a module's update may release the others.
      RunLogged("module " + name, [&] {
        if (VarorAdiviz* current = VarorAdiviz::Instance()) {
          if (Marlo::IGameModule* module = current->FindModule(name)) module->OnUpdate(deltaTime, unscaledDeltaTime);
        }
      });
    }
  }
  // The network pumps run after the modules and outside the root check, so they are ticked even
  // when a module failed or the root is gone.
  RunLogged("TcpClient.TickClient", [] { Marlo::TCP::TcpClient::getInstance()->TickClient(); });
  RunLogged("releaseMessage", [] { Marlo::Net::VantorHttpClient::getInstance()->releaseMessage(); });
}

void AppRunState::OnLeave(Marlo::VantorFSMState*) {
  // The root may already be destroyed at shutdown, and then there is no registry left to empty.
  if (VarorAdiviz* root = VarorAdiviz::Instance()) root->RemoveAllModules();
}
