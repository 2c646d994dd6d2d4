#pragma once
// The loading screen's component (template "UI/Reservation/Prefab/Loading"):
// a caption "ContentPanel/Label", the bar of the slider
// "ContentPanel/Progress" and the version label "ContentPanel/Version".
// While it is active it listens to the boot's progress reports
// (VarorAdiviz.UpdateProgress) and writes them to the log as well: one line
// when the caption changes, the bar appears or disappears, or the bar passes
// another tenth (so a download shows its files, bytes and speed without a
// line per frame).
//
// What it shows beside the reports comes from the application core through
// two seams, because the boot must not include the core: the progress list
// to join (`progressSource`) and the inputs of the version label
// (`versionSource`). Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "base/VantorDelegates.h"
#include "engine/core/component.h"
#include "toolkit/UILabel.h"
#include "toolkit/UIProgressBar.h"

class LoadingView : public kelvo::Cloneable<LoadingView> {
 public:
  static constexpr const char* kTemplatePath = "UI/Reservation/Prefab/Loading";

  // What the version label is made of.
  struct VersionInfo {
    std::string version;     // the channel's Version
    std::string branch;      // the channel's Branch
    int svn = 0;             // the stored SvnVersionKey, else the channel's Svn
    std::string serverCode;  // RoderConst.GetServerCode()
    bool moduleCtl = false;  // the channel's ModuleCtl is non-zero: "Standard", else "Pro"
    bool debugMode = false;  // AppConst.DebugMode
    bool localHotfix = false;
  };
  // Empty while there is no channel record.
  static inline std::function<std::optional<VersionInfo>()> versionSource;
  static inline VantorDelegates::UpdateProgressDelegate* progressSource = nullptr;

  // "V1.0.0_beta_42_7_Pro"; debug builds "V1.0.0_7_DEV_Pro"; local hotfix
  // "V1.0.0_HotUp_42_Pro".
  static std::string VersionText(const VersionInfo& info);

  LoadingView() = default;
  LoadingView(const LoadingView& other)
      : kelvo::Cloneable<LoadingView>(other) {}  // a copy finds its own widgets and joins on its own

  // Shows a report: the caption (or, for a download, the size text and the
  // speed in full-width brackets), and the bar at `progress`, hidden when
  // it is negative.
  void UpdateInfoAndProgress(const std::string& info, float progress, bool isDownload, const std::string& sizeStr,
                             const std::string& speedStr);

  kelvo::Handle<kelvo::gui::UILabel> progressTips;
  kelvo::Handle<kelvo::gui::UIProgressBar> progressBar;
  kelvo::Handle<kelvo::gui::UILabel> versionLabel;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void LogReport(const std::string& shown, float progress);

  std::optional<VantorDelegates::UpdateProgressDelegate::Token> listening_;
  std::string loggedText_;
  int loggedTenth_ = -2;  // -1: the bar was hidden
};
