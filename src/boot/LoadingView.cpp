/*
 * Shows boot progress on the loading screen and copies a thinned-out version to the log. Awake
 * finds the widgets and fills the version label once, OnEnable joins the progress list and
 * OnDisable leaves it. Each report then runs through UpdateInfoAndProgress, which sets the widgets
 * that exist and passes the shown text to LogReport.
 */
#include "boot/LoadingView.h"

#include <algorithm>
#include <cmath>

#include "base/Logger.h"
#include "boot/BootWidgets.h"

// Local hotfix wins over debug mode when both are set. The hotfix form leaves out branch and
// server code, the debug form branch and revision.
std::string LoadingView::VersionText(const VersionInfo& info) {
  const std::string edition = info.moduleCtl ? "Standard" : "Pro";
  const std::string svn = std::to_string(info.svn);
  if (info.localHotfix) return "V" + info.version + "_HotUp_" + svn + "_" + edition;
  if (info.debugMode) return "V" + info.version + "_" + info.serverCode + "_DEV_" + edition;
  return "V" + info.version + "_" + info.branch + "_" + svn + "_" + info.serverCode + "_" + edition;
}

void LoadingView::Awake() {
  progressTips = BootWidgets::Find<kelvo::gui::UILabel>(this, "ContentPanel/Label");
  progressBar = BootWidgets::Find<kelvo::gui::UIProgressBar>(this, "ContentPanel/Progress");
  versionLabel = BootWidgets::Find<kelvo::gui::UILabel>(this, "ContentPanel/Version");
  if (!versionLabel.alive() || !versionSource) return;
  if (const std::optional<VersionInfo> info = versionSource()) versionLabel->setText(VersionText(*info));
}

void LoadingView::OnEnable() {
  if (progressSource == nullptr || listening_) return;
  // The callback holds a weak handle instead of `this`, so a report that arrives after the view is
  // gone does nothing.
  kelvo::Handle<LoadingView> self(this);
  listening_ = progressSource->Add([self](const std::string& info, float progress, bool isDownload,
                                          const std::string& sizeStr, const std::string& speedStr) {
    if (self.alive()) self->UpdateInfoAndProgress(info, progress, isDownload, sizeStr, speedStr);
  });
}

void LoadingView::OnDisable() {
  // The token comes from the list joined in OnEnable, so progressSource must not point to another
  // list in between.
  if (progressSource != nullptr && listening_) progressSource->Remove(*listening_);
  listening_.reset();
}

void LoadingView::UpdateInfoAndProgress(const std::string& info, float progress, bool isDownload,
                                        const std::string& sizeStr, const std::string& speedStr) {
  std::string shown = info;
  // A download report replaces the caption altogether; `info` is not shown then.
  if (isDownload) shown = speedStr.empty() ? sizeStr : sizeStr + "\xEF\xBC\x88" + speedStr + "\xEF\xBC\x89";  // （ ）
  if (progressTips.alive()) progressTips->setText(shown);
  if (progressBar.alive()) {
    const bool showBar = progress >= 0;
    progressBar->gameObject()->SetActive(showBar);
    if (showBar) progressBar->setValue(progress);
  }
  LogReport(shown, progress);
}

void LoadingView::LogReport(const std::string& shown, float progress) {
  const bool bar = progress >= 0 && std::isfinite(progress);
  // 0.37 falls in tenth 3 and is logged as 37%; the next line comes at 0.4. A hidden bar gives -1,
  // which differs from the initial -2, so the first report is logged either way.
  const int tenth = bar ? static_cast<int>(std::floor(std::clamp(progress, 0.0f, 1.0f) * 10)) : -1;
  // With the bar shown only a new tenth is logged (a download's size text
  // changes every frame); without it, each new caption (the check's steps).
  if (tenth == loggedTenth_ && (bar || shown.empty() || shown == loggedText_)) return;
  loggedTenth_ = tenth;
  loggedText_ = shown;
  std::string line = "[Loading] " + shown;
  if (bar) line += " " + std::to_string(static_cast<int>(std::lround(std::clamp(progress, 0.0f, 1.0f) * 100))) + "%";
  Logger::Log(line);
}
