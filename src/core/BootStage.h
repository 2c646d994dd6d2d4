#pragma once
// What the boot states share: running their routines on the routine host
// (stopped again when the state goes away, so no routine outlives the state
// it works for), the stage's failure report ("InitFaild" dialog, crash
// report, error line), the log of app events, and putting a new bundle
// index in force. Main thread.

#include <string>
#include <vector>

#include "engine/routine/routine.h"
#include "engine/routine/scheduler.h"

class BootRoutines {
 public:
  BootRoutines() = default;
  ~BootRoutines();
  BootRoutines(const BootRoutines&) = delete;
  BootRoutines& operator=(const BootRoutines&) = delete;

  // Starts `routine` on CoroutineManager and keeps its handle.
  void Start(kelvo::Routine routine);

 private:
  std::vector<kelvo::RoutineHandle> handles_;
};

namespace BootStage {

// An exception in a boot routine: the "InitFaild" dialog with "<stage>" +
// the local date and time + the cause (both buttons quit), a handled
// exception report with the same text, and an error line. The stage is
// "StartUp:", "Update:" or "Run:".
void ReportFailure(const std::string& stage, const std::string& cause, const std::string& where);

// The social SDK's app event ("pj_unzip_start", ...).
void LogAppEvent(const std::string& name);

// After a new "Info_Local" is in place: the resource manager reads the new
// index, drops the bundles it opened from the old files, and the language
// texts are read again.
void PutBundleIndexInForce();

}  // namespace BootStage
