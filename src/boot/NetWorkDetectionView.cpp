/*
 * Runs a staged connection test on screen: the device's connection, then a ping of the content
 * server and, if that fails, a ping of a reference host. Open creates the screen, Awake wires its
 * widgets and Start launches RunTest, which keeps the outcomes in the flags and in _resDic while
 * log_ grows into the displayed text. The flags later decide which settings page OnSetting opens.
 * A closing button goes through CloseWith, which adds the choice to _resDic, hands the map to the
 * handler as JSON and destroys the screen.
 */
#include "boot/NetWorkDetectionView.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "base/Logger.h"
#include "boot/BootWidgets.h"
#include "boot/Localizable.h"
#include "engine/core/transform.h"
#include "net/http/VantorHttpClient.h"
#include "net/utils/NetWorkUtils.h"
#include "res/ResourceManager.h"
#include "sdk/CrashReporter.h"
#include "ui/IMO.h"

namespace {

constexpr const char* kLogColour = "[DC8A4C]";
constexpr const char* kFailColour = "[F81A00]";
constexpr const char* kEnd = "[-]";

struct PingAnswer {
  bool done = false;
  // Stays negative when no ping is made; RunTest takes a negative time as unreachable.
  int time = -1;
  std::string error;
};

// Green "suc" or red "faild".
std::string Outcome(bool passed) {
  if (passed) return std::string("[00FF11]") + Localizable::Suc() + kEnd;
  return std::string(kFailColour) + Localizable::Faild() + kEnd;
}

// What the result reports of one ping: the time, or the lookup's error.
std::string Reported(bool reachable, const PingAnswer& answer) {
  return reachable ? std::to_string(answer.time) : answer.error;
}

// Pings `host` and waits for the answer (the ping gives up by itself after
// about five seconds).
kelvo::Routine Ping(std::string host, std::shared_ptr<PingAnswer> answer) {
  // An empty host is answered here without a ping: time keeps its -1, so the host counts as
  // unreachable and the report carries this error text.
  if (host.empty()) {
    answer->error = "no host set";
    answer->done = true;
    co_return;
  }
  // The callback holds its own share of the answer, so it has a valid place to write even if the
  // routine waiting for it is gone.
  kelvo::Routine ping = NetWorkUtils::PingCheck(host, [answer](std::int32_t time, const std::string& error) {
    answer->time = time;
    answer->error = error;
    answer->done = true;
  });
  co_await ping;
}

}  // namespace

std::string NetWorkDetectionView::PingHostOf(const std::string& setting) {
  if (!setting.empty() && setting.front() == '[') {
    // For "[::1]:443" the bracket closes at 4, so the three characters from 1 give "::1". Without
    // a closing bracket the setting is returned unchanged.
    const size_t close = setting.find(']');
    return close == std::string::npos ? setting : setting.substr(1, close - 1);
  }
  const size_t colon = setting.find(':');
  // One colon: host and port; more: a bare IPv6 address.
  if (colon != std::string::npos && setting.find(':', colon + 1) == std::string::npos) return setting.substr(0, colon);
  return setting;
}

kelvo::GameObject* NetWorkDetectionView::Open(bool canSkip) {
  kelvo::GameObject* screen = nullptr;
  try {
    kelvo::GameObject* root = IMO::UIRoot();
    screen = Marlo::ResourceManager::LoadAndInstance(kTemplatePath, "", root != nullptr ? root->transform() : nullptr);
  } catch (const std::exception& error) {
    Logger::Error(std::string("NetWorkDetectionView: no UI root: ") + error.what());
  }
  // An exception above and a load that returned nothing both end here, so the caller has a single
  // failure to check for: null.
  if (screen == nullptr) {
    Logger::Error(std::string("NetWorkDetectionView: cannot open ") + kTemplatePath);
    return nullptr;
  }
  NetWorkDetectionView* view = screen->GetComponent<NetWorkDetectionView>();
  if (view == nullptr) view = screen->AddComponent<NetWorkDetectionView>();
  // RefreshBtns reads this flag when results come in, so it must be set before the test reaches
  // its buttons.
  view->canSkip = canSkip;
  screen->SetActive(true);
  return screen;
}

