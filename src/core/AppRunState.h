#pragma once
// The run state (number 2, "AppRun"): hands the app to the scripts. Entering
// it registers NativeModule, InputModule, LuaModule and NetModule in the root
// object's registry in that order and initializes them in the same order;
// from then on every frame ticks the modules, then the TCP client's pump,
// then the HTTP client's pump. A failed set-up shows the "InitFaild" dialog
// (reset the stored data and boot again, or quit). Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "base/IGameModule.h"
#include "base/VantorFSM.h"

class AppRunState : public Marlo::VantorFSMState {
 public:
  using Modules = std::vector<std::unique_ptr<Marlo::IGameModule>>;
  using ModuleFactory = std::function<Modules()>;

  AppRunState();

  void OnEnter(Marlo::VantorFSMState* pre) override;
  void Update(float deltaTime, float unscaledDeltaTime) override;
  void OnLeave(Marlo::VantorFSMState* next) override;

  // The four modules of a run, in registration order.
  static Modules CreateModules();
  // Replaces the modules a run registers (tests); null restores CreateModules.
  static inline ModuleFactory moduleFactory;

  // The "ResetData" button: deletes every stored preference, forgets the
  // channel record and loads the main scene "Game" again (the boot starts over).
  static void ResetData();

  bool isInited = false;

 private:
  void SetUpModules();
  void ReportSetUpFailure(const std::string& cause, const std::string& stack);
};
