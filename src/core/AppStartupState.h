#pragma once
// The startup state (number 0, "AppStartup"): makes sure the data folder
// holds the install package's Lua code, bundles and language files before
// the hot update looks at them. The package is unpacked once per build
// (recognised by the stamp in "AppVersion.txt"); the stored
// DeviceTimeStampKey is -1 while an extraction is under way, so a kill at
// any point re-extracts at the next start. A developer build (DebugMode on,
// local hotfix off) copies the loose files of "files.txt" instead and goes
// straight to the run state. Main thread; the work runs as routines on
// CoroutineManager, stopped when the state goes away.

#include <cstdint>
#include <string>

#include "base/VantorFSM.h"
#include "core/BootStage.h"
#include "engine/routine/routine.h"

class AppStartupState : public Marlo::VantorFSMState {
 public:
  AppStartupState();

  void OnEnter(Marlo::VantorFSMState* pre) override;
  void Update(float, float) override {}
  void OnLeave(Marlo::VantorFSMState*) override {}

  static bool IsLuaFolderComplete();
  static bool IsBunldeFolderComplete();
  static bool IsLanguageFolderComplete();
  static bool IsFolderComplete();

  std::int32_t appTimeStamp = -10000;

 private:
  kelvo::Routine StartCheck();
  kelvo::Routine DebugCheck();
  kelvo::Routine GetAppTimeStamp();
  kelvo::Routine CopyLanguageFile();
  kelvo::Routine RecoverAppFile();
  kelvo::Routine ReleaseAppZipFile();
  kelvo::Routine SaveAppVersionRecord();
  void Fail(const std::string& cause, const std::string& where);

  BootRoutines routines;
  bool halted = false;  // a fatal dialog is up: nothing goes on
};
