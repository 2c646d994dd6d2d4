/*
 * Ties each boot state's routines to the lifetime of its BootRoutines member and holds the steps
 * the states share. Routines started through it run on CoroutineManager, and whichever are still
 * held are stopped when the owner is destroyed.
 */
#include "core/BootStage.h"

#include "base/CoroutineManager.h"
#include "base/Logger.h"
#include "boot/TipsManager.h"
#include "core/DateTimeText.h"
#include "core/VarorAdiviz.h"
#include "engine/log/log.h"
#include "res/ResourceManager.h"
#include "res/VantorAssetbundleConfig.h"
#include "sdk/CrashReporter.h"
#include "sdk/FBToolKit.h"
#include "ui/MultiLanguageUtil.h"

BootRoutines::~BootRoutines() {
  for (const kelvo::RoutineHandle& handle : handles_) kelvo::RoutineScheduler::Stop(handle);
}

void BootRoutines::Start(kelvo::Routine routine) {
  // Finished routines are forgotten, so a long boot does not pile up handles.
  std::erase_if(handles_, [](const kelvo::RoutineHandle& handle) { return !handle.running(); });
  const kelvo::RoutineHandle handle = Marlo::CoroutineManager::AddCoroutine(std::move(routine));
  // A routine can already be over when AddCoroutine returns; its handle would have nothing left to
  // stop, so it is not kept.
  if (handle.running()) handles_.push_back(handle);
}

namespace BootStage {

void ReportFailure(const std::string& stage, const std::string& cause, const std::string& where) {
  // The parts are joined without separators, as in "Update:2026-12-22 20:41:07timeout". Building
  // the text once gives the dialog and the crash report the same time.
  const std::string text = stage + LocalDateTimeText() + cause;
  TipsManager::Instance()->Push("InitFaild", text, &VarorAdiviz::QuitApplication, &VarorAdiviz::QuitApplication, "",
                                "");
  CrashReporter::ReportException("InitFaild", text, where);
  Logger::Error(where + ": " + cause);
}

void LogAppEvent(const std::string& name) {
  kelvo::Log::Info("FBToolKit.FacebookLogAppEvent(" + name + ", 0, null)");
  FBToolKit::FacebookLogAppEvent(name, 0, "");
}

void PutBundleIndexInForce() {
  Marlo::VantorAssetbundleConfig::Reload();
  Marlo::ResourceManager::OnRelease();
  MultiLanguageUtil::ClearCache();
}

}  // namespace BootStage
