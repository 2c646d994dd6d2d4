/*
 * Builds one of three named boot screens by driving the shell's own views with fixed sample data.
 * BuildBootScene picks a builder by name, and the builders stack: the retry dialog and the network
 * test first run the download scene, which opens the loading view, and then add their own part.
 * RegisterShellComponents has to run before a scene is built, since the builders look for the
 * views as components on instantiated templates. A builder that fails returns false with the
 * reason.
 */
#include "BootScenes.h"

#include <chrono>
#include <thread>

#include "boot/BootScreens.h"
#include "boot/LoadingView.h"
#include "boot/NetWorkDetectionView.h"
#include "boot/TipsManager.h"
#include "engine/app/application.h"
#include "engine/core/player.h"
#include "res/ResourceManager.h"
#include "ui/IMO.h"
#include "ui/ScreenAdaptComponents.h"

namespace snapshot {
namespace {

constexpr double kFrame = 1.0 / 30.0;

// Null when the template gives no object or the object has no LoadingView. The version source is
// set before the template is made, so it is in place when the view starts.
LoadingView* OpenLoading() {
  // What a release build of revision 42 on the beta branch would show.
  LoadingView::versionSource = [] {
    LoadingView::VersionInfo info;
    info.version = "1.0.0";
    info.branch = "beta";
    info.svn = 42;
    info.serverCode = "7";
    return std::optional<LoadingView::VersionInfo>(info);
  };
  kelvo::GameObject* screen =
      Marlo::ResourceManager::LoadAndInstance(LoadingView::kTemplatePath, "Loading", IMO::UIRoot()->transform());
  return screen != nullptr ? screen->GetComponent<LoadingView>() : nullptr;
}

bool Download(std::string& error) {
  LoadingView* view = OpenLoading();
  if (view == nullptr) {
    error = "the loading screen does not open";
    return false;
  }
  // The bar agrees with the sizes: 3.20 / 7.60 is about 0.42.
  view->UpdateInfoAndProgress("Updating (1/1)", 0.42f, true, "3.20MB/7.60MB", "1.4MB/s");
  return true;
}

bool RetryDialog(std::string& error) {
  if (!Download(error)) return false;
  TipsManager::Instance()->Push(
      "loadError", "Download failed. Check the network and try again.", [] {}, [] {}, "Retry", "");
  return true;
}

bool NetworkTest(std::string& error) {
  if (!Download(error)) return false;
  kelvo::Application::SetReachabilityOverride(kelvo::NetworkReachability::ReachableViaLocalAreaNetwork);
  NetWorkDetectionView::hostsSource = [] {
    return NetWorkDetectionView::Hosts{"content.example.invalid:8443", "127.0.0.1"};
  };
  kelvo::GameObject* screen = NetWorkDetectionView::Open(true);
  if (screen == nullptr) {
    error = "the network test screen does not open";
    return false;
  }
  // A handle rather than a pointer, because the view may be destroyed while frames run; alive() is
  // asked before each use.
  const kelvo::Handle<NetWorkDetectionView> view(screen->GetComponent<NetWorkDetectionView>());
  // The pings answer on their worker threads in real time: step in real time
  // until both results are in (the pings give up after about five seconds).
  for (int frame = 0; frame < 300 && view.alive() && !view->testFinished(); ++frame) {
    kelvo::Player::Step(kFrame);
    // 300 frames of at least 30 ms give the pings nine seconds or more, beyond their own limit of
    // about five.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  if (!view.alive() || !view->testFinished()) {
    error = "the network test did not finish";
    return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& BootSceneNames() {
  static const std::vector<std::string> names = {"download", "retry-dialog", "network-test"};
  return names;
}

void RegisterShellComponents() {
  RegisterScreenAdaptComponents();
  RegisterBootScreenComponents();
}

bool BuildBootScene(const std::string& name, std::string& error) {
  if (name == "download") return Download(error);
  if (name == "retry-dialog") return RetryDialog(error);
  if (name == "network-test") return NetworkTest(error);
  error = "unknown boot screen \"" + name + "\"";
  return false;
}

}  // namespace snapshot
