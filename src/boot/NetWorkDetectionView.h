#pragma once
// The network test screen (template "UI/Reservation/Prefab/UINetWorkDetection"):
// it checks that the device has a connection, pings the content server and
// then a public reference host, writes the results in colour into
// "ContentLabel", offers the buttons that fit ("Btns/Confirm" retry,
// "Btns/Cancel" settings, "Btns/Skip" skip, laid out by the grid "Btns";
// "CloseBtn" closes) and reports the user's choice to the HTTP client's
// ReceiveNetDetectionHandler as a JSON object of strings:
//   {"network": "0" | "-1", "server": ms or the lookup error, "google": ms or error, "btn": "retry" | "close" | "skip"}
// Only the first closing press is reported; the screen then destroys itself.
//
// The hosts are settings handed in by the application core (`hostsSource`),
// so the screen also works on loopback; a "host:port" setting is pinged at
// its host. The pings run on their worker threads; the screen's routine
// polls them each frame. Main thread only.

#include <functional>
#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/routine/routine.h"
#include "toolkit/UIButton.h"
#include "toolkit/UIGrid.h"
#include "toolkit/UILabel.h"

class NetWorkDetectionView : public kelvo::Cloneable<NetWorkDetectionView> {
 public:
  static constexpr const char* kTemplatePath = "UI/Reservation/Prefab/UINetWorkDetection";

  struct Hosts {
    std::string server;     // the content server's host (the info host)
    std::string reference;  // a highly available public host
  };
  static inline std::function<Hosts()> hostsSource;
  // Native settings pages (the native toolkit bridge); logged when unset.
  static inline std::function<void()> openSystemSettings;
  static inline std::function<void()> openAppSettings;
  // The social SDK's app-event log; logged when unset.
  static inline std::function<void(const std::string& name)> logAppEvent;

  // Opens the screen under the UI root (position zero, scale one), active,
  // with `canSkip` set; null with an error line when the template does not
  // load. NetWorkUtils.OpenNetworkDetection lands here.
  static kelvo::GameObject* Open(bool canSkip);
  // "127.0.0.1:8443" -> "127.0.0.1", "[::1]:443" -> "::1", "example.org" as it is.
  static std::string PingHostOf(const std::string& hostSetting);

  NetWorkDetectionView() = default;
  NetWorkDetectionView(const NetWorkDetectionView& other)
      : kelvo::Cloneable<NetWorkDetectionView>(other), canSkip(other.canSkip) {}

  void RefreshBtns(bool retryBtn, bool settingBtn, bool skipBtn);
  void RefreshContent(const std::string& content);
  void OnRetry();
  void OnClose();
  void OnSkip();
  void OnSetting();
  void TriggerCallBack();

  bool canSkip = false;
  std::map<std::string, std::string> _resDic;
  bool _isConnectedNetwork = false;
  bool _isConnectedServer = false;
  bool _isConnectedGoogle = false;
  // The checks have all answered (the buttons that fit are shown).
  bool testFinished() const { return testFinished_; }
  // A closing button was pressed (and reported).
  bool reported() const { return reported_; }

  kelvo::Handle<kelvo::gui::UILabel> _tipsContent;
  kelvo::Handle<kelvo::gui::UIButton> _retryBtn, _toSettingBtn, _skipBtn, _closeBtn;
  kelvo::Handle<kelvo::gui::UIGrid> _btnsGrid;

 protected:
  void Awake() override;
  void Start() override;

 private:
  static kelvo::Routine RunTest(kelvo::Handle<NetWorkDetectionView> self);
  void CloseWith(const char* button);
  std::string log_;
  bool testFinished_ = false;
  bool reported_ = false;
};