void NetWorkDetectionView::Awake() {
  using kelvo::gui::UIButton;
  _tipsContent = BootWidgets::Find<kelvo::gui::UILabel>(this, "ContentLabel");
  _retryBtn = BootWidgets::Find<UIButton>(this, "Btns/Confirm");
  _toSettingBtn = BootWidgets::Find<UIButton>(this, "Btns/Cancel");
  _skipBtn = BootWidgets::Find<UIButton>(this, "Btns/Skip");
  _closeBtn = BootWidgets::Find<UIButton>(this, "CloseBtn");
  _btnsGrid = BootWidgets::Find<kelvo::gui::UIGrid>(this, "Btns");
  // The click handlers capture this handle instead of a bare pointer, so a click that arrives
  // after the view is destroyed is ignored.
  kelvo::Handle<NetWorkDetectionView> self(this);
  auto wire = [self](kelvo::Handle<UIButton>& button, void (NetWorkDetectionView::*handler)()) {
    if (!button.alive()) return;
    button->onClick.Add([self, handler](UIButton&) {
      if (self.alive()) (self.get()->*handler)();
    });
  };
  wire(_retryBtn, &NetWorkDetectionView::OnRetry);
  wire(_toSettingBtn, &NetWorkDetectionView::OnSetting);
  wire(_skipBtn, &NetWorkDetectionView::OnSkip);
  wire(_closeBtn, &NetWorkDetectionView::OnClose);
  // These three stay hidden until RunTest knows which of them fit. The close button is not in the
  // list, so the user can leave while the test is still running.
  for (auto* button : {&_retryBtn, &_toSettingBtn, &_skipBtn}) {
    if (button->alive()) (*button)->gameObject()->SetActive(false);
  }
}

void NetWorkDetectionView::Start() { StartCoroutine(RunTest(kelvo::Handle<NetWorkDetectionView>(this))); }

void NetWorkDetectionView::RefreshContent(const std::string& content) {
  if (_tipsContent.alive()) _tipsContent->setText(content);
}

void NetWorkDetectionView::RefreshBtns(bool retryBtn, bool settingBtn, bool skipBtn) {
  if (_retryBtn.alive()) _retryBtn->gameObject()->SetActive(retryBtn);
  if (_toSettingBtn.alive()) _toSettingBtn->gameObject()->SetActive(settingBtn);
  // Two conditions must hold: the test result permits skipping, and the opener allowed it through
  // canSkip.
  if (_skipBtn.alive()) _skipBtn->gameObject()->SetActive(skipBtn && canSkip);
  // The grid is laid out again after the buttons are switched, since the set of visible ones may
  // have changed.
  if (_btnsGrid.alive()) _btnsGrid->Reposition();
}

// A static routine that reaches the view through a handle, because the screen can be closed during
// any wait. After each co_await the handle has to be checked before self is used again; a new wait
// needs the same check.
kelvo::Routine NetWorkDetectionView::RunTest(kelvo::Handle<NetWorkDetectionView> self) {
  self->RefreshContent(std::string(kLogColour) + Localizable::WaitingTips() + kEnd);
  co_await kelvo::WaitForSeconds(0.1);
  if (!self.alive()) co_return;

  self->_isConnectedNetwork = NetWorkUtils::IsConnectedNetwork();
  self->_resDic["network"] = std::string(self->_isConnectedNetwork ? "0" : "-1");
  self->log_ =
      std::string(kLogColour) + Localizable::NetworkReachable() + "..." + Outcome(self->_isConnectedNetwork) + "\n";
  if (!self->_isConnectedNetwork) {
    self->log_ += std::string("\n") + kFailColour + Localizable::NoNetWorkTips() + kEnd;
    self->RefreshContent(self->log_);
    self->RefreshBtns(false, true, false);
    self->testFinished_ = true;
    co_return;
  }
  self->RefreshContent(self->log_);
  Hosts hosts;
  // Without a source both hosts stay empty, and each ping that is reached reports "no host set".
  if (hostsSource) hosts = hostsSource();

  auto server = std::make_shared<PingAnswer>();
  // The nested routines are made in statements of their own: with the
  // temporaries inside the co_await expression, GCC 12 freed the shared
  // answer under this routine (its error text read back as garbage).
  kelvo::Routine serverPing = Ping(PingHostOf(hosts.server), server);
  co_await serverPing;
  if (!self.alive()) co_return;
  self->_isConnectedServer = server->time >= 0;  // a loopback answer can take 0 ms
  self->log_ += std::string(Localizable::ServerReachable()) + "..." + Outcome(self->_isConnectedServer) + "\n";
  self->RefreshContent(self->log_);
  self->_resDic["server"] = Reported(self->_isConnectedServer, *server);
  // A reachable server ends the test with retry as the offered button. The reference host is not
  // pinged then, so the result has no "google" entry.
  if (self->_isConnectedServer) {
    self->RefreshBtns(true, false, false);
    self->testFinished_ = true;
    co_return;
  }

  auto reference = std::make_shared<PingAnswer>();
  kelvo::Routine referencePing = Ping(PingHostOf(hosts.reference), reference);
  co_await referencePing;
  if (!self.alive()) co_return;
  self->_isConnectedGoogle = reference->time >= 0;
  self->log_ += std::string(Localizable::GoogleReachable()) + "..." + Outcome(self->_isConnectedGoogle) + "\n";
  self->RefreshContent(self->log_);
  self->_resDic["google"] = Reported(self->_isConnectedGoogle, *reference);

  if (self->_isConnectedGoogle) {
    // Only the content server fails: the user may retry, or skip the update.
    self->RefreshBtns(true, false, true);
    CrashReporter::ReportException("NetworkException", nlohmann::json(self->_resDic).dump(), "NetWorkChekView");
    if (logAppEvent) {
      logAppEvent("pj_con_server_error");
    } else {
      Logger::Log("app event pj_con_server_error");
    }
  } else {
    self->log_ += std::string("\n") + kFailColour + Localizable::NoNetWorkPermissionTips() + kEnd;
    self->RefreshContent(self->log_);
    self->RefreshBtns(false, true, false);
  }
  self->testFinished_ = true;
}

void NetWorkDetectionView::OnRetry() { CloseWith("retry"); }
void NetWorkDetectionView::OnClose() { CloseWith("close"); }
void NetWorkDetectionView::OnSkip() { CloseWith("skip"); }

void NetWorkDetectionView::OnSetting() {
  // The flags repeat the two cases in which RunTest shows this button: no connection leads to the
  // system settings, a connection with both hosts unreachable to the app's own settings. The
  // screen stays open and nothing is reported.
  if (!_isConnectedNetwork) {
    if (openSystemSettings) {
      openSystemSettings();
    } else {
      Logger::Log("NativeUtils.OpenSysSetting()");
    }
  } else if (!_isConnectedServer && !_isConnectedGoogle) {
    if (openAppSettings) {
      openAppSettings();
    } else {
      Logger::Log("NativeUtilsForAndroid.OpenAppDetailsSetting()");
    }
  }
}

void NetWorkDetectionView::CloseWith(const char* button) {
  if (reported_) return;  // one press only, however fast the second comes
  reported_ = true;
  // The choice must be in the map before the callback serialises it, and the object is destroyed
  // last. Closing early sends just the results gathered so far: a close during the server ping
  // gives "network" and "btn" alone.
  _resDic["btn"] = button;
  TriggerCallBack();
  Destroy(gameObject());
}

void NetWorkDetectionView::TriggerCallBack() {
  auto& handlers = Marlo::Net::VantorHttpClient::getInstance()->ReceiveNetDetectionHandler;
  if (handlers.empty()) return;
  handlers(nlohmann::json(_resDic).dump());
}
